#pragma once

// The test's own eyes and hands on headless mutter, beside the program under test: a remote
// desktop session of mutter's own (not through the portal, which is the program's to use),
// sharing every monitor without the pointer drawn, its frames read from PipeWire, and a
// pointer and keyboard. Positions are on the grid the program uses: each monitor with all
// its pixels, placed by its position in mutter's layout.

#include <QImage>
#include <QPoint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/monitor_grid.h"

class MutterSession;
class PipeWireCapture;

class TestSeat {
  public:
    // Needs the application object. Throws std::runtime_error when mutter cannot be reached
    // or sends no picture.
    TestSeat();
    ~TestSeat();
    TestSeat(const TestSeat&) = delete;
    TestSeat& operator=(const TestSeat&) = delete;

    // The monitors (named by mutter's connectors), left to right as mutter lists them.
    std::vector<platform::GridMonitor> monitors() const;
    // Every monitor's latest picture on the grid (black where none is).
    QImage screen() const;
    // The PipeWire nodes of this seat's own screen casts.
    std::vector<quint32> nodes() const;

    // Moves the pointer to the grid pixel, and clicks there with the left button.
    void move(QPoint at);
    void click(QPoint at);
    // Presses the left button at `from`, moves to `to` in a few steps, and releases it there.
    void drag(QPoint from, QPoint to);
    // Presses the keys (the kernel's key codes) in order and releases them in reverse.
    void keys(std::initializer_list<quint32> codes);

  private:
    std::unique_ptr<MutterSession> session_;
    std::unique_ptr<PipeWireCapture> capture_;
    std::vector<QString> connectors_;
};

// Key codes of the kernel's input events.
inline constexpr quint32 key_left_alt = 56;
inline constexpr quint32 key_f4 = 62;
