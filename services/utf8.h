#pragma once

// One UTF-8 decoder for the font tool's Unicode tables and typed text.

#include <cstddef>
#include <string_view>

namespace vantoli {

enum class Utf8Status { Good, Malformed, Truncated };

struct Utf8Character {
    char32_t character;  // U+FFFD unless the status is Good
    std::size_t length;  // the bytes taken: the lead and the continuation bytes that were
    Utf8Status status;
};

// Decodes the character that starts at text[at], which must exist. A sequence
// that breaks off takes its bytes up to the break; one that is too long for its
// value (an overlong form), a surrogate or beyond U+10FFFF is malformed.
constexpr Utf8Character decode_utf8(std::string_view text, std::size_t at)
{
    constexpr char32_t kReplacement = 0xFFFD;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1, Utf8Status::Good};
    std::size_t extra = 0;
    char32_t character = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        character = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        character = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        character = lead & 0x07;
    } else {
        return {kReplacement, 1, Utf8Status::Malformed};
    }
    for (std::size_t i = 1; i <= extra; ++i) {
        if (at + i >= text.size())
            return {kReplacement, i, Utf8Status::Truncated};
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return {kReplacement, i, Utf8Status::Malformed};
        character = (character << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (character < kSmallest[extra] || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return {kReplacement, extra + 1, Utf8Status::Malformed};
    return {character, extra + 1, Utf8Status::Good};
}

}  // namespace vantoli
