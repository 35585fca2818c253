/*
 * A linear congruential generator modulo 2^24, whose one state carries over between seedings and
 * draws until reset_random.
 */
#include "services/internal.h"
#include "services/keyboard_events.h"

#include <bit>

namespace vantoli {

namespace {

// The generator's 24-bit state, as it stands at the start of a run.
constexpr std::uint32_t kRandomStart = 327680;

std::uint32_t random_state = kRandomStart;

}  // namespace

void seed_random(double value)
{
    check_events();
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto byte = [bits](int n) { return static_cast<std::uint32_t>((bits >> (8 * n)) & 0xFF); };
    const std::uint32_t x = (256 * byte(5) + byte(4)) ^ (256 * byte(7) + byte(6));
    // The old low byte survives, so the same seed can start different sequences after different
    // draws.
    random_state = 256 * x + (random_state % 256);
}

double next_random()
{
    check_events();
    // Wrapping at 2^32 loses nothing, as the mask keeps only the low 24 bits.
    random_state = (random_state * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<double>(random_state) / 16777216.0;
}

void internal::reset_random()
{
    random_state = kRandomStart;
}

}  // namespace vantoli
