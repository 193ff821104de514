#include "scan/text.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <array>
#include <iterator>

#include "scan/utf8.h"

namespace scan {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

bool in_ranges(char32_t c, const Range* begin, const Range* end) {
    const Range* found = std::lower_bound(
        begin, end, c, [](const Range& range, char32_t x) { return range.last < x; });
    return found != end && found->first <= c;
}

// Letters that are cased without being upper, lower or title case letters by category:
// Unicode's Other_Lowercase and Other_Uppercase (ordinal indicators, modifier letters,
// Roman numerals, circled letters...).
constexpr std::array<Range, 31> other_cased{{
    {0x00AA, 0x00AA},   {0x00BA, 0x00BA},   {0x02B0, 0x02B8},   {0x02C0, 0x02C1},
    {0x02E0, 0x02E4},   {0x0345, 0x0345},   {0x037A, 0x037A},   {0x10FC, 0x10FC},
    {0x1D2C, 0x1D6A},   {0x1D78, 0x1D78},   {0x1D9B, 0x1DBF},   {0x2071, 0x2071},
    {0x207F, 0x207F},   {0x2090, 0x209C},   {0x2160, 0x217F},   {0x24B6, 0x24E9},
    {0x2C7C, 0x2C7D},   {0xA69C, 0xA69D},   {0xA770, 0xA770},   {0xA7F2, 0xA7F4},
    {0xA7F8, 0xA7F9},   {0xAB5C, 0xAB5F},   {0xAB69, 0xAB69},   {0x10780, 0x10780},
    {0x10783, 0x10785}, {0x10787, 0x107B0}, {0x107B2, 0x107BA}, {0x1E030, 0x1E06D},
    {0x1F130, 0x1F149}, {0x1F150, 0x1F169}, {0x1F170, 0x1F189},
}};

// Case-ignorable characters outside the categories that make one: the apostrophes, full
// stops and colons that may stand inside a word (word-break classes MidLetter, MidNumLet
// and Single_Quote).
constexpr std::array<Range, 16> ignorable_punctuation{{
    {0x0027, 0x0027},
    {0x002E, 0x002E},
    {0x003A, 0x003A},
    {0x00B7, 0x00B7},
    {0x0387, 0x0387},
    {0x055F, 0x055F},
    {0x05F4, 0x05F4},
    {0x2018, 0x2019},
    {0x2024, 0x2024},
    {0x2027, 0x2027},
    {0xFE13, 0xFE13},
    {0xFE52, 0xFE52},
    {0xFE55, 0xFE55},
    {0xFF07, 0xFF07},
    {0xFF0E, 0xFF0E},
    {0xFF1A, 0xFF1A},
}};

bool is_cased(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
            return true;
        default:
            return in_ranges(c, other_cased.begin(), other_cased.end());
    }
}

bool is_case_ignorable(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Letter_Modifier:
        case QChar::Symbol_Modifier:
            return true;
        default:
            return in_ranges(c, ignorable_punctuation.begin(), ignorable_punctuation.end());
    }
}

// Whether a cased letter comes first when walking from `from` towards `to` over
// case-ignorable characters (a character that is both counts as ignorable).
template <typename Iterator>
bool cased_letter_next(Iterator from, Iterator to) {
    for (; from != to; ++from) {
        if (!is_case_ignorable(*from)) {
            return is_cased(*from);
        }
    }
    return false;
}

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t final_sigma = 0x03C2;
constexpr char32_t small_sigma = 0x03C3;

}  // namespace

bool is_white_space(char32_t c) {
    // The toolkit's spaces are the separator categories and the ASCII and Latin-1
    // controls that Unicode counts as white space: its White_Space property.
    return (c >= 0x1c && c <= 0x1f) || QChar::isSpace(c);
}

std::string fold_text(std::string_view utf8) {
    bool well_formed = true;
    const std::u32string text = decode_utf8(utf8, well_formed);
    auto begin = text.begin();
    auto end = text.end();
    while (begin != end && is_white_space(*begin)) {
        ++begin;
    }
    while (end != begin && is_white_space(*(end - 1))) {
        --end;
    }
    std::u32string folded;
    folded.reserve(static_cast<std::size_t>(end - begin));
    // The full mapping, without a locale's rules ('İ' becomes 'i' and a combining dot), one
    // call for each stretch between capital sigmas, whose lower case depends on the letters
    // around them.
    const auto lower = [&folded](auto from, auto to) {
        if (from != to) {
            folded += QString::fromUcs4(&*from, to - from).toLower().toStdU32String();
        }
    };
    auto stretch = begin;
    for (auto at = begin; at != end; ++at) {
        if (*at != capital_sigma) {
            continue;
        }
        lower(stretch, at);
        // A capital sigma ending a word becomes the final form: a cased letter before it
        // and none after it, case-ignorable characters such as accents passed over.
        const bool final_form =
            cased_letter_next(std::make_reverse_iterator(at), std::make_reverse_iterator(begin)) &&
            !cased_letter_next(at + 1, end);
        folded.push_back(final_form ? final_sigma : small_sigma);
        stretch = at + 1;
    }
    lower(stretch, end);
    return encode_utf8(folded);
}

bool contains_text(std::string_view folded_haystack, std::string_view folded_needle) {
    // Both are valid UTF-8, in which no character's bytes can start inside another's, so a
    // byte match is a character match.
    return folded_haystack.find(folded_needle) != std::string_view::npos;
}

}  // namespace scan
