#pragma once

#include <optional>
#include <string_view>

namespace scan {

// The number an entry holds: white space around it, an optional sign, then digits with an
// optional point and more digits, or a point and digits, then an optional exponent. Any
// Unicode decimal digit counts, a single '_' may stand between two digits, and 'inf',
// 'infinity' and 'nan' in any case (signed or not) are values too. Too large a number reads
// as infinite. Empty when the text is not such a number.
std::optional<double> read_number(std::string_view utf8);

inline constexpr double default_interval = 0.7;
inline constexpr double default_threshold = 60.0;

// The interval in seconds: a finite number greater than 0, else the default.
double read_interval(std::string_view utf8);
// The confidence threshold in percent: a number from 0 to 100, else the default.
double read_threshold(std::string_view utf8);

}  // namespace scan
