#pragma once

#include <cstdint>

namespace vantoli {

// What the services ask of the machine they run on. A back end implements it and
// hands it to attach_machine(); nothing here is called per pixel or per step.
class Machine {
public:
    virtual ~Machine() = default;

    // The services have just started afresh on this machine; the program's first
    // step comes next.
    virtual void start() {}

    // The local time of day in hundredths of a second since midnight.
    virtual std::int32_t hundredths_since_midnight() = 0;

    // wait_key found no key waiting. Return once a key, a trap press or a request
    // of the machine's own may have arrived (spurious returns are fine), or end
    // the run by throwing.
    virtual void wait_for_input() = 0;

    // check_events found attention bits of the machine's own (kMachineAttention)
    // or a line alarm (kLineAlarm) raised. Runs on the program's thread between
    // two steps, so the screen is whole.
    virtual void attend(std::uint32_t bits) = 0;
};

}  // namespace vantoli
