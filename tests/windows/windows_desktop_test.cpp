// The Windows desktop of the program in this process: where pointer events happened, in
// physical pixels at any scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <optional>
#include <thread>

#include <windows.h>

#include "platform/windows/virtual_screen.h"
#include "platform/windows/windows_desktop.h"
#include "platform/windows/windows_pointer.h"

namespace platform {
namespace {

// A window over the primary monitor that records where its presses were.
class PressRecorder : public QWidget {
  public:
    explicit PressRecorder(const Desktop& desktop) : desktop_(desktop) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }
    std::optional<scan::ScreenPoint> pressed;
    std::optional<QPointF> global;
    unsigned long long time = 0;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressed = desktop_.event_point(*event, *this);
        global = event->globalPosition();
        time = event->timestamp();
    }

  private:
    const Desktop& desktop_;
};

TEST(WindowsDesktop, PressesAreWhereThePointerWasToThePixel) {
    WindowsDesktop desktop;
    PressRecorder window(desktop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const scan::Region monitor = desktop.monitor_area(*window.screen());
    // Even and odd pixels: under a scale of 200 % they are halves of the toolkit's pixels.
    // The second press, soon after the first and beside it, comes as a double click.
    for (const scan::ScreenPoint at : {scan::ScreenPoint{monitor.x + 302, monitor.y + 202},
                                       scan::ScreenPoint{monitor.x + 301, monitor.y + 201},
                                       scan::ScreenPoint{monitor.x + 1065, monitor.y + 741}}) {
        window.pressed.reset();
        const scan::ScreenPoint windows = virtual_screen().to_windows(at);
        SetCursorPos(windows.x, windows.y);
        // At a hand's pace: wine may still be moving the pointer of the step before.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        auto press = click_inputs(at, virtual_screen(), false);
        ASSERT_EQ(SendInput(2, &press[1], sizeof(INPUT)), 2u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.pressed.has_value(); }, 5000));
        EXPECT_EQ(*window.pressed, at)
            << "global " << window.global->x() << "," << window.global->y() << " time "
            << window.time << " ratio " << window.devicePixelRatioF();
    }
}

}  // namespace
}  // namespace platform
