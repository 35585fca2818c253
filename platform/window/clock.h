#pragma once

#include <cstdint>

namespace vantoli::window {

// The local time of day in hundredths of a second since midnight, from the
// real-time clock and the time zone.
std::int32_t local_hundredths_since_midnight();

}  // namespace vantoli::window
