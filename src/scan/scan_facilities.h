#pragma once

#include "platform/own_windows.h"
#include "platform/pointer.h"
#include "scan/clock.h"
#include "scan/console.h"
#include "scan/screen_reader.h"
#include "scan/window_link.h"

namespace scan {

// Everything the scan cycle reaches beyond its own values.
struct ScanFacilities {
    ScreenReader& screen;
    platform::Pointer& pointer;
    platform::OwnWindows& own_windows;
    Clock& clock;
    WindowLink& window;
    Console& console;
};

}  // namespace scan
