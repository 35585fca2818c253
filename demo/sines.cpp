#include "demo/sines.h"

#include "demo/program_state.h"

#include <bit>
#include <cmath>

namespace vantoli::demo::detail {

namespace {

// What an unused slot holds: -1 radian with its own sine and cosine, so that
// every slot is right for its key and a look-up never needs an "empty" test.
constexpr double kUnused = -1.0;

// The program's radians for `degrees`: degrees times the factor, stored in single precision.
double stored_radians(int degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * DEGREE_FACTOR);
}

}  // namespace

SineTable::SineTable()
{
    // Odd multipliers from a fixed sequence until one separates every argument.
    for (std::uint64_t candidate = 0x9E3779B97F4A7C15ULL;; candidate += 0x2545F4914F6CDD1EULL) {
        m_multiplier = candidate | 1;
        m_slots.fill({std::bit_cast<std::uint64_t>(kUnused), std::sin(kUnused), std::cos(kUnused)});
        bool separated = true;
        for (int step = 0; step < kArguments && separated; ++step) {
            const double radians = stored_radians(step * kStepDegrees);
            const auto bits = std::bit_cast<std::uint64_t>(radians);
            Slot& slot = m_slots[static_cast<std::size_t>((bits * m_multiplier) >> (64 - kSlotBits))];
            separated = slot.key == std::bit_cast<std::uint64_t>(kUnused);
            slot = {bits, std::sin(radians), std::cos(radians)};
        }
        if (separated)
            return;
    }
}

const SineTable sine_table;

}  // namespace vantoli::demo::detail
