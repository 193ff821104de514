#include "mutter_program.h"

#include <QLabel>
#include <QLayout>
#include <QTest>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "control_window.h"
#include "platform/unsupported_desktop.h"
#include "support/label_row.h"
#include "support/scan_fakes.h"
#include "support/screen_words.h"
#include "support/waiting.h"
#include "test_seat.h"

namespace {

// Where `reference` appears in `screen`: the place where its pixels that differ from its
// background match, outside `changing` (what changes as the program runs), but for a few.
std::optional<QPoint> find_window(const QImage& screen, const QImage& reference,
                                  const std::vector<QRect>& changing) {
    const QRgb background = reference.pixel(0, 0);
    std::vector<QPoint> samples;
    for (int y = 0; y < reference.height(); y += 2) {
        for (int x = 0; x < reference.width(); x += 2) {
            const QPoint at(x, y);
            if (reference.pixel(at) != background &&
                std::none_of(changing.begin(), changing.end(),
                             [&](const QRect& rect) { return rect.contains(at); })) {
                samples.push_back(at);
            }
        }
    }
    if (samples.empty()) {
        return std::nullopt;
    }
    const QPoint first = samples.front();
    const QRgb first_colour = reference.pixel(first);
    const std::size_t allowed = samples.size() / 50;
    for (int top = 0; top + reference.height() <= screen.height(); ++top) {
        const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(top + first.y()));
        for (int left = 0; left + reference.width() <= screen.width(); ++left) {
            if (row[left + first.x()] != first_colour) {
                continue;
            }
            std::size_t wrong = 0;
            for (const QPoint& sample : samples) {
                if (screen.pixel(left + sample.x(), top + sample.y()) != reference.pixel(sample) &&
                    ++wrong > allowed) {
                    break;
                }
            }
            if (wrong <= allowed) {
                return QPoint(left, top);
            }
        }
    }
    return std::nullopt;
}

// A part of the window as it shows at scale 1, whichever screen the toolkit counts it on
// (the program's window is kept on a monitor at scale 1).
QImage rendering(QWidget& window, const QRect& part) {
    QImage image(part.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    window.render(&image, QPoint(), QRegion(part));
    return image;
}

}  // namespace

std::string program_binary() {
    return GLIMMERTAP_PROGRAM;
}

MutterProgram::MutterProgram(TestSeat& seat,
                             const std::map<std::string, std::optional<std::string>>& environment)
    : seat_(seat) {
    process_ = std::make_unique<testing_support::ChildProcess>(
        std::vector<std::string>{program_binary()}, environment);
    // A window of the same build, laid out but not shown, tells what the window looks like
    // and where each widget is.
    reference_ = std::make_unique<ControlWindow>(
        std::make_shared<scan::RunState>(), std::make_shared<testing_support::SilentConsole>(),
        std::make_shared<platform::UnsupportedDesktop>(
            scan::Failure("the tests' reference window", "окно для сравнения")),
        [](scan::WorkerId, auto) {});
    reference_->setAttribute(Qt::WA_DontShowOnScreen);
    reference_->show();
    locate();
}

void MutterProgram::locate() {
    const QImage looks = rendering(*reference_, reference_->rect());
    std::vector<QRect> changing;
    // Buttons too: the one pressed last has the focus and shows it.
    for (const char* name : {"status_label", "text_label", "confidence_label", "position_label",
                             "count_label", "region_label", "search_entry", "interval_entry",
                             "threshold_entry", "select_region_button", "reset_region_button",
                             "start_button", "stop_button", "reset_button"}) {
        if (const auto* widget = reference_->findChild<QWidget*>(name)) {
            // The whole row: a longer text reaches further.
            const QRect box(widget->mapTo(reference_.get(), QPoint(0, 0)), widget->size());
            changing.push_back(QRect(0, box.y() - 2, looks.width(), box.height() + 4));
        }
    }
    std::optional<QPoint> found;
    static_cast<void>(QTest::qWaitFor(
        [&] { return (found = find_window(seat_.screen(), looks, changing)).has_value(); },
        testing_support::patience_ms));
    if (!found) {
        throw std::runtime_error("the program's window did not show; its standard error: " +
                                 process_->error_output());
    }
    window_ = QRect(*found, looks.size());
}

MutterProgram::~MutterProgram() = default;

QPoint MutterProgram::on_screen(const char* widget) const {
    const auto* w = reference_->findChild<QWidget*>(widget);
    if (w == nullptr) {
        throw std::runtime_error(std::string("no widget ") + widget);
    }
    return window_.topLeft() + w->mapTo(reference_.get(), w->rect().center());
}

void MutterProgram::press(const char* widget) {
    seat_.click(on_screen(widget));
}

bool MutterProgram::label_shows(const char* name, const QString& text, const char* colour) {
    const auto [row, expected] =
        testing_support::label_row(*reference_, name, text, colour, rendering);
    const QImage shown =
        seat_.screen().copy(window_.x(), window_.y() + row.y(), row.width(), row.height());
    return shown == expected;
}

bool MutterProgram::wait_for_label(const char* label, const QString& text, const char* colour,
                                   std::chrono::milliseconds timeout) {
    return QTest::qWaitFor([&] { return label_shows(label, text, colour); },
                           static_cast<int>(timeout.count()));
}

std::string MutterProgram::tooltip(const char* widget) {
    // The tooltip opens below the pointer, over the window and beside it.
    const QPoint at = on_screen(widget);
    const QImage before = seat_.screen();
    const QRect below = QRect(at.x() - 400, at.y() + 4, 1000, 220).intersected(before.rect());
    seat_.move(at);
    QImage shown;
    const bool opened = QTest::qWaitFor(
        [&] {
            const QImage now = seat_.screen().copy(below);
            // Once it has opened and settled: the same twice running.
            const bool settled = now == shown && now != before.copy(below);
            shown = now;
            return settled;
        },
        testing_support::patience_ms);
    if (!opened) {
        throw std::runtime_error(std::string("no tooltip showed on ") + widget);
    }
    return testing_support::joined_text(testing_support::screen_words(shown));
}

void MutterProgram::close() {
    // A click on a label gives the window the focus without doing anything.
    seat_.click(on_screen("status_label"));
    seat_.keys({key_left_alt, key_f4});
}
