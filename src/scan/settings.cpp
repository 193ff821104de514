#include "scan/settings.h"

#include <QChar>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "scan/text.h"
#include "scan/utf8.h"

namespace scan {
namespace {

// The text as code points; empty when it is not valid UTF-8.
std::optional<std::u32string> decode(std::string_view utf8) {
    bool well_formed = true;
    std::u32string text = decode_utf8(utf8, well_formed);
    if (!well_formed) {
        return std::nullopt;
    }
    return text;
}

// The value of a decimal digit of any script; -1 for anything else (superscripts and other
// characters with a digit value that are not decimal digits included).
int digit_value(char32_t c) {
    if (QChar::category(c) != QChar::Number_DecimalDigit) {
        return -1;
    }
    return QChar::digitValue(c);
}

// Reads a run of digits in which a single '_' may stand between two digits, appending
// them as ASCII; returns how many digits it read.
std::size_t read_digits(const std::u32string& s, std::size_t& i, std::string& out) {
    std::size_t count = 0;
    while (i < s.size()) {
        if (const int d = digit_value(s[i]); d >= 0) {
            out.push_back(static_cast<char>('0' + d));
            ++count;
            ++i;
        } else if (s[i] == U'_' && count > 0 && i + 1 < s.size() && digit_value(s[i + 1]) >= 0) {
            ++i;
        } else {
            break;
        }
    }
    return count;
}

bool equals_ascii_ignoring_case(std::u32string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char32_t c = text[i];
        const char32_t lower = (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
        if (lower != static_cast<char32_t>(word[i])) {
            return false;
        }
    }
    return true;
}

// For a number too large or too small for a double: whether it is too large. `integer` and
// `fraction` are its digits, `exponent` its exponent's digits with their sign.
bool overflows(const std::string& integer, const std::string& fraction,
               const std::string& exponent) {
    long long order = 0;  // the power of ten of the leading non-zero digit, roughly
    if (const auto first = integer.find_first_not_of('0'); first != std::string::npos) {
        order = static_cast<long long>(integer.size() - first);
    } else {
        order = -static_cast<long long>(fraction.find_first_not_of('0'));
    }
    long long exp = 0;
    constexpr long long saturated = 1'000'000'000'000'000'000;
    for (const char c : exponent) {
        if (c >= '0' && c <= '9') {
            exp = exp >= saturated / 10 ? saturated : exp * 10 + (c - '0');
        }
    }
    if (!exponent.empty() && exponent.front() == '-') {
        exp = -exp;
    }
    return order + exp > 0;
}

}  // namespace

std::optional<double> read_number(std::string_view utf8) {
    const auto decoded = decode(utf8);
    if (!decoded) {
        return std::nullopt;
    }
    const std::u32string& s = *decoded;
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && is_white_space(s[begin])) {
        ++begin;
    }
    while (end > begin && is_white_space(s[end - 1])) {
        --end;
    }
    const std::u32string text = s.substr(begin, end - begin);

    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) {
        negative = text[i] == U'-';
        ++i;
    }
    const double sign = negative ? -1.0 : 1.0;
    const std::u32string_view word = std::u32string_view(text).substr(i);
    if (equals_ascii_ignoring_case(word, "inf") || equals_ascii_ignoring_case(word, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (equals_ascii_ignoring_case(word, "nan")) {
        return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    }

    std::string integer, fraction, exponent;
    const std::size_t integer_digits = read_digits(text, i, integer);
    std::size_t fraction_digits = 0;
    if (i < text.size() && text[i] == U'.') {
        ++i;
        fraction_digits = read_digits(text, i, fraction);
    }
    if (integer_digits == 0 && fraction_digits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == U'e' || text[i] == U'E')) {
        ++i;
        if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) {
            exponent.push_back(text[i] == U'-' ? '-' : '+');
            ++i;
        }
        if (read_digits(text, i, exponent) == 0) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }

    // The same number in plain ASCII, read without any locale.
    std::string ascii = (integer.empty() ? "0" : integer) + "." + fraction;
    if (!exponent.empty()) {
        ascii += "e" + exponent;
    }
    double value = 0;
    const auto [stop, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error == std::errc::result_out_of_range) {
        value =
            overflows(integer, fraction, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc{} || stop != ascii.data() + ascii.size()) {
        return std::nullopt;
    }
    return sign * value;
}

double read_interval(std::string_view utf8) {
    const auto value = read_number(utf8);
    return value && std::isfinite(*value) && *value > 0 ? *value : default_interval;
}

double read_threshold(std::string_view utf8) {
    const auto value = read_number(utf8);
    return value && *value >= 0 && *value <= 100 ? *value : default_threshold;
}

}  // namespace scan
