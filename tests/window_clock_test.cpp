// The window's clock: local time of day in hundredths of a second.

#include "platform/window/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace vantoli::window {
namespace {

// Time zones given by their rule alone, so no zone database is needed. In
// POSIX rules the offset is west of Greenwich: "X-5:30" is 5 h 30 ahead.
TEST(WindowClock, ReadsLocalTimeOfDay)
{
    struct Zone {
        const char* rule;
        long east_seconds;
    };
    const Zone zones[] = {
        {"UTC0", 0}, {"XYZ-5:30", 5 * 3600 + 1800}, {"ABC10", -10 * 3600}, {"NPT-5:45", 5 * 3600 + 2700}};
    const char* saved = std::getenv("TZ");
    const std::string saved_zone = saved != nullptr ? saved : "";
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.rule);
        ::setenv("TZ", zone.rule, 1);
        ::tzset();
        // The clock the window reads: time() may run on a coarser clock that
        // is still in the previous second.
        const auto now = [] {
            timespec reading{};
            ::clock_gettime(CLOCK_REALTIME, &reading);
            return reading.tv_sec;
        };
        const std::time_t before = now();
        const std::int32_t hundredths = local_hundredths_since_midnight();
        const std::time_t after = now();
        ASSERT_GE(hundredths, 0);
        ASSERT_LT(hundredths, 86400 * 100);
        const auto seconds_of_day = [&zone](std::time_t t) {
            return ((t + zone.east_seconds) % 86400 + 86400) % 86400;
        };
        const long second = hundredths / 100;
        EXPECT_TRUE(second == seconds_of_day(before) || second == seconds_of_day(after))
            << "got second " << second << ", wanted " << seconds_of_day(before);
    }
    if (saved != nullptr)
        ::setenv("TZ", saved_zone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Successive readings move forward in hundredths, not in whole seconds.
TEST(WindowClock, CountsHundredths)
{
    std::int32_t first = local_hundredths_since_midnight();
    std::int32_t last = first;
    // Within a second of steady reading, some two readings differ by less than a
    // second yet are not equal.
    const std::time_t start = std::time(nullptr);
    bool fine_step = false;
    while (!fine_step && std::time(nullptr) - start < 3) {
        const std::int32_t now = local_hundredths_since_midnight();
        if (now != last && now - last < 100 && now > last)
            fine_step = (now % 100) != 0 || (last % 100) != 0;
        last = now;
    }
    EXPECT_TRUE(fine_step) << "first reading " << first << ", last " << last;
}

}  // namespace
}  // namespace vantoli::window
