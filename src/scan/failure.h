#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace scan {

// An error that ends scanning, told the way each reader needs it: in English on standard
// error (what()), where bug reports quote it, and in Russian in the window, like every other
// text there.
class Failure : public std::runtime_error {
  public:
    Failure(const std::string& english, std::string russian)
        : std::runtime_error(english), russian_(std::move(russian)) {}

    const std::string& russian() const noexcept { return russian_; }

  private:
    std::string russian_;
};

// What the window shows for an error: its Russian text, or, for an error nobody foresaw, a
// Russian sentence that points to standard error, where the details are.
std::string shown_reason(const std::exception& error);

}  // namespace scan
