/*
 * Builds the control window and ties it to a ScanController. Button clicks call the controller,
 * which holds the window as a RunView, and the show_ methods turn run status, scan results and the
 * region into label texts, colours and enabled buttons. What is typed in the entries is copied at
 * each change into an EntryMirror shared with the window link. The constructor joins controller
 * and link before it builds the widgets, because the click handlers use the controller. Closing
 * stops the controller first, then the queue of posts, and leaves the window's deletion to the
 * event loop.
 */
#include "control_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "entry_mirror.h"
#include "qt_window_link.h"
#include "region/select_region.h"
#include "scan_controller.h"
#include "ui_queue.h"

namespace {

constexpr int window_width = 450;
constexpr int window_height = 720;

// "Arial", or its metric twin where it is not installed.
QFont arial(int points, bool bold = false) {
    QFont font;
    font.setFamilies({"Arial", "Liberation Sans"});
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// The digit 0 stands for the average character, so entry widths follow the font really in use
// rather than a fixed pixel count.
int average_char_width(const QFont& font) {
    return QFontMetrics(font).horizontalAdvance('0');
}

QLabel* make_label(QWidget* parent, const QString& text, const QFont& font, const char* name) {
    auto* label = new QLabel(text, parent);
    // Labels show words read from the screen and reasons from the system: shown as they
    // are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setObjectName(name);
    return label;
}

// The width is computed from the entry's font, so the font has to be set first. With a 0 that is 9
// pixels wide, 25 characters give 25 * 9 + 10 = 235 pixels.
QLineEdit* make_entry(QWidget* parent, const QString& text, int chars, const char* name) {
    auto* entry = new QLineEdit(text, parent);
    entry->setObjectName(name);
    entry->setFont(arial(11));
    entry->setAlignment(Qt::AlignCenter);
    // QLineEdit cuts text at 32767 characters unless told otherwise; this lifts the limit as far
    // as an int goes.
    entry->setMaxLength(std::numeric_limits<int>::max());
    // A width of so many average characters, plus the frame and the text margins.
    entry->setFixedWidth(average_char_width(entry->font()) * chars + 10);
    return entry;
}

QPushButton* make_button(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Measured from the button's own font. With a 0 of 8 pixels and lines of 17, the size comes to
    // 22 * 8 + 12 = 188 by 2 * 17 + 10 = 44.
    const QFontMetrics metrics(button->font());
    // 22 average characters wide and 2 text lines high, plus the button's padding.
    button->setFixedSize(metrics.horizontalAdvance('0') * 22 + 12, metrics.lineSpacing() * 2 + 10);
    return button;
}

// Adds a widget to a vertical stack, centred, with space above and below it.
void stack(QVBoxLayout* layout, QWidget* widget, int above, int below) {
    // A zero adds no layout item at all, not an empty one. toggle_search_field relies on this: the
    // label row is stacked with zeros and so is the single item at index 0 of its layout.
    if (above > 0) {
        layout->addSpacing(above);
    }
    layout->addWidget(widget, 0, Qt::AlignHCenter);
    if (below > 0) {
        layout->addSpacing(below);
    }
}

}  // namespace

// A null colour changes the text and keeps the colour the label has. Otherwise a copy of the
// label's palette is changed in its text role alone and set back, so the other roles stay as they
// were.
void set_label(QLabel* label, const QString& text, const char* colour) {
    label->setText(text);
    if (colour != nullptr) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(colour));
        label->setPalette(palette);
    }
}

ControlWindow::ControlWindow(std::shared_ptr<scan::RunState> state,
                             std::shared_ptr<scan::Console> console,
                             std::shared_ptr<platform::Desktop> desktop,
                             ScanController::WorkerLauncher launch_worker)
    : entries_(std::make_shared<EntryMirror>()), ui_(UiQueue::attach_to(this)) {
    RunView& view = *this;
    // Link and controller need each other: the link starts with a null controller, goes into the
    // controller's constructor, and learns the controller's address right after. It also shares
    // the entry mirror and the queue with this window.
    auto link = std::make_shared<QtWindowLink>(&view, nullptr, entries_, ui_);
    controller_ =
        std::make_unique<ScanController>(std::move(state), std::move(console), std::move(desktop),
                                         std::move(launch_worker), view, link);
    link->set_controller(controller_.get());
    build();
}

// Covers a window destroyed without close_program; after close_program the queue is closed here a
// second time.
ControlWindow::~ControlWindow() {
    // Posts that workers make from now on have nowhere to go and are dropped.
    ui_->close();
}

// Runs once, from the constructor, when controller_ is already set. The order inside matters: all
// widgets first, then the starting state, which writes to labels and buttons, then the mirror, and
// the signals last.
void ControlWindow::build() {
    setObjectName("root");
    setWindowTitle("Glimmertap");
    setFixedSize(window_width, window_height);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Margins and spacing are zero so that the gaps given to stack are the only ones.
    layout->setSpacing(0);

    title_label_ = make_label(this, "Glimmertap", arial(20, true), "title_label");
    stack(layout, title_label_, 12, 12);
    status_label_ = make_label(this, "", arial(12), "status_label");
    stack(layout, status_label_, 3, 3);
    text_label_ = make_label(this, "Текст: не найден", arial(11), "text_label");
    stack(layout, text_label_, 3, 3);
    confidence_label_ = make_label(this, "Распознавание: 0%", arial(11), "confidence_label");
    stack(layout, confidence_label_, 3, 3);
    position_label_ = make_label(this, "Координаты: —", arial(11), "position_label");
    stack(layout, position_label_, 3, 3);
    count_label_ = make_label(this, "Кликов: 0", arial(11), "count_label");
    stack(layout, count_label_, 3, 3);

    // The search row and its entry have a layout of their own, so the entry can be taken out and
    // put back by index without counting the window's other items.
    search_container_ = new QFrame(this);
    search_container_->setObjectName("search_container");
    search_container_layout_ = new QVBoxLayout(search_container_);
    search_container_layout_->setContentsMargins(0, 0, 0, 0);
    search_container_layout_->setSpacing(0);
    stack(layout, search_container_, 10, 5);

    search_top_frame_ = new QFrame(search_container_);
    search_top_frame_->setObjectName("search_top_frame");
    auto* row = new QHBoxLayout(search_top_frame_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    search_label_ = make_label(search_top_frame_, "Искомый текст:", arial(10), "search_label");
    hide_field_check_ = new QCheckBox("Скрыть поле", search_top_frame_);
    hide_field_check_->setObjectName("hide_field_check");
    hide_field_check_->setFont(arial(9));
    row->addSpacing(5);
    row->addWidget(search_label_);
    row->addSpacing(10);  // 5 to the right of the label, 5 to the left of the check box
    row->addWidget(hide_field_check_);
    row->addSpacing(5);
    stack(search_container_layout_, search_top_frame_, 0, 0);

    // Adds three items behind the label row: space, entry, space. toggle_search_field puts back
    // the same three, so a change of these gaps has to be made there as well.
    search_entry_ = make_entry(search_container_, "пропустить", 25, "search_entry");
    stack(search_container_layout_, search_entry_, 3, 3);

    interval_label_ = make_label(this, "Интервал проверки, секунд:", arial(10), "interval_label");
    stack(layout, interval_label_, 8, 2);
    interval_entry_ = make_entry(this, "0.7", 15, "interval_entry");
    stack(layout, interval_entry_, 3, 3);
    threshold_label_ = make_label(this, "Порог распознавания (%):", arial(10), "threshold_label");
    stack(layout, threshold_label_, 8, 2);
    threshold_entry_ = make_entry(this, "60", 15, "threshold_entry");
    stack(layout, threshold_entry_, 3, 3);

    region_label_ = make_label(this, "", arial(10), "region_label");
    stack(layout, region_label_, 10, 3);

    select_region_button_ = make_button(this, "▣ Выбрать область", "select_region_button");
    stack(layout, select_region_button_, 5, 5);
    reset_region_button_ = make_button(this, "↺ Сбросить область", "reset_region_button");
    stack(layout, reset_region_button_, 5, 5);
    start_button_ = make_button(this, "▶ Запустить", "start_button");
    stack(layout, start_button_, 8, 8);
    stop_button_ = make_button(this, "■ Остановить", "stop_button");
    stack(layout, stop_button_, 5, 5);
    reset_button_ = make_button(this, "↻ Сбросить счётчик", "reset_button");
    stack(layout, reset_button_, 5, 5);
    // Takes up the height left over in the fixed window, which keeps the stack together at the
    // top.
    layout->addStretch(1);

    // The status and region labels were made empty and get their first text here, and Start and
    // Stop get their first enabled state.
    show_status(RunStatus::stopped, {});
    show_region(std::nullopt);

    // The mirror holds what the entries hold, from the first moment on.
    entries_->set_search_text(search_entry_->text().toStdString());
    entries_->set_interval(interval_entry_->text().toStdString());
    entries_->set_threshold(threshold_entry_->text().toStdString());
    // The handlers hold the mirror by shared pointer and not through the window, so it lives at
    // least as long as they do. textChanged also fires when code sets the text, so such changes
    // reach the mirror too.
    auto mirror = entries_;
    connect(search_entry_, &QLineEdit::textChanged,
            [mirror](const QString& text) { mirror->set_search_text(text.toStdString()); });
    connect(interval_entry_, &QLineEdit::textChanged,
            [mirror](const QString& text) { mirror->set_interval(text.toStdString()); });
    connect(threshold_entry_, &QLineEdit::textChanged,
            [mirror](const QString& text) { mirror->set_threshold(text.toStdString()); });

    // The handlers keep a reference to the controller, so controller_ must not be replaced once
    // the window is built. Naming this window as context makes Qt drop the connections along with
    // it.
    ScanController& controller = *controller_;
    connect(hide_field_check_, &QCheckBox::toggled, this, [this](bool checked) {
        // Set before the call, because toggle_search_field reads the wish from this field.
        hide_field_var = checked;
        toggle_search_field();
    });
    connect(select_region_button_, &QPushButton::clicked, this,
            [this, &controller] { select_region(controller, *this); });
    connect(reset_region_button_, &QPushButton::clicked, this,
            [&controller] { controller.reset_region(); });
    connect(start_button_, &QPushButton::clicked, this,
            [&controller] { controller.start_program(); });
    connect(stop_button_, &QPushButton::clicked, this,
            [&controller] { controller.stop_program(); });
    connect(reset_button_, &QPushButton::clicked, this,
            [&controller] { controller.reset_counter(); });
}

// Clears the container down to the label row, then adds the entry again if it is to be seen. With
// the entry shown there are four items and the loop runs three times; with it hidden there is one
// and the loop does nothing. Calling it twice with the same setting therefore gives the same
// layout.
void ControlWindow::toggle_search_field() {
    // Everything after the label row is the entry with its spacing.
    while (search_container_layout_->count() > 1) {
        // takeAt hands over the layout item, so it must be deleted here. For a widget that item is
        // only a wrapper: the entry itself survives with its text, owned by its parent.
        delete search_container_layout_->takeAt(1);
    }
    if (hide_field_var) {
        // Out of the layout the entry is still a child of the container and would go on being
        // drawn, so it is hidden as well.
        search_entry_->hide();
    } else {
        search_container_layout_->addSpacing(3);
        search_container_layout_->addWidget(search_entry_, 0, Qt::AlignHCenter);
        search_container_layout_->addSpacing(3);
        search_entry_->show();
    }
}

// The controller is told first, while the queue is still open and the window whole.
void ControlWindow::close_program() {
    controller_->close_program();
    // Posts that workers make from now on have nowhere to go and are dropped.
    ui_->close();
    // Deletion waits for the event loop, because closeEvent calls this while Qt is still working
    // on the window. The window must have been made with new.
    deleteLater();
    QApplication::quit();
}

void ControlWindow::closeEvent(QCloseEvent* event) {
    event->ignore();  // close_program destroys the window itself
    close_program();
}

void ControlWindow::show_status(RunStatus status, const std::string& reason) {
    switch (status) {
        case RunStatus::scanning:
            set_label(status_label_, "Статус: работает", green_colour);
            break;
        case RunStatus::stopped:
            set_label(status_label_, "Статус: остановлена", red_colour);
            break;
        case RunStatus::failed:
            set_label(status_label_, "Статус: ошибка", red_colour);
            break;
    }
    // A tooltip would read markup in the reason as such: it is shown as it is.
    status_label_->setToolTip(
        reason.empty() ? QString()
                       : "<qt>" + QString::fromStdString(reason).toHtmlEscaped() + "</qt>");
    // Just one of the two buttons is enabled at a time: Stop while scanning, Start when stopped or
    // failed.
    start_button_->setEnabled(status != RunStatus::scanning);
    stop_button_->setEnabled(status == RunStatus::scanning);
}

void ControlWindow::show_label(scan::Label label, const std::string& text) {
    // Each Label value needs a case below: the pointer starts null and is used right after the
    // switch.
    QLabel* target = nullptr;
    switch (label) {
        case scan::Label::text:
            target = text_label_;
            break;
        case scan::Label::confidence:
            target = confidence_label_;
            break;
        case scan::Label::position:
            target = position_label_;
            break;
        case scan::Label::count:
            target = count_label_;
            break;
    }
    target->setText(QString::fromStdString(text));
}

// No region means the whole screen. A region at 10, 20 that is 300 wide and 40 high ends in X=10
// Y=20 W=300 H=40; each arg call fills the lowest marker left, so the calls must keep this order.
void ControlWindow::show_region(const std::optional<scan::Region>& region) {
    if (region) {
        set_label(region_label_,
                  QString("Область: X=%1 Y=%2 W=%3 H=%4")
                      .arg(region->x)
                      .arg(region->y)
                      .arg(region->width)
                      .arg(region->height),
                  green_colour);
    } else {
        set_label(region_label_, "Область: весь экран", black_colour);
    }
}
