#pragma once

#include <QWidget>
#include <memory>

#include "scan_controller.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class EntryMirror;
class UiQueue;

// The program's one permanent window ("root"): it shows what the run's controller tells it
// and forwards what the user does to it. Its widgets are found by their names. Lives on the
// UI thread.
class ControlWindow : public QWidget, private RunView {
  public:
    ControlWindow(std::shared_ptr<scan::RunState> state, std::shared_ptr<scan::Console> console,
                  std::shared_ptr<platform::Desktop> desktop,
                  ScanController::WorkerLauncher launch_worker);
    ~ControlWindow() override;

    ScanController& controller() { return *controller_; }

    // Bound to hide_field_check.
    bool hide_field_var = false;
    // The check box's command: takes the search entry out of the layout, or puts it back
    // at the end of its frame, as hide_field_var says.
    void toggle_search_field();
    // Stops scanning and closes the window, which ends the program.
    void close_program();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build();
    void show_status(RunStatus status, const std::string& reason) override;
    void show_label(scan::Label label, const std::string& text) override;
    void show_region(const std::optional<scan::Region>& region) override;

    std::shared_ptr<EntryMirror> entries_;
    std::shared_ptr<UiQueue> ui_;
    std::unique_ptr<ScanController> controller_;

    // The widgets, top to bottom.
    QLabel* title_label_ = nullptr;
    QLabel* status_label_ = nullptr;
    QLabel* text_label_ = nullptr;
    QLabel* confidence_label_ = nullptr;
    QLabel* position_label_ = nullptr;
    QLabel* count_label_ = nullptr;
    QFrame* search_container_ = nullptr;
    QVBoxLayout* search_container_layout_ = nullptr;
    QFrame* search_top_frame_ = nullptr;
    QLabel* search_label_ = nullptr;
    QCheckBox* hide_field_check_ = nullptr;
    QLineEdit* search_entry_ = nullptr;
    QLabel* interval_label_ = nullptr;
    QLineEdit* interval_entry_ = nullptr;
    QLabel* threshold_label_ = nullptr;
    QLineEdit* threshold_entry_ = nullptr;
    QLabel* region_label_ = nullptr;
    QPushButton* select_region_button_ = nullptr;
    QPushButton* reset_region_button_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QPushButton* reset_button_ = nullptr;
};

// Colours of the status texts.
inline constexpr const char* red_colour = "#ff0000";
inline constexpr const char* green_colour = "#008000";
inline constexpr const char* black_colour = "#000000";

// Sets a label's text and, when given, its text colour.
void set_label(QLabel* label, const QString& text, const char* colour = nullptr);
