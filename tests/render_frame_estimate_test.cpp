// The renderer's estimate of a run's frames, made before the run to refuse one
// too long, against the frames the run then writes.

#include "platform/headless/headless_machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vantoli::headless;

// The settings of a run from its key script and its limits.
RunSettings settings_for(const char* keys, std::uint64_t globes, double speed, double fps, std::uint64_t every = 0,
                         double seconds = 0)
{
    RunSettings settings;
    std::string error;
    settings.keys = *parse_key_script(keys, error);
    settings.globe_limit = globes;
    settings.speed = speed;
    settings.frames_per_second = fps;
    settings.frame_every = every;
    settings.seconds_limit = seconds;
    return settings;
}

// Exact where the run's end is known from its settings alone (its globes at
// full speed, its seconds, a stop within the first globe); within the pace's
// calibration, a few per cent over many globes, where globes at a pace end it.
TEST(FrameEstimate, MatchesTheFramesTheRunWrites)
{
    struct Case {
        const char* what;
        RunSettings settings;
        double tolerance;  // as a fraction of the frames written
    };
    const Case cases[] = {
        {"every globe", settings_for("a", 5, 0, 30, 1), 0},
        {"every second globe", settings_for("a", 9, 0, 30, 2), 0},
        {"the title, paced", settings_for("", 100, 2, 30), 0},
        {"the first globe, paced", settings_for("a", 1, 2, 30), 0},
        {"ended by F1 in the first globe", settings_for("a,F1@g1.200,x", 50, 2, 30), 0},
        {"three seconds", settings_for("a", 0, 2, 10, 0, 3), 0},
        {"seconds before the globes run out", settings_for("a", 1000, 2, 10, 0, 20), 0},
        {"100 globes at 2 a second", settings_for("a", 100, 2, 30), 0.02},
        {"1000 globes at 30 a second", settings_for("a", 1000, 30, 30), 0.05},
        {"50 globes at 0.1 a second", settings_for("a", 50, 0.1, 10), 0.05},
        {"3 globes at 0.5 a second", settings_for("a", 3, 0.5, 30), 0.15},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::uint64_t estimate = estimate_frames(test.settings);
        RunSettings counted = test.settings;
        std::uint64_t frames = 0;
        counted.on_frame = [&frames](std::uint64_t) { ++frames; };
        HeadlessMachine machine(std::move(counted));
        machine.run();
        ASSERT_GT(frames, 0u);
        EXPECT_NEAR(static_cast<double>(estimate), static_cast<double>(frames),
                    test.tolerance * static_cast<double>(frames))
            << "estimate " << estimate << ", written " << frames;
    }
}

// A run of endless globes at a pace, or one that would outlast a 64-bit count,
// is estimated as endless rather than wrapping round to a small number.
TEST(FrameEstimate, EndlessRunsAreNotSmall)
{
    EXPECT_EQ(estimate_frames(settings_for("a", 0, 2, 30)), UINT64_MAX);
    EXPECT_GT(estimate_frames(settings_for("a", 1'000'000'000, 0.001, 1000)), 1'000'000'000'000'000u);
}

}  // namespace
