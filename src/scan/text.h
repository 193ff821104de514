#pragma once

#include <string>
#include <string_view>

namespace scan {

// White space as matching and number reading see it: Unicode's White_Space property and
// the four separator controls U+001C to U+001F.
bool is_white_space(char32_t c);

// `utf8` without leading and trailing white space, then lower-cased with the full Unicode
// mapping (context rules included: a word-final capital sigma becomes 'ς'). Nothing else
// is folded or normalised. Invalid UTF-8 bytes become U+FFFD.
std::string fold_text(std::string_view utf8);

// Whether the folded `needle` lies within the folded `haystack`, character for character.
bool contains_text(std::string_view folded_haystack, std::string_view folded_needle);

}  // namespace scan
