#pragma once

// Helpers shared by the tests of the demo: scripted runs on the headless
// machine, keys, text cells against the font table, and the place of the
// globe being drawn.

#include "demo/program_state.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/key_script.h"
#include "platform/picture/picture.h"
#include "services/display.h"
#include "services/font.h"
#include "services/framebuffer.h"
#include "services/machine.h"
#include "tests/screen_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantoli::demo_tests {

using headless::Outcome;
using headless::RunResult;
using headless::RunSettings;
using headless::ScriptItem;

inline constexpr Key kF1{0, kScanF1};
inline constexpr Key kF2{0, kScanF2};
using demo::kLinesPerGlobe;

// The farewell as the program must print it, written out apart from the
// program's own copy so that a change to either shows.
inline constexpr std::string_view kFarewell = " Thank you for using this program. ";

inline Key letter(char character)
{
    return Key{static_cast<std::uint8_t>(character), 0};
}

inline ScriptItem typed(Key key)
{
    return {key, ScriptItem::When::Typed, 0};
}

// Right after line `line` (1-496) of globe `globe` (from 1); line 496 is the
// globe's completion.
inline ScriptItem after_line(Key key, std::uint64_t globe, std::uint64_t line = kLinesPerGlobe)
{
    return {key, ScriptItem::When::AfterLine, (globe - 1) * kLinesPerGlobe + line};
}

inline ScriptItem before_check(Key key, std::uint64_t check)
{
    return {key, ScriptItem::When::BeforeCheck, check};
}

// The screen and the outcome of one run; the screen is copied because the next
// run starts the services afresh.
struct DemoRun {
    RunResult result{};
    std::unique_ptr<Framebuffer> screen;
    std::uint64_t lines = 0;
};

inline DemoRun run_demo(RunSettings settings)
{
    headless::HeadlessMachine machine(std::move(settings));
    DemoRun run;
    run.result = machine.run();
    run.screen = std::make_unique<Framebuffer>(vantoli::screen());
    run.lines = line_count();
    return run;
}

inline DemoRun run_demo(std::vector<ScriptItem> keys, std::uint64_t globe_limit, std::int32_t hundredths = 0)
{
    RunSettings settings;
    settings.hundredths_since_midnight = hundredths;
    settings.keys = std::move(keys);
    settings.globe_limit = globe_limit;
    return run_demo(std::move(settings));
}

inline std::string outcome_text(RunResult result)
{
    return std::string(headless::outcome_name(result.outcome)) + " globes=" + std::to_string(result.globes);
}

// Pixels where two screens differ, at most `limit` of them listed, for messages.
inline std::string describe_differences(const Framebuffer& actual, const Framebuffer& expected, int limit = 8)
{
    std::ostringstream text;
    int count = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (actual.at(x, y) != expected.at(x, y)) {
                if (count < limit)
                    text << "(" << x << "," << y << "): " << int(actual.at(x, y)) << " not " << int(expected.at(x, y))
                         << "; ";
                ++count;
            }
    return std::to_string(count) + " pixels differ. " + text.str();
}

// Where two screens differ, in light red (12); where they agree, dark grey (8)
// for any colour but black.
inline std::unique_ptr<Framebuffer> difference_picture(const Framebuffer& actual, const Framebuffer& expected)
{
    auto difference = std::make_unique<Framebuffer>();
    for (std::size_t i = 0; i < difference->pixels.size(); ++i)
        difference->pixels[i] = actual.pixels[i] != expected.pixels[i] ? 12 : expected.pixels[i] != 0 ? 8 : 0;
    return difference;
}

// The folder where mismatched screens are written for a look.
inline std::filesystem::path mismatch_folder()
{
    const auto folder = std::filesystem::temp_directory_path() / "vantoli-test-pictures";
    std::filesystem::create_directories(folder);
    return folder;
}

// Writes `name`_actual.png, `name`_expected.png and `name`_diff.png into the
// mismatch folder so a mismatch can be looked at, and says where.
inline std::string save_mismatch(const std::string& name, const Framebuffer& actual, const Framebuffer& expected)
{
    const auto folder = mismatch_folder();
    std::string error;
    headless::write_png(folder / (name + "_actual.png"), actual, error);
    headless::write_png(folder / (name + "_expected.png"), expected, error);
    headless::write_png(folder / (name + "_diff.png"), *difference_picture(actual, expected), error);
    return "pictures in " + folder.string();
}

inline ::testing::AssertionResult same_screen(const Framebuffer& actual, const Framebuffer& expected,
                                              const std::string& name = "screen")
{
    if (actual.pixels == expected.pixels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe_differences(actual, expected)
                                         << save_mismatch(name, actual, expected);
}

// Writes one character into a text cell of `screen` as print_line would:
// glyph pixels in `ink`, the rest colour 0. Rows and columns count from 1.
inline void put_cell(Framebuffer& screen, int row, int column, unsigned char code, Colour ink)
{
    for (int line = 0; line < kCellHeight; ++line)
        for (int bit = 0; bit < kCellWidth; ++bit) {
            const bool set = (kFontGlyphs[code][line] & (0x80 >> bit)) != 0;
            screen.pixels[static_cast<std::size_t>((16 * (row - 1) + line) * kScreenWidth + 8 * (column - 1) + bit)] =
                set ? ink : 0;
        }
}

inline void put_text(Framebuffer& screen, int row, int column, std::string_view text, Colour ink)
{
    for (const char character : text)
        put_cell(screen, row, column++, static_cast<unsigned char>(character), ink);
}

using test::cell_shows;

inline void expect_text(const Framebuffer& screen, int row, int column, std::string_view text, Colour ink)
{
    for (const char character : text)
        EXPECT_TRUE(cell_shows(screen, row, column++, static_cast<unsigned char>(character), ink));
}

// A globe's size and place, each as the program stores it in single precision.
struct GlobePlace {
    float radius;
    float center_x;
    float center_y;

    friend bool operator==(const GlobePlace&, const GlobePlace&) = default;
};

// The place of the globe being drawn, as the program holds it now.
inline GlobePlace stored_place()
{
    return {demo::radius.stored(), demo::center_x.stored(), demo::center_y.stored()};
}

inline int nearest(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace vantoli::demo_tests
