#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/found_line.h"
#include "support/program_window.h"
#include "support/scene_process.h"
#include "support/waiting.h"

namespace testing_support {

// The scene in the screen's physical pixels, whatever the scale: the toolkit's own scaling
// off, so that its places and presses are the program's grid.
SceneProcess scene_of(const std::vector<std::string>& arguments);

// Where the tests put the program's window: the top-left corner of the desktop, with room
// for the window manager's frame, so that a window hidden and shown again comes back where
// it was, as on Windows (openbox places a window anew that would not show whole).
inline const QPoint corner{20, 40};

// The word to click, and another word, clear of the program's window in the top-left
// corner at a scale of 200 % too.
inline const std::vector<std::string> word_scene{"--text", "1100,640,24,Пропустить", "--text",
                                                 "1500,300,24,Отмена"};

// Puts the pointer on a pixel of the grid, exactly (SetCursorPos), as a user's hand does
// it: test input, not the program's clicks.
void place_pointer(QPoint at);

// How far the program's click may land from the pixel it aims at, under wine: nowhere at a
// scale of 100 %; a pixel at larger scales, where wine moves the pointer of SendInput's
// absolute coordinates in 96-dpi units, and the exact place the program sets afterwards
// may lose a race with wine's own motion of the pointer. Windows puts those coordinates on
// physical pixels (see the unit tests of the coordinates).
int click_tolerance();

// The next click line of the program, waited for; a test failure where none comes.
FoundLine next_click(ChildProcess& program);

// The program started from a file of its own (a copy, the portable folder, an installed
// one) as a user starts it, without the tests' TESSDATA_PREFIX; its window in the top-left
// corner of the desktop.
class ProgramFromFile : public ProgramWindow {
  public:
    explicit ProgramFromFile(const std::filesystem::path& program);
    ChildProcess& process() { return process_; }

  private:
    ChildProcess process_;
};

// A path in UTF-8, as ChildProcess and the program's lines take it.
std::string utf8(const std::filesystem::path& path);

// An empty folder of that name in the tests' temporary folder.
std::filesystem::path fresh_folder(const std::u8string& name);

// A copy of the build's glimmertap.exe in `folder`.
std::filesystem::path copy_of_the_program(const std::filesystem::path& folder);

}  // namespace testing_support
