#pragma once

#include <QRect>
#include <QString>
#include <optional>

namespace testing_support {

// The private sway of tests/support/with_sway, through swaymsg on $SWAYSOCK. A Wayland
// client cannot place its own window: the tests ask sway where windows are, and to put
// them where they want them.

// Runs a sway command (as swaymsg takes it). Throws std::runtime_error with sway's
// answer when it fails.
void sway_command(const QString& command);

// Where sway shows the content of the toplevel window of process `pid` titled `title`
// (without sway's borders and title bar), in layout coordinates, once it is on screen.
// sway tells where it is going to put a window before it has: a client that has not yet
// answered the change still has its window at the old place.
std::optional<QRect> sway_window_rect(qint64 pid, const QString& title);

// Moves that window (floating, as with_sway makes them) so that its top left corner is
// at `at` in layout coordinates.
void sway_place_window(qint64 pid, const QString& title, QPoint at);

}  // namespace testing_support
