/*
 * Turns the engine's TSV text into a table of words, one line at a time. Rows of other kinds are
 * skipped, but a word row with too few columns or an unreadable number throws instead of being
 * dropped. The pieces are views into the caller's text until each finished row copies its word.
 */
#include "support/tsv_words.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace testing_support {

using scan::WordRow;
using scan::WordTable;
namespace {

// Columns of the engine's TSV table.
enum Column { level, page, block, paragraph, line, word, left, top, width, height, conf, text };
constexpr int column_count = 12;

// from_chars ignores the locale. Demanding that it stops at the field's end rejects "12x", and an
// empty field fails as well.
template <typename T>
T parse_field(std::string_view field, std::string_view row) {
    T value{};
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || end != field.data() + field.size()) {
        throw std::runtime_error("unreadable value '" + std::string(field) +
                                 "' in the engine's row: " + std::string(row));
    }
    return value;
}

}  // namespace

WordTable parse_tsv_words(std::string_view tsv) {
    WordTable words;
    while (!tsv.empty()) {
        const std::size_t end = tsv.find('\n');
        std::string_view row = tsv.substr(0, end);
        // The line is taken off before it is examined, so the `continue` below still advances. A
        // last line without a newline uses up the rest.
        tsv.remove_prefix(end == std::string_view::npos ? tsv.size() : end + 1);
        if (!row.empty() && row.back() == '\r') {
            row.remove_suffix(1);
        }
        // The tab is part of the test so that only a first column of exactly 5 passes.
        if (!row.starts_with("5\t")) {
            continue;  // header, structure rows and blank lines
        }
        std::array<std::string_view, column_count> fields;
        std::string_view rest = row;
        // Cuts off the first eleven columns, each of which must end in a tab. What remains is the
        // text, which may be empty.
        for (int i = 0; i < column_count - 1; ++i) {
            const std::size_t tab = rest.find('\t');
            if (tab == std::string_view::npos) {
                throw std::runtime_error("short row in the engine's table: " + std::string(row));
            }
            fields[i] = rest.substr(0, tab);
            rest.remove_prefix(tab + 1);
        }
        fields[text] = rest;  // the word itself never holds a tab
        words.push_back(
            WordRow{std::string(fields[text]), parse_field<double>(fields[conf], row),
                    parse_field<int>(fields[left], row), parse_field<int>(fields[top], row),
                    parse_field<int>(fields[width], row), parse_field<int>(fields[height], row)});
    }
    return words;
}

}  // namespace testing_support
