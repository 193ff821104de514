#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace scan {

// UTF-8 text as code points. Each ill-formed part (a maximal part of a sequence that cannot
// go on, or a byte that starts none) becomes one U+FFFD, as Unicode recommends; whether
// there was any is told in `well_formed`. A byte order mark is a character like any other.
std::u32string decode_utf8(std::string_view utf8, bool& well_formed);

// Code points as UTF-8.
std::string encode_utf8(std::u32string_view text);

// A UTF-8 path as the system's own: on Windows it is made of UTF-16 code units, and the
// folders of a Russian user's files often have Cyrillic names.
std::filesystem::path utf8_path(std::string_view utf8);

}  // namespace scan
