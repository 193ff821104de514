#pragma once

#include <string_view>

namespace scan {

// Standard output and standard error, one whole line at a time, written at once.
class Console {
  public:
    virtual ~Console() = default;
    virtual void write_line(std::string_view line) = 0;
    virtual void write_error(std::string_view line) = 0;
};

}  // namespace scan
