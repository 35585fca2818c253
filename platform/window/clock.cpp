/*
 * Takes the seconds and the fraction from a single clock reading, so both belong to the same
 * instant.
 */
#include "platform/window/clock.h"

#include <ctime>

namespace vantoli::window {

std::int32_t local_hundredths_since_midnight()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    tm local{};
    if (::localtime_r(&seconds, &local) == nullptr)
        return 0;
    // At 00:01:02.345 this gives 6234.
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
        static_cast<std::int32_t>(now.tv_nsec / 10'000'000);
}

}  // namespace vantoli::window
