#pragma once

// Key polling, the F1 and F2 key traps, the clock, the random numbers and
// end_program: the program's side. Every operation starts with check_events().

#include "services/check_events.h"
#include "services/key.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantoli {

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

using KeyHandler = void (*)();

KeyText poll_key();
// check_events, then poll_key, until a key comes; the key is consumed.
KeyText wait_key();
void enable_key_trap(TrapKey key);
void set_key_handler(TrapKey key, KeyHandler handler);
float seconds_since_midnight();
void seed_random(double value);
double next_random();  // a single-precision value in [0, 1), returned widened
[[noreturn]] void end_program();

}  // namespace vantoli
