#pragma once

// A scripted machine: a fixed clock, keys at chosen moments, and a stop at the
// first of: the program ended; it waits for a key and the script has none it can
// give now; a number of globes is complete.

#include "platform/headless/key_script.h"
#include "services/machine.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vantoli::headless {

enum class Outcome { Ended, Waiting, Globes };

struct RunResult {
    Outcome outcome;
    std::uint64_t globes;  // complete globes on screen when the run stopped
};

struct RunSettings {
    std::int32_t hundredths_since_midnight = 0;
    std::vector<ScriptItem> keys;
    std::uint64_t globe_limit = 100;  // 0: no limit
    // Called each time `frame_every` more globes are complete (0: never).
    std::uint64_t frame_every = 0;
    std::function<void(std::uint64_t globes)> on_frame;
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
    void arm_alarms();
    bool next_is(ScriptItem::When when) const;

    RunSettings m_settings;
    std::size_t m_next_key = 0;
    std::uint64_t m_checks = 0;
    std::size_t m_counted_checks_until = 0;  // one past the last key timed by a check number
    std::uint64_t m_next_frame = 0;          // line count of the next frame
};

const char* outcome_name(Outcome outcome);

}  // namespace vantoli::headless
