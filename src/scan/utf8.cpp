/*
 * Converts between UTF-8 bytes and code points, and turns UTF-8 text into a filesystem path.
 * Decoding does not reject bad input: it puts in replacement characters and clears a flag, leaving
 * the caller to refuse the text or carry on. Encoding does no checks of its own, but whatever
 * decoding produces encodes to well-formed UTF-8.
 */
#include "scan/utf8.h"

namespace scan {
namespace {

constexpr char32_t replacement = 0xFFFD;

// The bytes that may follow a lead byte as its second byte (Unicode's table of
// well-formed sequences): this keeps out overlong forms, surrogates and code points
// beyond U+10FFFF.
bool second_byte_fits(unsigned char lead, unsigned char byte) {
    // For example, 0xE0 0x80 would spell a value below 0x800 in three bytes, 0xED 0xA0 would begin
    // surrogate 0xD800, and 0xF4 0x90 would begin 0x110000.
    switch (lead) {
        case 0xE0:
            return byte >= 0xA0 && byte <= 0xBF;
        case 0xED:
            return byte >= 0x80 && byte <= 0x9F;
        case 0xF0:
            return byte >= 0x90 && byte <= 0xBF;
        case 0xF4:
            return byte >= 0x80 && byte <= 0x8F;
        default:
            return byte >= 0x80 && byte <= 0xBF;
    }
}

}  // namespace

std::u32string decode_utf8(std::string_view utf8, bool& well_formed) {
    well_formed = true;
    std::u32string out;
    // Each code point takes at least one byte, so this is enough for the whole result.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i++]);
        int length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the
        // replacement branch, as do stray continuation bytes and 0xF5 upwards.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07u;
        } else {
            well_formed = false;
            out.push_back(replacement);
            continue;
        }
        int taken = 1;
        while (taken < length && i < utf8.size()) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            const bool fits = taken == 1 ? second_byte_fits(lead, byte) : (byte & 0xC0u) == 0x80;
            if (!fits) {
                // `i` stays on the byte that did not fit: 0xE2 0x82 0x41 gives U+FFFD and then
                // 'A'.
                break;
            }
            // Each byte adds six bits: 0xE2 0x82 0xAC goes 0x2, 0x82, 0x20AC.
            c = (c << 6) | (byte & 0x3Fu);
            ++taken;
            ++i;
        }
        if (taken == length) {
            out.push_back(c);
        } else {
            // The bytes taken so far are one ill-formed part; the byte that did not fit
            // starts the next.
            well_formed = false;
            out.push_back(replacement);
        }
    }
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::filesystem::path utf8_path(std::string_view utf8) {
    // The char8_t string tells the path its input is UTF-8; plain char would be read in the
    // system's narrow encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace scan
