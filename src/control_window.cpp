#include "control_window.h"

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

#include "commands.h"
#include "entry_mirror.h"
#include "qt_window_link.h"
#include "region/select_region.h"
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

QLineEdit* make_entry(QWidget* parent, const QString& text, int chars, const char* name) {
    auto* entry = new QLineEdit(text, parent);
    entry->setObjectName(name);
    entry->setFont(arial(11));
    entry->setAlignment(Qt::AlignCenter);
    entry->setMaxLength(std::numeric_limits<int>::max());
    // A width of so many average characters, plus the frame and the text margins.
    entry->setFixedWidth(average_char_width(entry->font()) * chars + 10);
    return entry;
}

QPushButton* make_button(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    const QFontMetrics metrics(button->font());
    // 22 average characters wide and 2 text lines high, plus the button's padding.
    button->setFixedSize(metrics.horizontalAdvance('0') * 22 + 12, metrics.lineSpacing() * 2 + 10);
    return button;
}

// Adds a widget to a vertical stack, centred, with space above and below it.
void stack(QVBoxLayout* layout, QWidget* widget, int above, int below) {
    if (above > 0) {
        layout->addSpacing(above);
    }
    layout->addWidget(widget, 0, Qt::AlignHCenter);
    if (below > 0) {
        layout->addSpacing(below);
    }
}

}  // namespace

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
                             WorkerLauncher launch_worker)
    : state_(std::move(state)),
      console_(std::move(console)),
      desktop_(std::move(desktop)),
      launch_worker_(std::move(launch_worker)),
      entries_(std::make_shared<EntryMirror>()),
      ui_(UiQueue::attach_to(this)) {
    link_ = std::make_shared<QtWindowLink>(this, entries_, ui_);
    build();
}

ControlWindow::~ControlWindow() {
    ui_->close();
}

void ControlWindow::build() {
    setObjectName("root");
    setWindowTitle("Glimmertap");
    setFixedSize(window_width, window_height);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    title_label = make_label(this, "Glimmertap", arial(20, true), "title_label");
    stack(layout, title_label, 12, 12);
    status_label = make_label(this, "", arial(12), "status_label");
    set_label(status_label, "Статус: остановлена", red_colour);
    stack(layout, status_label, 3, 3);
    text_label = make_label(this, "Текст: не найден", arial(11), "text_label");
    stack(layout, text_label, 3, 3);
    confidence_label = make_label(this, "Распознавание: 0%", arial(11), "confidence_label");
    stack(layout, confidence_label, 3, 3);
    position_label = make_label(this, "Координаты: —", arial(11), "position_label");
    stack(layout, position_label, 3, 3);
    count_label = make_label(this, "Кликов: 0", arial(11), "count_label");
    stack(layout, count_label, 3, 3);

    search_container = new QFrame(this);
    search_container->setObjectName("search_container");
    search_container_layout_ = new QVBoxLayout(search_container);
    search_container_layout_->setContentsMargins(0, 0, 0, 0);
    search_container_layout_->setSpacing(0);
    stack(layout, search_container, 10, 5);

    search_top_frame = new QFrame(search_container);
    search_top_frame->setObjectName("search_top_frame");
    auto* row = new QHBoxLayout(search_top_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    search_label = make_label(search_top_frame, "Искомый текст:", arial(10), "search_label");
    hide_field_check = new QCheckBox("Скрыть поле", search_top_frame);
    hide_field_check->setObjectName("hide_field_check");
    hide_field_check->setFont(arial(9));
    row->addSpacing(5);
    row->addWidget(search_label);
    row->addSpacing(10);  // 5 to the right of the label, 5 to the left of the check box
    row->addWidget(hide_field_check);
    row->addSpacing(5);
    stack(search_container_layout_, search_top_frame, 0, 0);

    search_entry = make_entry(search_container, "пропустить", 25, "search_entry");
    stack(search_container_layout_, search_entry, 3, 3);

    interval_label = make_label(this, "Интервал проверки, секунд:", arial(10), "interval_label");
    stack(layout, interval_label, 8, 2);
    interval_entry = make_entry(this, "0.7", 15, "interval_entry");
    stack(layout, interval_entry, 3, 3);
    threshold_label = make_label(this, "Порог распознавания (%):", arial(10), "threshold_label");
    stack(layout, threshold_label, 8, 2);
    threshold_entry = make_entry(this, "60", 15, "threshold_entry");
    stack(layout, threshold_entry, 3, 3);

    region_label = make_label(this, "", arial(10), "region_label");
    set_label(region_label, "Область: весь экран", black_colour);
    stack(layout, region_label, 10, 3);

    select_region_button = make_button(this, "▣ Выбрать область", "select_region_button");
    stack(layout, select_region_button, 5, 5);
    reset_region_button = make_button(this, "↺ Сбросить область", "reset_region_button");
    stack(layout, reset_region_button, 5, 5);
    start_button = make_button(this, "▶ Запустить", "start_button");
    stack(layout, start_button, 8, 8);
    stop_button = make_button(this, "■ Остановить", "stop_button");
    stop_button->setEnabled(false);
    stack(layout, stop_button, 5, 5);
    reset_button = make_button(this, "↻ Сбросить счётчик", "reset_button");
    stack(layout, reset_button, 5, 5);
    layout->addStretch(1);

    // The mirror holds what the entries hold, from the first moment on.
    entries_->set_search_text(search_entry->text().toStdString());
    entries_->set_interval(interval_entry->text().toStdString());
    entries_->set_threshold(threshold_entry->text().toStdString());
    auto mirror = entries_;
    connect(search_entry, &QLineEdit::textChanged,
            [mirror](const QString& text) { mirror->set_search_text(text.toStdString()); });
    connect(interval_entry, &QLineEdit::textChanged,
            [mirror](const QString& text) { mirror->set_interval(text.toStdString()); });
    connect(threshold_entry, &QLineEdit::textChanged,
            [mirror](const QString& text) { mirror->set_threshold(text.toStdString()); });

    connect(hide_field_check, &QCheckBox::toggled, this, [this](bool checked) {
        hide_field_var = checked;
        toggle_search_field(*this);
    });
    connect(select_region_button, &QPushButton::clicked, this, [this] { select_region(*this); });
    connect(reset_region_button, &QPushButton::clicked, this, [this] { reset_region(*this); });
    connect(start_button, &QPushButton::clicked, this, [this] { start_program(*this); });
    connect(stop_button, &QPushButton::clicked, this, [this] { stop_program(*this); });
    connect(reset_button, &QPushButton::clicked, this, [this] { reset_counter(*this); });
}

void ControlWindow::launch_worker(scan::WorkerId id) {
    launch_worker_(id, link_);
}

QLabel* ControlWindow::label_for(scan::Label label) const {
    switch (label) {
        case scan::Label::text:
            return text_label;
        case scan::Label::confidence:
            return confidence_label;
        case scan::Label::position:
            return position_label;
        case scan::Label::count:
            return count_label;
    }
    return text_label;
}

void ControlWindow::closeEvent(QCloseEvent* event) {
    event->ignore();  // close_program destroys the window itself
    close_program(*this);
}
