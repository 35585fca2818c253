#pragma once

// Sine and cosine of the program's angles. Every globe takes them at the same
// 39 single-precision radians (the angles 0, 12, ..., 360 and the inclinations
// 90, 78, ..., 6 degrees, each times DEGREE_FACTOR), so they are tabled once, at
// start-up, for every multiple of 6 degrees from 0 to 360. An argument is served
// from the table only when it is exactly the tabled one; any other goes to
// std::sin and std::cos, so the result is always theirs, bit for bit.

namespace vantoli::demo {

double sine(double radians);
double cosine(double radians);

} // namespace vantoli::demo
