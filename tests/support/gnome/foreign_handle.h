#pragma once

// Whether the compositor knows a window by a handle that a client exported for it
// (xdg_foreign, either version): importing an unknown handle is answered with the import's end
// at once.

#include <QString>

// True when the compositor of $WAYLAND_DISPLAY takes `handle` as a window's; false when it
// does not, or offers no xdg_foreign import.
bool compositor_knows_handle(const QString& handle);
