/*
 * Asks Windows for the virtual screen's corner and size afresh at each call, caching nothing.
 */
#include "platform/windows/virtual_screen.h"

#include <windows.h>

namespace platform {

VirtualScreen virtual_screen() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace platform
