#pragma once

// The browser's keydown events as the keyboard's keys: one character, or code 0
// and the PC scan code of a key without one. Pure, so it is tested natively.

#include "services/key.h"

#include <optional>
#include <string_view>

namespace vantoli::web {

// What a keydown event tells: its KeyboardEvent.key (the character or key name
// with Shift and the layout applied), its KeyboardEvent.code (the physical key)
// and the modifiers held. AltGr counts as no modifier; meta is Cmd or the
// Windows key.
struct BrowserKey {
    std::string_view key;
    std::string_view code;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// Whether the event is one of the browser's own keys, which keep their meaning
// on the page and are neither given to the demo nor kept from the browser: F3
// to F12, Tab, and every key pressed with Ctrl, Alt or Meta except F1 and F2,
// which are always the demo's.
bool is_browser_key(const BrowserKey& event);

// The key the demo reads for the event, or nothing for an event it does not take
// (one of the browser's own keys, a lone modifier, a character outside ASCII,
// ...), which the page then leaves to the browser.
std::optional<Key> translate_browser_key(const BrowserKey& event);

}  // namespace vantoli::web
