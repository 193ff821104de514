#pragma once

#include <mutex>

#include "scan/console.h"

namespace scan {

// Standard output and standard error, in UTF-8. Each line goes out whole and at once, so
// a pipe or a log file sees every click when it happens, and lines of two threads never mix.
class StdConsole : public Console {
  public:
    void write_line(std::string_view line) override;
    void write_error(std::string_view line) override;

  private:
    std::mutex mutex_;
};

}  // namespace scan
