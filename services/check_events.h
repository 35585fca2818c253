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

// The word and the count of handlers due side by side in eight aligned bytes,
// so that a check reads both at once.
struct alignas(8) Flags {
    std::atomic<std::uint32_t> word{0};
    int queued_handlers = 0;  // touched only by the program's thread
};
inline Flags flags;
static_assert(sizeof(Flags) == 8 && sizeof(std::atomic<std::uint32_t>) == 4);
inline constexpr std::atomic<std::uint32_t>& word = flags.word;
inline constexpr int& queued_handlers = flags.queued_handlers;

inline void raise(std::uint32_t bits, std::memory_order order = std::memory_order_release)
{
    word.fetch_or(bits, order);
}

// Whether the word or the handler count is not zero, for the fast path. GCC
// treats every atomic load, even a relaxed one, as a barrier to its optimiser,
// so each check would force every program variable back to memory and in
// again, about a fifth of a globe's time. On x86-64 an aligned 8-byte load is
// atomic by itself: compare both halves with zero as one opaque instruction
// that touches nothing else, whose flag the branch takes as it is. The slow
// path's exchange is the real synchronisation, and ThreadSanitizer still sees
// that.
[[gnu::always_inline]] inline bool raised()
{
#if defined(__x86_64__)
    bool any;
    asm volatile("cmpq $0, %1" : "=@ccne"(any) : "m"(flags));
    return any;
#else
    return (word.load(std::memory_order_relaxed) | static_cast<std::uint32_t>(queued_handlers)) != 0;
#endif
}

// Serves the machine and starts at most one handler. Never inlined, so every
// step's check stays two loads, a test and a branch not taken.
[[gnu::noinline]] void serve();

}  // namespace attention

// Runs before every step of the program. With nothing pressed or queued it costs
// one compare and a branch not taken; otherwise it serves the machine and
// starts at most one handler.
[[gnu::always_inline]] inline void check_events()
{
    if (attention::raised()) [[unlikely]]
        attention::serve();
}

}  // namespace vantoli
