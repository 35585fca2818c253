// SIGINT and SIGTERM are blocked in every thread and taken by the watcher's
// thread, which calls its function instead of letting them end the process.

#include "platform/sdl/signal_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace vantoli::sdl {
namespace {

bool blocked(int signal)
{
    sigset_t mask{};
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

TEST(SignalWatcher, ClosingSignalsCallTheWatcherAndEndNothing)
{
    // Put back, as when the window cannot open: Ctrl+C ends the wait for a key.
    const sigset_t before = block_closing_signals();
    EXPECT_TRUE(blocked(SIGINT));
    EXPECT_TRUE(blocked(SIGTERM));
    restore_signal_mask(before);
    EXPECT_FALSE(blocked(SIGINT));
    EXPECT_FALSE(blocked(SIGTERM));

    block_closing_signals();
    struct Calls {
        std::mutex mutex;
        std::condition_variable called;
        int count = 0;
    };
    const auto calls = std::make_shared<Calls>();  // the watcher outlives the test
    start_signal_watcher([calls] {
        std::lock_guard lock(calls->mutex);
        ++calls->count;
        calls->called.notify_one();
    });
    int expected = 0;
    for (const int signal : {SIGTERM, SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        ++expected;
        std::unique_lock lock(calls->mutex);
        EXPECT_TRUE(calls->called.wait_for(lock, std::chrono::seconds(30), [&] { return calls->count == expected; }));
    }
}

}  // namespace
}  // namespace vantoli::sdl
