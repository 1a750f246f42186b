/*
 * Turns UTF-8 names into code page 1250 bytes and folds those bytes to lower case. Utf8ToCp1250
 * walks the text sequence by sequence: DecodeUtf8 yields a code point and moves past it, ToCp1250
 * maps it to one byte, and the first failure stops the walk with a message.
 */
#include "publish/cp1250.h"

#include <cstdint>
#include <cstdio>

namespace {

// Unicode of the bytes 0x80-0xFF; 0 where the code page has no character.
constexpr std::uint16_t kHighHalf[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Below 0x80 a code point is its own byte. Others are searched for linearly, and the matching
// index plus 0x80 is the byte. Zero never reaches the table's empty entries.
bool ToCp1250(std::uint32_t code, char& byte) {
    if (code < 0x80) {
        byte = static_cast<char>(code);
        return true;
    }
    for (int i = 0; i < 128; ++i) {
        if (kHighHalf[i] == code) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Decodes one UTF-8 sequence at text[pos]; false for a malformed, overlong or surrogate one.
bool DecodeUtf8(std::string_view text, std::size_t& pos, std::uint32_t& code) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    int extra;
    std::uint32_t least;
    if (lead < 0x80) {
        code = lead;
        ++pos;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        // least is the smallest value the form may carry, so overlong forms fail below: C0 80
        // decodes to 0, under 0x80.
        extra = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
        return false;
    }
    // The last continuation byte sits at pos + extra, so that must be below the size; a lead that
    // is the final byte fails here.
    if (pos + extra >= text.size()) return false;  // cut short at the end
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return false;
        // Each continuation adds six bits: C5 81 gives 0x05 << 6 | 0x01 = 0x141.
        code = code << 6 | (next & 0x3F);
    }
    // Leads F5 to F7 pass the four-byte mask and are refused here by the 0x10FFFF limit.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    pos += extra + 1;
    return true;
}

}  // namespace

// cp1250 is cleared first, so after a failure it holds only the bytes converted before the bad
// character.
bool Utf8ToCp1250(std::string_view utf8, std::string& cp1250, std::string& problem) {
    cp1250.clear();
    for (std::size_t pos = 0; pos < utf8.size();) {
        std::uint32_t code;
        const std::size_t start = pos;
        if (!DecodeUtf8(utf8, pos, code)) {
            char text[64];
            std::snprintf(text, sizeof text, "byte 0x%02X at offset %zu is not valid UTF-8",
                          static_cast<unsigned char>(utf8[start]), start);
            problem = text;
            return false;
        }
        char byte;
        if (!ToCp1250(code, byte)) {
            char text[96];
            // %.*s quotes the character's own UTF-8 bytes, pos - start of them, because DecodeUtf8
            // has already moved pos past it.
            std::snprintf(text, sizeof text, "character U+%04X (\"%.*s\") has no code page 1250 form", code,
                          static_cast<int>(pos - start), utf8.data() + start);
            problem = text;
            return false;
        }
        cp1250 += byte;
    }
    return true;
}

std::string FoldCp1250Case(std::string_view cp1250) {
    std::string folded(cp1250);
    for (char& c : folded) {
        const auto b = static_cast<unsigned char>(c);
        unsigned char lower = b;
        // Only capitals change, each to one byte; lower-case letters and all other bytes pass
        // through, so folding a folded name changes nothing.
        if (b >= 'A' && b <= 'Z') {
            lower = b + 32;
        } else if (b == 0x8A || b == 0x8C || b == 0x8D || b == 0x8E || b == 0x8F) {
            lower = b + 0x10;  // Š Ś Ť Ž Ź
        } else if (b == 0xA3) {
            lower = 0xB3;  // Ł
        } else if (b == 0xA5 || b == 0xAA || b == 0xAF) {
            // 0xA5 folds to 0xB9 rather than 0x10 higher like its two neighbours.
            lower = b == 0xA5 ? 0xB9 : b + 0x10;  // Ą Ş Ż
        } else if (b == 0xBC) {
            lower = 0xBE;  // Ľ
        } else if (b >= 0xC0 && b <= 0xDE && b != 0xD7) {
            lower = b + 0x20;  // À-Þ except the multiplication sign
        }
        c = static_cast<char>(lower);
    }
    return folded;
}
