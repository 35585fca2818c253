#pragma once

// A scripted machine: a fixed clock, keys at chosen moments, and a stop at the
// first of: the program ended; it waits for a key and the script has none it can
// give now; a number of globes is complete.

#include "platform/headless/key_script.h"
#include "platform/pace/pacer.h"
#include "services/machine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantoli::headless {

enum class Outcome { Ended, Waiting, Globes, Seconds };

struct RunResult {
    Outcome outcome;
    std::uint64_t globes;  // complete globes on screen when the run stopped
    double seconds = 0;    // the paced time when it stopped (0 at full speed)
};

struct RunSettings {
    std::int32_t hundredths_since_midnight = 0;
    std::vector<ScriptItem> keys;
    std::uint64_t globe_limit = 100;  // 0: no limit
    // Called each time `frame_every` more globes are complete (0: never).
    std::uint64_t frame_every = 0;
    std::function<void(std::uint64_t globes)> on_frame;
    // A paced run (globes a second; 0: full speed) calls on_frame instead at
    // every 1 / frames_per_second of paced time, with the screen as a window at
    // that speed shows it then, and once more at the end if the last screen is
    // not in a frame yet. The program's steps and pixels are the same.
    double speed = 0;
    double frames_per_second = 30;
    // A paced run also stops once this much paced time has passed (0: no
    // limit), with frames for exactly that time and no last one after it.
    double seconds_limit = 0;
};

class HeadlessMachine final : public Machine {
public:
    explicit HeadlessMachine(RunSettings settings);

    // Runs the program from a fresh start until it stops. A ProgramStop from the
    // program, and whatever on_frame throws, pass through.
    RunResult run();

    void start() override;
    std::int32_t hundredths_since_midnight() override;
    void wait_for_input() override;
    void attend(std::uint32_t bits) override;

private:
    static constexpr std::uint32_t kStepAttention = 1u << 8;

    void press_due_keys();
    void write_paced_frames(double before);
    void arm_alarms();
    bool next_is(ScriptItem::When when) const;

    RunSettings m_settings;
    std::size_t m_next_key = 0;
    std::uint64_t m_checks = 0;
    std::size_t m_counted_checks_until = 0;  // one past the last key timed by a check number
    std::uint64_t m_next_frame = 0;          // line count of the next frame
    std::optional<pace::SimulatedPace> m_pace;
    std::uint64_t m_paced_frames = 0;    // frames written so far in a paced run
    std::uint64_t m_framed_version = 0;  // screen_version() in the last paced frame
};

const char* outcome_name(Outcome outcome);

// How many times a run with these settings will call on_frame, worked out
// before it starts: exact for a run that stops within its first globe, and for
// a run counted in globes unless it ends or waits early; otherwise the paced
// time to the first globe's end plus 1 / speed for each globe after it, as the
// pace is calibrated. It runs the program as far as that first globe.
std::uint64_t estimate_frames(const RunSettings& settings);

}  // namespace vantoli::headless
