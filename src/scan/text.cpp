#include "scan/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace scan {

bool is_white_space(char32_t c) {
    return (c >= 0x1c && c <= 0x1f) || u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::string fold_text(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && is_white_space(static_cast<char32_t>(text.char32At(start)))) {
        start = text.moveIndex32(start, 1);
    }
    while (end > start) {
        const int32_t before = text.moveIndex32(end, -1);
        if (!is_white_space(static_cast<char32_t>(text.char32At(before)))) {
            break;
        }
        end = before;
    }
    icu::UnicodeString trimmed(text, start, end - start);
    // The root locale: language-neutral mappings, so 'İ' becomes 'i' with a combining dot.
    trimmed.toLower(icu::Locale::getRoot());
    std::string folded;
    trimmed.toUTF8String(folded);
    return folded;
}

bool contains_text(std::string_view folded_haystack, std::string_view folded_needle) {
    // Both are valid UTF-8, in which no character's bytes can start inside another's, so a
    // byte match is a character match.
    return folded_haystack.find(folded_needle) != std::string_view::npos;
}

}  // namespace scan
