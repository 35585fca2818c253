#pragma once

// check_events, which runs before every step of the program, and the attention
// word it reads. The word belongs to no single service: the events raise it for a
// trap press, the display for the line alarm, the machine for itself.

#include <atomic>
#include <cstdint>

namespace vantoli {

namespace attention {

// Zero while nothing needs check_events' slow path; the machine's bits and the
// line alarm are declared with the machine.
inline constexpr std::uint32_t kTrapPress = 1u << 0;
inline std::atomic<std::uint32_t> word{0};
// Handlers due to run; touched only by the program's thread.
inline int queued_handlers = 0;

inline void raise(std::uint32_t bits, std::memory_order order = std::memory_order_release)
{
    word.fetch_or(bits, order);
}

// The attention word, read for the fast path. GCC treats every atomic load, even
// a relaxed one, as a barrier to its optimiser, so each check would force every
// program variable back to memory and in again, about a fifth of a globe's time.
// On x86-64 an aligned 32-bit load is atomic by itself: read it as one opaque
// instruction that touches nothing else. The slow path's exchange is the real
// synchronisation, and ThreadSanitizer still sees that.
[[gnu::always_inline]] inline std::uint32_t peek()
{
#if defined(__x86_64__)
    std::uint32_t value;
    asm volatile("movl %1, %0" : "=r"(value) : "m"(word));
    return value;
#else
    return word.load(std::memory_order_relaxed);
#endif
}

// Serves the machine and starts at most one handler. Never inlined, so every
// step's check stays two loads, a test and a branch not taken.
[[gnu::noinline]] void serve();

}  // namespace attention

// Runs before every step of the program. With nothing pressed or queued it costs
// two flag tests; otherwise it serves the machine and starts at most one handler.
[[gnu::always_inline]] inline void check_events()
{
    if ((attention::peek() | static_cast<std::uint32_t>(attention::queued_handlers)) != 0) [[unlikely]]
        attention::serve();
}

}  // namespace vantoli
