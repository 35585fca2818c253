// The globe loop allocates nothing: this test program replaces the global
// operator new and delete with counting ones and runs many globes after the
// first, with and without a pause among them.

#include "demo_support.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Requests for memory go through two helpers that add to a count while a flag is up, and every
// form of delete hands its block to std::free, which takes memory from either helper. One test
// raises the flag around a known allocation to show that the count moves. The other raises and
// lowers it from the frame callback of whole runs and expects a count of zero. The count is reset
// before the flag goes up, so earlier allocations do not show.
std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};

// Returns null on failure; the caller decides whether to throw.
void* allocate(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would take for failure, so an empty request
    // gets one byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment: 100 bytes at alignment 64 become (100
    // + 63) / 64 * 64 = 128.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

}  // namespace

void* operator new(std::size_t size)
{
    if (void* memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* memory = allocate_aligned(size, alignment))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

namespace vantoli::demo_tests {
namespace {

TEST(GlobeLoopAllocation, CounterSeesAnAllocation)
{
    allocations = 0;
    counting = true;
    auto* probe = new std::vector<int>(100);
    counting = false;
    delete probe;
    // One allocation is the vector object, the other its buffer of 100 ints.
    EXPECT_EQ(allocations.load(), 2u);
}

// Counting starts once the first globe is complete and stops after globe 60.
TEST(GlobeLoopAllocation, ManyGlobesAllocateNothing)
{
    struct Case {
        const char* name;
        std::vector<ScriptItem> keys;
    };
    const Case cases[] = {
        {"plain", {typed(letter('a'))}},
        {"with a pause", {typed(letter('a')), after_line(kF2, 5, 100), typed(letter('x'))}},
        {"with a pause in a pause",
         {typed(letter('a')), after_line(kF2, 7, 3), typed(kF2), typed(letter('x')), typed(letter('y'))}},
    };
    for (const Case& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        RunSettings settings;
        settings.hundredths_since_midnight = 4567890;
        settings.keys = test_case.keys;
        // One more than the globe that stops the count, so the end of the run falls outside the
        // counted stretch.
        settings.globe_limit = 61;
        settings.frame_every = 1;
        settings.on_frame = [](std::uint64_t globes) {
            if (globes == 1) {
                allocations = 0;
                counting = true;
            } else if (globes == 60) {
                counting = false;
            }
        };
        const DemoRun run = run_demo(std::move(settings));
        // Lowers the flag even when a run stops before globe 60.
        counting = false;
        // A run stuck in its pause could also show a count of zero; this outcome proves it went on
        // to the limit.
        EXPECT_EQ(run.result.outcome, Outcome::Globes);
        EXPECT_EQ(allocations.load(), 0u);
    }
}

}  // namespace
}  // namespace vantoli::demo_tests
