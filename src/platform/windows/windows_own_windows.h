#pragma once

#include <string>
#include <string_view>

#include "platform/own_windows.h"

namespace platform {

// Asks Windows which top-level window shows at a point (what a click there would reach)
// and whether a copy of this program made it: this process, or a process of a program
// file of the same name.
class WindowsOwnWindows : public OwnWindows {
  public:
    WindowsOwnWindows();

    bool shows_own_window_at(scan::ScreenPoint point) override;

  private:
    std::wstring own_image_;
};

// Whether the program files at the two paths have the same name, letters compared
// without case as Windows compares file names.
bool same_program_name(std::wstring_view image, std::wstring_view other);

// The path of this process's program file.
std::wstring own_program_path();

}  // namespace platform
