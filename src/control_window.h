#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "scan/console.h"
#include "scan/run_state.h"
#include "scan/window_link.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
namespace platform {
class Desktop;
}
class EntryMirror;
class UiQueue;

// The program's one permanent window: its widgets, and the plumbing that the commands and
// the worker use (run state, entry mirror, UI queue). Lives on the UI thread.
class ControlWindow : public QWidget {
  public:
    // Starts a worker thread that runs the scan cycle as worker `id`, reaching the window
    // through `link`. Must return at once.
    using WorkerLauncher =
        std::function<void(scan::WorkerId id, std::shared_ptr<scan::WindowLink> link)>;

    ControlWindow(std::shared_ptr<scan::RunState> state, std::shared_ptr<scan::Console> console,
                  std::shared_ptr<platform::Desktop> desktop, WorkerLauncher launch_worker);
    ~ControlWindow() override;

    // The widgets, top to bottom.
    QLabel* title_label;
    QLabel* status_label;
    QLabel* text_label;
    QLabel* confidence_label;
    QLabel* position_label;
    QLabel* count_label;
    QFrame* search_container;
    QFrame* search_top_frame;
    QLabel* search_label;
    QCheckBox* hide_field_check;
    QLineEdit* search_entry;
    QLabel* interval_label;
    QLineEdit* interval_entry;
    QLabel* threshold_label;
    QLineEdit* threshold_entry;
    QLabel* region_label;
    QPushButton* select_region_button;
    QPushButton* reset_region_button;
    QPushButton* start_button;
    QPushButton* stop_button;
    QPushButton* reset_button;

    // Bound to hide_field_check.
    bool hide_field_var = false;

    scan::RunState& state() { return *state_; }
    platform::Desktop& desktop() { return *desktop_; }
    scan::Console& console() { return *console_; }
    UiQueue& ui() { return *ui_; }
    QVBoxLayout* search_container_layout() { return search_container_layout_; }
    // Starts worker `id`.
    void launch_worker(scan::WorkerId id);

    // The label a worker's post goes to.
    QLabel* label_for(scan::Label label) const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build();

    std::shared_ptr<scan::RunState> state_;
    std::shared_ptr<scan::Console> console_;
    std::shared_ptr<platform::Desktop> desktop_;
    WorkerLauncher launch_worker_;
    std::shared_ptr<EntryMirror> entries_;
    std::shared_ptr<UiQueue> ui_;
    std::shared_ptr<scan::WindowLink> link_;
    QVBoxLayout* search_container_layout_ = nullptr;
};

// Colours of the status texts.
inline constexpr const char* red_colour = "#ff0000";
inline constexpr const char* green_colour = "#008000";
inline constexpr const char* black_colour = "#000000";

// Sets a label's text and, when given, its text colour.
void set_label(QLabel* label, const QString& text, const char* colour = nullptr);
