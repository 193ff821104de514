#include "support/program_window.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <functional>
#include <stdexcept>

#include "control_window.h"
#include "platform/unsupported_desktop.h"
#include "support/label_row.h"
#include "support/scan_fakes.h"
#include "support/waiting.h"

namespace testing_support {

ProgramWindow::ProgramWindow() : desktop_(desktop_driver()) {}
ProgramWindow::~ProgramWindow() = default;

void ProgramWindow::attach(std::chrono::milliseconds timeout,
                           const std::function<std::string()>& why_not, std::optional<long> pid) {
    pid_ = pid;
    // A window of the same build, laid out but not shown, tells where each widget is and
    // what it looks like. It never scans nor selects, so it needs no real desktop.
    reference_ = std::make_unique<ControlWindow>(
        std::make_shared<scan::RunState>(), std::make_shared<SilentConsole>(),
        std::make_shared<platform::UnsupportedDesktop>(
            scan::Failure("a window only laid out", "окно только для раскладки")),
        [](scan::WorkerId, auto) {});
    reference_->setAttribute(Qt::WA_DontShowOnScreen);
    reference_->show();

    // Found, painted, and where the window manager puts it.
    bool found_once = false;
    const bool ready = wait_until(
        [&] {
            const auto found = desktop_->find_program_window(pid_);
            if (!found) {
                return false;
            }
            found_once = true;
            window_ = *found;
            return shown();
        },
        timeout);
    if (!ready) {
        throw std::runtime_error(std::string(found_once ? "the program's window was not painted"
                                                        : "the program's window did not appear") +
                                 (why_not ? ": " + why_not() : std::string()));
    }
}

// The top corners of its inside show the window's own colour: true however the compositor
// scales it (the bottom may lie beyond the screen's edge), where nothing of the window is
// drawn yet or it is drawn elsewhere, false.
bool ProgramWindow::shown() {
    follow_window();
    const QRgb colour = reference_->palette().color(QPalette::Window).rgb();
    const qreal ratio = density();
    const int inset = 4;  // logical pixels, clear of what a compositor blends at the edge
    for (const QPoint corner :
         {QPoint(inset, inset), QPoint(reference_->width() - 1 - inset, inset)}) {
        const QPoint at =
            window_.origin + QPoint(qRound(corner.x() * ratio), qRound(corner.y() * ratio));
        const QImage pixel = desktop_->capture(QRect(at, QSize(1, 1)));
        if (pixel.isNull() || pixel.pixel(0, 0) != colour) {
            return false;
        }
    }
    return true;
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
    const QPoint from = window_.origin;
    desktop_->move_window(window_, to);
    // Moved (where the window manager lets it go), and painted there.
    const bool moved = wait_until([&] {
        const auto found = desktop_->find_program_window(pid_);
        if (!found || (found->origin == from && from != to)) {
            return false;
        }
        window_ = *found;
        return shown();
    });
    if (!moved) {
        throw std::runtime_error("the program's window did not move");
    }
}

// The desktop hands the program its events in the order they were made: a later click or
// key never overtakes an earlier one, so nothing needs to wait between them.
void ProgramWindow::press(const char* widget) {
    desktop_->click(on_screen(widget));
}

void ProgramWindow::type_into(const char* entry, const std::string& text) {
    press(entry);
    desktop_->type_over(text);
}

bool ProgramWindow::wait_for_overlay(QPoint over, std::chrono::milliseconds timeout) {
    return wait_until(
        [&] {
            if (!desktop_->overlay_shown(window_, pid_)) {
                return false;
            }
            const QImage pixel = desktop_->capture(QRect(over, QSize(1, 1)));
            return !pixel.isNull() && qRed(pixel.pixel(0, 0)) < 250;
        },
        timeout);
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
    return wait_until([&] { return label_shows(label, text, colour); }, timeout);
}

}  // namespace testing_support
