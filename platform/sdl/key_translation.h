#pragma once

// From SDL's keyboard events to the keys the program reads: one character, or
// code 0 and the PC scan code for a key without one. Pure functions: no window,
// no SDL calls.

#include "services/key.h"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vantoli::sdl {

// The key a key press gives, or nothing (a lone modifier, a lock key, Pause).
// `modifiers` is SDL's modifier state at the press; lock bits are read for Caps
// Lock and Num Lock only. Characters follow the US layout for Shift.
std::optional<Key> translate_key_down(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers);

// Alt+Enter switches between full screen and a window and never reaches the program.
bool is_fullscreen_toggle(SDL_Scancode scancode, Uint16 modifiers);

// Typed text carries the characters a key press cannot: each non-ASCII
// character of `utf8` that code page 437 has becomes a key; ASCII characters are
// skipped, since their key presses deliver them already.
struct TypedKeys {
    std::array<Key, SDL_TEXTINPUTEVENT_TEXT_SIZE> keys{};
    std::size_t count = 0;
};
TypedKeys translate_text(std::string_view utf8);

// The code-page-437 code of a Unicode character from 128 up, or nothing.
std::optional<std::uint8_t> cp437_code(char32_t character);

}  // namespace vantoli::sdl
