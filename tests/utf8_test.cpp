#include "services/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vantoli::decode_utf8;
using vantoli::Utf8Status;

// What the decoder makes of the first character of each text: the font tool
// tells a table cut short from bad bytes by the status, and typed text goes on
// after the bytes taken, so a broken sequence must not swallow the next lead.
TEST(Utf8, DecodesOneCharacterAndSaysHowManyBytesItTook)
{
    struct Case {
        const char* name;
        std::string text;
        char32_t character;
        std::size_t length;
        Utf8Status status;
    };
    const Case cases[] = {
        {"ASCII", "A\xC3", U'A', 1, Utf8Status::Good},
        {"two bytes", "\xC3\xA9!", 0xE9, 2, Utf8Status::Good},
        {"three bytes", "\xE2\x96\x91", 0x2591, 3, Utf8Status::Good},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4, Utf8Status::Good},
        {"the last character", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, Utf8Status::Good},
        {"stray continuation byte",
         "\x80"
         "A",
         0xFFFD, 1, Utf8Status::Malformed},
        {"a lead of five bytes", "\xF8\x88\x80\x80\x80", 0xFFFD, 1, Utf8Status::Malformed},
        {"a lead followed by a new lead", "\xE2\xC3\xA9", 0xFFFD, 1, Utf8Status::Malformed},
        {"broken after one continuation",
         "\xE2\x96"
         "A",
         0xFFFD, 2, Utf8Status::Malformed},
        {"cut after the lead", "\xE2", 0xFFFD, 1, Utf8Status::Truncated},
        {"cut after a continuation", "\xF0\x9F\x98", 0xFFFD, 3, Utf8Status::Truncated},
        {"overlong two bytes", "\xC1\x81", 0xFFFD, 2, Utf8Status::Malformed},
        {"overlong three bytes", "\xE0\x81\x81", 0xFFFD, 3, Utf8Status::Malformed},
        {"surrogate", "\xED\xA0\x80", 0xFFFD, 3, Utf8Status::Malformed},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 4, Utf8Status::Malformed},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto decoded = decode_utf8(test.text, 0);
        EXPECT_EQ(static_cast<std::uint32_t>(decoded.character), static_cast<std::uint32_t>(test.character));
        EXPECT_EQ(decoded.length, test.length);
        EXPECT_EQ(decoded.status, test.status);
    }
}

}  // namespace
