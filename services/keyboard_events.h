#pragma once

// Key polling, the F1 and F2 key traps, check_events, the clock, the random
// numbers and end_program. Every operation starts with check_events().

#include "services/machine.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantoli {

// A key as the keyboard delivers it: one character, or (character 0) a key
// without one, known by its scan code.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;

    friend bool operator==(const Key&, const Key&) = default;
};

// What poll_key returns: empty, one character, or code 0 and a scan code.
class KeyText {
public:
    KeyText() = default;
    explicit KeyText(Key key);

    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }
    std::string_view view() const { return {m_bytes, m_size}; }
    friend bool operator==(const KeyText& a, const KeyText& b) { return a.view() == b.view(); }

private:
    char m_bytes[2] = {};
    std::uint8_t m_size = 0;
};

enum class TrapKey : std::uint8_t { F1 = 0, F2 = 1 };
using KeyHandler = void (*)();

inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF2 = 60;

// The trap a key belongs to: F1 and F2 with or without Shift, Ctrl or Alt.
// Returns -1 for every other key.
constexpr int trap_index(Key key)
{
    if (key.character != 0)
        return -1;
    switch (key.scan) {
    case kScanF1:
    case 84:
    case 94:
    case 104: return 0;
    case kScanF2:
    case 85:
    case 95:
    case 105: return 1;
    default: return -1;
    }
}

// Thrown by end_program and caught only by the program's entry point, so the
// whole stack of the program unwinds and the display is restored on the way out.
struct ProgramEnd {};

// A display operation that cannot go on stops the program with its message.
struct ProgramStop {
    const char* message;
};

// The attention word: zero while nothing needs check_events' slow path.
inline constexpr std::uint32_t kTrapPressAttention = 1u << 0;
inline constexpr std::uint32_t kLineAlarmAttention = 1u << 1;
inline constexpr std::uint32_t kMachineAttention = 0xFFu << 8;  // bits the machine raises for itself

namespace detail {
inline std::atomic<std::uint32_t> attention{0};
inline int queued_handlers = 0;  // touched only by the program's thread
// Never inlined, so every step's check stays two loads, a test and a branch not taken.
[[gnu::noinline]] void check_events_slow();
}  // namespace detail

// Runs before every step of the program. With nothing pressed or queued it costs
// two flag tests; otherwise it serves the machine and starts at most one handler.
// The attention word, read for the fast path. GCC treats every atomic load, even
// a relaxed one, as a barrier to its optimiser, so each check would force every
// program variable back to memory and in again, about a fifth of a globe's time.
// On x86-64 an aligned 32-bit load is atomic by itself: read it as one opaque
// instruction that touches nothing else. The slow path's exchange is the real
// synchronisation, and ThreadSanitizer still sees that.
[[gnu::always_inline]] inline std::uint32_t peek_attention()
{
#if defined(__x86_64__)
    std::uint32_t value;
    asm volatile("movl %1, %0" : "=r"(value) : "m"(detail::attention));
    return value;
#else
    return detail::attention.load(std::memory_order_relaxed);
#endif
}

[[gnu::always_inline]] inline void check_events()
{
    if ((peek_attention() | static_cast<std::uint32_t>(detail::queued_handlers)) != 0) [[unlikely]]
        detail::check_events_slow();
}

KeyText poll_key();
// check_events, then poll_key, until a key comes; the key is consumed.
KeyText wait_key();
void enable_key_trap(TrapKey key);
void set_key_handler(TrapKey key, KeyHandler handler);
float seconds_since_midnight();
void seed_random(double value);
double next_random();  // a single-precision value in [0, 1), returned widened
[[noreturn]] void end_program();

// The machine's side. attach_machine starts every service afresh (screen, traps,
// key buffer, generator) on `machine`, which must outlive the run.
void attach_machine(Machine& machine);
// Thread-safe: from the machine's own thread, at any moment.
void press_key(Key key);
void raise_attention(std::uint32_t machine_bits);
// True when a key, a trap press or a request is waiting: the predicate a
// machine's wait_for_input sleeps on. Thread-safe.
bool input_waiting();
// The trap whose handler the program is in, the innermost one where handlers
// nest; empty outside every handler. Thread-safe: a window reads it to show a pause.
std::optional<TrapKey> running_handler();

}  // namespace vantoli
