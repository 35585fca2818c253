#pragma once

// Scripted key presses for the headless machine, and the script language of
// vantoli-render's --keys.

#include "demo/program.h"
#include "services/key.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantoli::headless {

using demo::kLinesPerGlobe;

struct ScriptItem {
    enum class When : std::uint8_t {
        Typed,        // the next time the program waits for a key and finds none
        AfterLine,    // at the step boundary right after line_to number `moment`
        BeforeCheck,  // just before check_events number `moment` (counted from 1)
    };
    Key key;
    When when = When::Typed;
    std::uint64_t moment = 0;

    friend bool operator==(const ScriptItem&, const ScriptItem&) = default;
};

// The key a name stands for: F1...F10, Enter, Esc, Space, Up, Down, Left, Right,
// or one printable ASCII character other than ',' and '@'.
std::optional<Key> key_from_name(std::string_view name);

// A whole number in plain decimal digits, with no sign or space, that fits in
// 64 bits: the counts of the key script and of the renderer's options.
std::optional<std::uint64_t> parse_count(std::string_view text);

// Parses comma-separated items KEY, KEY@gN (right after globe N is complete)
// and KEY@gN.M (right after the M-th line of globe N, M from 1 to 496). Timed
// items must come in time order. On failure returns nothing and says why.
std::optional<std::vector<ScriptItem>> parse_key_script(std::string_view script, std::string& error);

}  // namespace vantoli::headless
