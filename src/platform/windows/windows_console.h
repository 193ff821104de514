#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

#include "scan/console.h"

namespace platform {

// Standard output and standard error of a Windows program. A console shows the lines as
// the text they are, whatever its code page (Russian Windows' consoles use 866); a file or
// a pipe gets them in UTF-8, one line ending in CR LF at a time.
class WindowsConsole : public scan::Console {
  public:
    void write_line(std::string_view line) override;
    void write_error(std::string_view line) override;

  private:
    void write(std::FILE* stream, std::string_view line);

    std::mutex mutex_;
};

}  // namespace platform
