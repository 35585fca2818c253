// Pins the program's exact output across speed work: hashes of the screen after a
// few globe counts and of every stored vertex, for several clocks. The expected
// hashes were recorded from the straightforward drawing code (every pixel bounds
// tested, sine and cosine evaluated at every vertex) before any optimisation; a
// faster path that changes one pixel or one bit of one vertex fails here.

#include "demo/program.h"
#include "demo/program_state.h"
#include "demo_support.h"
#include "services/display.h"
#include "services/keyboard_events.h"
#include "services/machine.h"
#include "tests/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vantoli {
namespace {

using demo::kLinesPerGlobe;

// 64-bit FNV-1a.
class Fnv {
public:
    void add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            m_hash ^= bytes[i];
            m_hash *= 0x100000001b3ULL;
        }
    }
    void add_float(float value)
    {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        add(&bits, sizeof bits);
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ULL;
};

std::uint64_t screen_hash()
{
    Fnv hash;
    hash.add(screen().pixels.data(), screen().pixels.size());
    return hash.value();
}

// The globe counts at which the screen is hashed.
constexpr std::array<std::uint64_t, 4> kCheckpoints = {1, 2, 14, 300};

struct Stop {};

// Types one key at the title screen, then stops at every line's step boundary
// to hash the vertex just drawn to, and hashes the screen at each checkpoint.
// A screen whose hash is not the expected one is kept for the pictures.
class RecordingMachine final : public Machine {
public:
    RecordingMachine(std::int32_t hundredths, const std::array<std::uint64_t, kCheckpoints.size()>& expected)
        : m_hundredths(hundredths)
        , m_expected(expected)
    {
    }

    void start() override { set_line_alarm(1); }
    std::int32_t hundredths_since_midnight() override { return m_hundredths; }
    void wait_for_input() override
    {
        if (m_typed)
            throw Stop{};
        m_typed = true;
        press_key(Key{'a', 0});
    }
    void attend(std::uint32_t) override
    {
        const std::uint64_t lines = line_count();
        m_vertices.add_float(demo::px.stored());
        m_vertices.add_float(demo::py.stored());
        if (lines % kLinesPerGlobe == 0) {
            const std::uint64_t globes = lines / kLinesPerGlobe;
            for (std::size_t i = 0; i < kCheckpoints.size(); ++i)
                if (kCheckpoints[i] == globes) {
                    screens[i] = screen_hash();
                    if (screens[i] != m_expected[i])
                        mismatched[i] = std::make_unique<Framebuffer>(screen());
                }
            if (globes == kCheckpoints.back())
                throw Stop{};
        }
        set_line_alarm(lines + 1);
    }

    std::uint64_t vertex_hash() const { return m_vertices.value(); }
    std::array<std::uint64_t, kCheckpoints.size()> screens{};
    std::array<std::unique_ptr<Framebuffer>, kCheckpoints.size()> mismatched;

private:
    std::int32_t m_hundredths;
    std::array<std::uint64_t, kCheckpoints.size()> m_expected;
    bool m_typed = false;
    Fnv m_vertices;
};

struct Case {
    const char* clock;
    std::int32_t hundredths;
    std::array<std::uint64_t, kCheckpoints.size()> screens;
    std::uint64_t vertices;
};

std::string hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

const Case kCases[] = {
    {"00:00:00.00",
     0,
     {0xb1bc8f6ed4ddd455, 0x115fd97e40bbab9e, 0xdc4320281c9aae37, 0xeb0a0e6c60ed2c00},
     0xba5b7ed2c454586e},
    {"12:00:00.00",
     4320000,
     {0xfac3069c56515375, 0x394717786bf752b5, 0x5e0368a500c99528, 0xb1a912aca2f09e8e},
     0xbf94c60b288bc251},
    {"07:31:12.34",
     2707234,
     {0x9e8688d7ba9aa9e7, 0x0e7bb17de9e83a9c, 0xf33764b28ad46634, 0xe1936adbf959c628},
     0x8a6e6ae359dbecba},
    {"23:59:59.99",
     8639999,
     {0x8b29789796077cbb, 0x1aaa69541f9e5aab, 0xc77ab88505d07147, 0x382ce7c34a1c0bd7},
     0x915e421526c48add},
};

// The golden picture of a case's checkpoint, e.g. bit-identity/12-00-00.00_g14.png,
// made with: vantoli-render --clock 12:00:00.00 --keys a --globes 14 --out FILE.
std::string golden_name(const Case& c, std::size_t checkpoint)
{
    std::string clock = c.clock;
    std::replace(clock.begin(), clock.end(), ':', '-');
    return "bit-identity/" + clock + "_g" + std::to_string(kCheckpoints[checkpoint]) + ".png";
}

// Writes the mismatched screen beside the test's other pictures, with its
// difference from the golden picture when there is one, and says where.
std::string save_pictures(const Case& c, std::size_t checkpoint, const Framebuffer* actual)
{
    if (actual == nullptr)
        return "no picture kept";
    std::string name = "bit_identity_" + golden_name(c, checkpoint).substr(std::string("bit-identity/").size());
    name.resize(name.size() - 4);
    if (const auto golden = test::read_golden(test::golden_path(golden_name(c, checkpoint))))
        return demo_tests::save_mismatch(name, *actual, *golden);
    std::string error;
    headless::write_png(demo_tests::mismatch_folder() / (name + "_actual.png"), *actual, error);
    return "no golden picture; the screen is in " + demo_tests::mismatch_folder().string();
}

TEST(BitIdentity, ScreensAndVerticesMatchTheRecordedRun)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.clock);
        RecordingMachine machine(c.hundredths, c.screens);
        EXPECT_THROW(run_program(machine, demo::start_program), Stop);
        for (std::size_t i = 0; i < kCheckpoints.size(); ++i)
            EXPECT_EQ(hex(machine.screens[i]), hex(c.screens[i]))
                << "screen after globe " << kCheckpoints[i] << "; " << save_pictures(c, i, machine.mismatched[i].get());
        EXPECT_EQ(hex(machine.vertex_hash()), hex(c.vertices)) << "vertices of globes 1-" << kCheckpoints.back();
    }
}

// The golden pictures hold the screens the hashes were recorded from, so that
// a mismatch can be shown against them.
TEST(BitIdentity, GoldenPicturesHoldTheRecordedScreens)
{
    for (const Case& c : kCases)
        for (std::size_t i = 0; i < kCheckpoints.size(); ++i) {
            const std::string name = golden_name(c, i);
            SCOPED_TRACE(name);
            const auto golden = test::read_golden(test::golden_path(name));
            ASSERT_NE(golden, nullptr) << "missing or unreadable";
            Fnv hash;
            hash.add(golden->pixels.data(), golden->pixels.size());
            EXPECT_EQ(hex(hash.value()), hex(c.screens[i]));
        }
}

}  // namespace
}  // namespace vantoli
