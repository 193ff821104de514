#include "commands.h"

#include <QApplication>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "control_window.h"
#include "ui_queue.h"

namespace {

void show_stopped(ControlWindow& window, const QString& status, const std::string& reason = {}) {
    set_label(window.status_label, status, red_colour);
    // A tooltip would read markup in the reason as such: it is shown as it is.
    window.status_label->setToolTip(
        reason.empty() ? QString()
                       : "<qt>" + QString::fromStdString(reason).toHtmlEscaped() + "</qt>");
    window.start_button->setEnabled(true);
    window.stop_button->setEnabled(false);
}

}  // namespace

void start_program(ControlWindow& window) {
    scan::RunState& state = window.state();
    if (state.running) {
        return;
    }
    state.running = true;
    set_label(window.status_label, "Статус: работает", green_colour);
    window.status_label->setToolTip({});
    window.start_button->setEnabled(false);
    window.stop_button->setEnabled(true);
    // The worker that this Start begins is the current one; an older one still finishing a
    // cycle sees the change at its next top-of-cycle check and ends there.
    const scan::WorkerId id = state.current_worker + 1;
    state.current_worker = id;
    state.notify_change();
    try {
        window.launch_worker(id);
    } catch (const std::exception& error) {
        const std::string reason = std::string("cannot start scanning: ") + error.what();
        window.console().write_error("glimmertap: " + reason);
        state.running = false;
        state.notify_change();
        show_stopped(window, "Статус: ошибка", reason);
    }
}

void stop_program(ControlWindow& window) {
    window.state().running = false;
    window.state().notify_change();
    show_stopped(window, "Статус: остановлена");
}

void reset_counter(ControlWindow& window) {
    window.state().click_count = 0;
    window.count_label->setText("Кликов: 0");
    window.console().write_line("Счётчик сброшен");
}

void toggle_search_field(ControlWindow& window) {
    QVBoxLayout* layout = window.search_container_layout();
    // Everything after the label row is the entry with its spacing.
    while (layout->count() > 1) {
        delete layout->takeAt(1);
    }
    if (window.hide_field_var) {
        window.search_entry->hide();
    } else {
        layout->addSpacing(3);
        layout->addWidget(window.search_entry, 0, Qt::AlignHCenter);
        layout->addSpacing(3);
        window.search_entry->show();
    }
}

void reset_region(ControlWindow& window) {
    window.state().set_search_region(std::nullopt);
    set_label(window.region_label, "Область: весь экран", black_colour);
}

void close_program(ControlWindow& window) {
    window.state().running = false;
    window.state().notify_change();
    // Posts that workers make from now on have nowhere to go and are dropped.
    window.ui().close();
    window.deleteLater();
    QApplication::quit();
}

void show_error_state(ControlWindow& window, scan::WorkerId worker, const std::string& reason) {
    scan::RunState& state = window.state();
    if (state.current_worker != worker || !state.running) {
        return;
    }
    state.running = false;
    state.notify_change();
    show_stopped(window, "Статус: ошибка", reason);
}
