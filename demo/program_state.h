#pragma once

// The program's variables and its one named constant.

#include "services/keyboard_events.h"

#include <compare>
#include <type_traits>

namespace vantoli::demo {

// A program variable: stored in single precision, read as double, so every
// expression is evaluated in double and rounded once, when it is assigned.
//
// Assigning and comparing are steps of the program, so both run check_events()
// first: a key handler may run inside `=` or `==`. That is what makes the event
// check structural, so no step can forget it. (A handler reads no variable but
// `phase`, so one running before the store cannot change what is stored.)
class Single {
public:
    constexpr Single() = default;
    Single(const Single&) = delete;

    Single& operator=(double value)
    {
        check_events();
        m_value = static_cast<float>(value);
        return *this;
    }
    Single& operator=(const Single& other) { return *this = static_cast<double>(other); }

    constexpr operator double() const { return m_value; }
    constexpr float stored() const { return m_value; }

    template <typename Number>
    requires std::is_arithmetic_v<Number>
    friend bool operator==(const Single& variable, Number value)
    {
        check_events();
        return static_cast<double>(variable.m_value) == static_cast<double>(value);
    }
    template <typename Number>
    requires std::is_arithmetic_v<Number>
    friend std::partial_ordering operator<=>(const Single& variable, Number value)
    {
        check_events();
        return static_cast<double>(variable.m_value) <=> static_cast<double>(value);
    }

    // Program start: every variable holds 0. Not a step.
    constexpr void clear() { m_value = 0; }

private:
    float m_value = 0;
};

// Degrees to radians, slightly less than pi / 180, as the program has always used it.
inline constexpr float DEGREE_FACTOR = 0.0174532f;

inline Single disc_count;  // how many times prepare_disc has run
inline Single phase;       // 1 while the title screen is up, 2 from its key on
inline Single radius;      // the current globe
inline Single center_x;
inline Single center_y;
inline Single area_width;   // 598, not the screen's 640
inline Single area_height;  // 460, not the screen's 480
inline Single star_x;
inline Single star_y;
inline Single color_index;  // colour of the globe being drawn
inline Single pass;         // which family of circles draw_globe is drawing
inline Single inclination;
inline Single inclination_rad;
inline Single angle;
inline Single angle_rad;
inline Single px;
inline Single py;

// Sets every variable to 0, as at program start.
void clear_program_state();

}  // namespace vantoli::demo
