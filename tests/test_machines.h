#pragma once

// Machines of the tests' own, for runs without the headless machine: one with
// nothing to say, and one that counts the program's checks and stops it at a
// chosen one.

#include "demo/program.h"
#include "services/inspection.h"
#include "services/machine.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

namespace vantoli::test {

// A machine with nothing to say: time stands at midnight and no key ever comes.
class QuietMachine final : public Machine {
public:
    std::int32_t hundredths_since_midnight() override { return 0; }
    void wait_for_input() override { throw std::runtime_error("the test waited for a key"); }
    void attend(std::uint32_t) override {}
};

// A machine that counts every check of the program, from 1, and shows each to a
// watcher; it stops the program (throws Stop) where the watcher says so, when
// the program waits, or at the first check after the first globe is complete.
// A key for the title screen waits in the buffer from the start, and the clock
// stands at midnight.
class StepMachine final : public Machine {
public:
    struct Stop {};

    // Sees each check's number before the step after it; true stops the program there.
    using Watcher = std::function<bool(std::uint64_t check)>;

    explicit StepMachine(Watcher watcher = {})
        : m_watcher(std::move(watcher))
    {
    }

    void start() override
    {
        press_key(Key{'a', 0});
        raise_attention(kCountAttention);
    }
    std::int32_t hundredths_since_midnight() override { return 0; }
    void wait_for_input() override { throw Stop{}; }
    void attend(std::uint32_t bits) override
    {
        if ((bits & kCountAttention) == 0)
            return;
        ++m_checks;
        if ((m_watcher && m_watcher(m_checks)) || line_count() >= demo::kLinesPerGlobe)
            throw Stop{};
        raise_attention(kCountAttention);
    }

    std::uint64_t checks() const { return m_checks; }

    // Runs the program from its start until this machine stops it.
    void run()
    {
        try {
            run_program(*this, demo::start_program);
        } catch (const Stop&) {
        }
    }

private:
    static constexpr std::uint32_t kCountAttention = 1u << 12;
    Watcher m_watcher;
    std::uint64_t m_checks = 0;
};

}  // namespace vantoli::test
