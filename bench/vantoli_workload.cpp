/*
 * Runs the program itself on the headless machine and measures it from a callback made after every
 * globe. The callback takes its opening readings at globe 1 and its closing ones at globe count +
 * 1, so start-up, the title, the sky and the first globe stay out of the figures.
 */
#include "bench/workload.h"

#include "platform/headless/headless_machine.h"
#include "services/machine.h"

#include <chrono>

namespace vantoli::bench {

ProgramRun run_program_globes(std::uint64_t count, std::vector<std::uint8_t>* picture)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    Clock::time_point end;
    ProgramRun result{};
    std::uint64_t allocations_at_start = 0;

    headless::RunSettings settings;
    settings.hundredths_since_midnight = kNoonHundredths;
    settings.keys = {headless::ScriptItem{Key{'a', 0}}};
    settings.globe_limit = count + 1;
    settings.frame_every = 1;
    settings.on_frame = [&](std::uint64_t globes) {
        // The clock is read last here and first in the closing branch, which keeps the reads of
        // /proc outside the timed span.
        if (globes == 1) {
            result.rss_start_kib = resident_kib();
            result.anonymous_start_kib = resident_kib("RssAnon");
            allocations_at_start = allocation_count();
            start = Clock::now();
        } else if (globes == count + 1) {
            end = Clock::now();
            result.allocations = allocation_count() - allocations_at_start;
            result.rss_end_kib = resident_kib();
            result.anonymous_end_kib = resident_kib("RssAnon");
        }
    };
    headless::HeadlessMachine machine(std::move(settings));
    machine.run();
    result.seconds = std::chrono::duration<double>(end - start).count();
    if (picture != nullptr)
        picture->assign(screen().pixels.begin(), screen().pixels.end());
    return result;
}

}  // namespace vantoli::bench
