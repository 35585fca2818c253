// SIGINT, SIGTERM and SIGHUP are blocked in every thread and taken by the
// watcher's thread, which calls its function instead of letting them end the
// process; its last resort ends a process that a signal could not close.

#include "platform/window/signal_watcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace vantoli::window {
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
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        EXPECT_TRUE(blocked(signal)) << signal;
    restore_signal_mask(before);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        EXPECT_FALSE(blocked(signal)) << signal;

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
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        ++expected;
        std::unique_lock lock(calls->mutex);
        EXPECT_TRUE(calls->called.wait_for(lock, std::chrono::seconds(30), [&] { return calls->count == expected; }));
    }
}

// A signal the process sends itself, in a process of its own: the death
// tests run in a fresh copy of this program (the "threadsafe" style), since
// they start threads.
void send_self(int signal)
{
    block_closing_signals();
    ::kill(::getpid(), signal);
}

TEST(SignalWatcher, LastResortEndsAProcessStuckInItsClose)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The close itself never returns, as when the X server stops answering.
        EXPECT_EXIT(
            {
                ::alarm(10);  // a failure, not a hang, when nothing ends it
                block_closing_signals();
                start_signal_watcher(
                    [] {
                        for (;;)
                            ::pause();
                    },
                    std::chrono::milliseconds(100));
                send_self(signal);
                for (;;)
                    ::pause();
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(SignalWatcher, WithoutALastResortTheProcessGoesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 7: the function was called and the signal ended nothing; 8: never called.
    EXPECT_EXIT(
        {
            static std::atomic<bool> called{false};
            block_closing_signals();
            start_signal_watcher([] { called = true; });
            send_self(SIGHUP);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            std::_Exit(called ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace vantoli::window
