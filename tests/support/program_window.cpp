#include "support/program_window.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <thread>

#include "control_window.h"
#include "platform/unsupported_desktop.h"
#include "support/label_row.h"
#include "support/scan_fakes.h"

namespace testing_support {

ProgramWindow::ProgramWindow() : desktop_(desktop_driver()) {}
ProgramWindow::~ProgramWindow() = default;

void ProgramWindow::attach(std::chrono::milliseconds timeout,
                           const std::function<std::string()>& why_not, std::optional<long> pid) {
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!desktop_->find_program_window(pid_)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("the program's window did not appear" +
                                     (why_not ? ": " + why_not() : std::string()));
        }
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(500ms);  // painted, and where the window manager puts it
    const auto found = desktop_->find_program_window(pid_);
    if (!found) {
        throw std::runtime_error("the program's window went away");
    }
    window_ = *found;

    // A window of the same build, laid out but not shown, tells where each widget is. It
    // never scans nor selects, so it needs no real desktop.
    reference_ = std::make_unique<ControlWindow>(
        std::make_shared<scan::RunState>(), std::make_shared<SilentConsole>(),
        std::make_shared<platform::UnsupportedDesktop>(
            scan::Failure("a window only laid out", "окно только для раскладки")),
        [](scan::WorkerId, auto) {});
    reference_->setAttribute(Qt::WA_DontShowOnScreen);
    reference_->show();
}

qreal ProgramWindow::density() const {
    return window_.density.value_or(reference_->devicePixelRatioF());
}

void ProgramWindow::follow_window() {
    if (desktop_->places_windows_anew()) {
        if (const auto found = desktop_->find_program_window(pid_)) {
            window_ = *found;
        }
    }
}

QPoint ProgramWindow::on_screen(const char* widget) {
    follow_window();
    const auto* w = reference_->findChild<QWidget*>(widget);
    if (w == nullptr) {
        throw std::runtime_error(std::string("no widget ") + widget);
    }
    // The reference window's logical pixels, in screen pixels.
    const qreal ratio = density();
    const QPoint centre = w->mapTo(reference_.get(), w->rect().center());
    return window_.origin + QPoint(qRound(centre.x() * ratio), qRound(centre.y() * ratio));
}

QPoint ProgramWindow::origin() {
    follow_window();
    return window_.origin;
}

void ProgramWindow::move_to(QPoint to) {
    desktop_->move_window(window_, to);
    std::this_thread::sleep_for(500ms);  // moved and painted
    if (const auto found = desktop_->find_program_window(pid_)) {
        window_ = *found;
    }
}

void ProgramWindow::press(const char* widget) {
    desktop_->click(on_screen(widget));
    // A window manager may hold a press a moment; the next click must not overtake it.
    std::this_thread::sleep_for(20ms);
}

void ProgramWindow::type_into(const char* entry, const std::string& text) {
    press(entry);
    desktop_->type_over(text);
    std::this_thread::sleep_for(200ms);  // the program has taken the keys
}

bool ProgramWindow::wait_for_overlay(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (desktop_->overlay_shown(window_, pid_)) {
            std::this_thread::sleep_for(200ms);  // painted
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

void ProgramWindow::request_close() {
    desktop_->request_close(window_, pid_);
}

bool ProgramWindow::label_shows(const char* name, const QString& text, const char* colour) {
    const auto [row, expected] =
        label_row(*reference_, name, text, colour, [](QWidget& window, const QRect& part) {
            return window.grab(part).toImage().convertToFormat(QImage::Format_RGB32);
        });
    follow_window();
    const int top = qRound(row.y() * density());
    const QImage screen = desktop_->capture(
        QRect(window_.origin.x(), window_.origin.y() + top, expected.width(), expected.height()));
    if (screen.size() != expected.size()) {
        return false;
    }
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (expected.pixel(x, y) != screen.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

bool ProgramWindow::wait_for_label(const char* label, const QString& text, const char* colour,
                                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (label_shows(label, text, colour)) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

}  // namespace testing_support
