// vantoli-workload: the whole globe workload through the real program, beside
// its peers and its floor, in alternating rounds; or a long soak.
//
//   vantoli-workload [--globes N] [--rounds R]
//   vantoli-workload --soak N
//   vantoli-workload --paced N --seconds S

#include "bench/paced_workload.h"
#include "bench/workload.h"
#include "platform/command_line.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Measures the globe program in one of three ways that parse() picks out: a soak that watches
// memory, a paced run on a real clock, or, by default, a comparison in which the contenders take
// turns and their medians are printed. The replaced operator new adds each call to the counter
// here, and allocation_count() lets the measuring code read it. The soak and the comparison also
// judge: they end with status 1 when the program allocated during its globes, when memory grew, or
// when its picture differs from the floor's. The paced run only reports.
std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Every allocation of this program is counted, so the timed globes can show none.
void* operator new(std::size_t size)
{
    // Relaxed order is enough because only the total matters and no other data is published
    // through it. The count goes up before malloc, so a failed request is counted too.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for size 0, while operator new must return a real pointer, so an
    // empty request takes one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Has to be replaced along with operator new, since memory from malloc must go back through free.
// Releases are not counted.
void operator delete(void* memory) noexcept
{
    std::free(memory);
}

// The compiler may call this form where it knows the size; free has no use for it.
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace vantoli::bench {

// A running total since the program started, so a caller takes the difference of two readings.
std::uint64_t allocation_count()
{
    return allocations.load(std::memory_order_relaxed);
}

namespace {

// Zero in soak or paced means that the mode was not asked for, and main() tests exactly that;
// --soak 0 therefore leads on to the other modes.
struct Options {
    std::uint64_t globes = 20000;
    std::uint64_t rounds = 5;
    std::uint64_t soak = 0;
    std::string only;  // comma-separated keys; empty: every contender
    double paced = 0;  // globes a second; 0: no paced run
    double paced_seconds = 30;
};

void usage(std::FILE* to)
{
    std::fprintf(
        to,
        "usage: vantoli-workload [--globes N] [--rounds R] [--only KEYS]\n"
        "       vantoli-workload --soak N\n"
        "       vantoli-workload --paced N [--seconds S]\n"
        "Draws N globes after the first (default 20000) with vantoli's headless program and with each\n"
        "peer and the floor, R rounds alternating (default 5), and prints the medians. --soak draws N\n"
        "globes with the program alone and prints its resident memory at the start and the end.\n"
        "--only takes a comma-separated list of vantoli, floor, opencv-filled, opencv-flood, sdl-gfx, textbook.\n"
        "--paced runs the program at N globes a second on a real clock for S seconds (default 30) after\n"
        "its first globe and prints the globes a second achieved and the CPU it took.\n");
}

// parse() looks the values up by these same spellings, so a new option needs an entry here and a
// place in one of its branches.
constexpr command_line::Option kOptions[] = {
    {.name = "--globes", .takes_value = true}, {.name = "--rounds", .takes_value = true},
    {.name = "--only", .takes_value = true},   {.name = "--soak", .takes_value = true},
    {.name = "--paced", .takes_value = true},  {.name = "--seconds", .takes_value = true},
    {.name = "--help", .ends_reading = true},
};

constexpr std::uint64_t kAnyCount = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMostRounds = 1000;

// Reads the command line into `options`; on a bad one returns the error.
std::optional<std::string> parse(int argc, char** argv, Options& options)
{
    std::string error;
    const auto given = command_line::read(kOptions, argc, argv, error);
    if (!given)
        return error;
    if (given->ended_by() == "--help") {
        usage(stdout);
        // Leaves from inside parse(), so its return value has to tell only a good command line
        // from a bad one.
        std::exit(0);
    }
    // Commas go around the whole list so that each key can be searched for with its own:
    // floor,textbook becomes ,floor,textbook, and a mere part of a key, such as text, finds
    // nothing.
    if (const auto only = given->value("--only"))
        options.only.append(",").append(*only).append(",");
    for (const auto& [name, slot] : {std::pair{"--paced", &options.paced}, {"--seconds", &options.paced_seconds}})
        if (const auto text = given->value(name)) {
            const auto value = command_line::parse_decimal(*text);
            // Written as not above 0 rather than at most 0 so that a NaN, which fails every
            // comparison, is refused along with zero and negative numbers. The last test refuses
            // infinity.
            if (!value || !(*value > 0) || *value == HUGE_VAL)
                return command_line::bad_value(name, *text, "a number above 0");
            *slot = *value;
        }
    for (const auto& [name, slot, most] : {std::tuple{"--globes", &options.globes, kAnyCount},
                                           {"--rounds", &options.rounds, kMostRounds},
                                           {"--soak", &options.soak, kAnyCount}})
        if (const auto text = given->value(name)) {
            const auto value = command_line::parse_count(name, *text, most, error);
            if (!value)
                return error;
            *slot = *value;
        }
    return std::nullopt;
}

// Takes a copy, so sorting leaves the caller's rounds in order. Five values give the one at index
// 2, four the mean of those at 1 and 2; the list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int paced(double speed, double seconds)
{
    const PacedRun run = run_paced(speed, seconds);
    // With 60 globes in 30 s at a speed of 2, this prints 2.000 globes/s achieved and 100.0 % of
    // asked.
    std::printf("paced at %g globes/s: %.1f globes in %.1f s: %.3f globes/s achieved (%.1f %% of asked); "
                "the pace clock charged %.2f s for them (%.2f %% of the real time); CPU %.2f %% of a core\n",
                speed, run.globes, run.seconds, run.globes / run.seconds, 100 * run.globes / run.seconds / speed,
                run.paced_seconds, 100 * run.paced_seconds / run.seconds, 100 * run.cpu_seconds / run.seconds);
    return 0;
}

int soak(std::uint64_t globes)
{
    const ProgramRun run = run_program_globes(globes, nullptr);
    std::printf("soak: %llu globes headless in %.2f s: %.0f globes/s\n", static_cast<unsigned long long>(globes),
                run.seconds, static_cast<double>(globes) / run.seconds);
    // The plus flag prints a sign either way, so memory that shrank shows as a negative change.
    std::printf("soak: resident memory %ld KiB after the first globe, %ld KiB at the end (%+ld KiB); of which "
                "anonymous %ld KiB and %ld KiB (%+ld KiB)\n",
                run.rss_start_kib, run.rss_end_kib, run.rss_end_kib - run.rss_start_kib, run.anonymous_start_kib,
                run.anonymous_end_kib, run.anonymous_end_kib - run.anonymous_start_kib);
    std::printf("soak: allocations during the globes: %llu\n", static_cast<unsigned long long>(run.allocations));
    // Allocations are counted exactly, and a leak would grow the anonymous
    // memory. That may still gain a page or two that a later globe is the first
    // to touch (the stack, or the fill's work list, reserved whole but resident
    // only where used). The binary's own pages are not counted: the first call
    // of a routine after the first globe maps the 16 pages around it at once,
    // and which routines share a page is up to the linker.
    constexpr long kFirstTouchSlackKib = 16;
    // A negative start is no usable reading and counts as a failure. Otherwise a gain of exactly
    // 16 KiB still passes and 20 KiB does not.
    const bool grew =
        run.anonymous_start_kib < 0 || run.anonymous_end_kib - run.anonymous_start_kib > kFirstTouchSlackKib;
    return grew || run.allocations != 0 ? 1 : 0;
}

// The order of the entries is both the order of turns within a round and that of the printed
// table.
struct Entry {
    std::unique_ptr<Contender> contender;  // empty for vantoli itself
    std::vector<double> seconds;
};

int compare(const Options& options)
{
    std::vector<Entry> entries;
    entries.push_back({nullptr, {}});
    entries.push_back({make_floor(), {}});
#ifdef VANTOLI_HAVE_OPENCV
    entries.push_back({make_opencv_filled(), {}});
    entries.push_back({make_opencv_flood_fill(), {}});
#else
    std::printf("skip: OpenCV peers (OpenCV core and imgproc were not found when the benchmark was built)\n");
#endif
#ifdef VANTOLI_HAVE_SDL2_GFX
    entries.push_back({make_sdl_gfx(), {}});
#else
    std::printf("skip: SDL2_gfx peer (SDL2_gfx was not found when the benchmark was built)\n");
#endif
    entries.push_back({make_textbook_fill(), {}});

    const auto wanted = [&](const char* key) {
        return options.only.empty() || options.only.find(std::string(",") + key + ",") != std::string::npos;
    };
    // Done before the first round, so that a contender left out costs no time. The vector must not
    // change once the pointers further down point into it.
    std::erase_if(entries, [&](const Entry& entry) {
        return entry.contender ? !wanted(entry.contender->key()) : !wanted("vantoli");
    });
    const int count = static_cast<int>(options.globes);
    std::vector<std::uint8_t> program_picture;
    std::uint64_t program_allocations = 0;
    // One turn each per round, rather than all rounds of one contender in a row, spreads a slow
    // spell of the machine over all of them.
    for (std::uint64_t round = 0; round < options.rounds; ++round) {
        for (Entry& entry : entries) {
            if (!entry.contender) {
                const ProgramRun run = run_program_globes(options.globes, &program_picture);
                // The worst round is kept, so a single one that allocated is enough to fail the
                // run.
                program_allocations = std::max(program_allocations, run.allocations);
                entry.seconds.push_back(run.seconds);
                continue;
            }
            // Outside the timing, because it draws the sky and the first globe; the program's own
            // seconds also begin when its first globe is complete.
            entry.contender->start();
            const auto start = std::chrono::steady_clock::now();
            entry.contender->draw_globes(count);
            // The clock is read before push_back runs, so growth of the vector stays out of the
            // measured time.
            entry.seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }

    std::printf("workload: %d globes after the first, clock 12:00:00.00; median of %llu alternating rounds\n", count,
                static_cast<unsigned long long>(options.rounds));
    // Each of the three stays null when --only left that contender out, and the lines that need it
    // are then skipped.
    const Entry* program = nullptr;
    const Entry* floor = nullptr;
    const Entry* fastest_peer = nullptr;
    for (const Entry& entry : entries) {
        if (!entry.contender)
            program = &entry;
        else if (std::strcmp(entry.contender->key(), "floor") == 0)
            floor = &entry;
        else if (fastest_peer == nullptr || median(entry.seconds) < median(fastest_peer->seconds))
            fastest_peer = &entry;
    }
    std::printf("%-36s %10s %11s %14s\n", "contender", "us/globe", "globes/s", "time/vantoli");
    for (const Entry& entry : entries) {
        const double seconds = median(entry.seconds);
        const char* name = entry.contender ? entry.contender->name() : "vantoli (headless program)";
        // For example, a median of 0.5 s for 20000 globes prints 25.00 us/globe and 40000
        // globes/s.
        std::printf("%-36s %10.2f %11.0f", name, seconds / count * 1e6, count / seconds);
        // vantoli's own row reads 1.00, and 3.00 means three times its time.
        if (program != nullptr)
            std::printf(" %14.2f", seconds / median(program->seconds));
        std::printf("\n");
    }
    if (program == nullptr)
        return 0;
    const double program_seconds = median(program->seconds);
    // The goals are printed for the reader only; missing one does not change the exit status.
    if (floor != nullptr)
        std::printf("vantoli / floor: %.2f (goal at most 1.15)\n", program_seconds / median(floor->seconds));
    if (fastest_peer != nullptr)
        std::printf("fastest peer (%s) / vantoli: %.2f (goal at least 2.3)\n", fastest_peer->contender->name(),
                    median(fastest_peer->seconds) / program_seconds);
    std::printf("allocations during vantoli's timed globes: %llu\n",
                static_cast<unsigned long long>(program_allocations));
    // Stays true when the floor did not run, so that the allocations alone decide the status.
    bool same = true;
    if (floor != nullptr) {
        // Both have drawn the same sky and the same globes by now, so the last round's screens
        // have to agree in every colour index.
        same = floor->contender->picture() == program_picture;
        std::printf("floor's final picture identical to vantoli's: %s\n", same ? "yes" : "NO");
    }
    return same && program_allocations == 0 ? 0 : 1;
}

}  // namespace

}  // namespace vantoli::bench

int main(int argc, char** argv)
{
    using namespace vantoli::bench;
    Options options;
    if (const auto error = parse(argc, argv, options)) {
        std::fprintf(stderr, "vantoli-workload: %s (see --help)\n", error->c_str());
        return 2;
    }
    // Tested first, so --soak wins when --paced is given too.
    if (options.soak != 0)
        return soak(options.soak);
    if (options.paced != 0)
        return paced(options.paced, options.paced_seconds);
    return compare(options);
}
