#include "services/internal.h"
#include "services/keyboard_events.h"

namespace vantoli {

float seconds_since_midnight()
{
    check_events();
    // N / 100 in double lies far closer to N / 100 than to any midpoint between
    // two singles, so rounding it to single gives the correctly rounded value.
    return static_cast<float>(internal::attached_machine().hundredths_since_midnight() / 100.0);
}

}  // namespace vantoli
