// vantoli-render ended every way a shell, a limit or a user ends it: by any
// signal it handles, at any moment, by a CPU-time limit, under a mask that
// makes files read-only, with a name or a folder it cannot have, or with a
// video module that is cut short. It leaves no file half-made, no temporary
// file, and says what went wrong in one line.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#ifndef VANTOLI_RENDER
#error "VANTOLI_RENDER must name the vantoli-render executable"
#endif

namespace {

namespace fs = std::filesystem;
using test::Finished;
using test::Launch;

// Whether a frame folder holds only whole frames: frame-NNNNNN.png, none hidden.
bool only_frames(const fs::path& folder)
{
    return std::ranges::all_of(test::everything_below(folder), [](const std::string& name) {
        return name.size() == 16 && name.starts_with("frame-") && name.ends_with(".png");
    });
}

// Waits for a started program as finish_program does, but ends it with
// SIGKILL and fails if it is still running after `seconds`.
Finished finish_within(const test::Started& started, int seconds)
{
    for (int waited = 0; waited < seconds * 100; ++waited) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(started.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid != 0)
            return test::finish_program(started);
        ::usleep(10'000);
    }
    ADD_FAILURE() << "still running after " << seconds << " s";
    ::kill(started.pid, SIGKILL);
    return test::finish_program(started);
}

// A long video: thousands of frames, which none of these runs lives to finish.
const std::vector<std::string> kLongVideo = {"--keys", "a", "--seconds", "3000", "--max-frames", "1000000"};

class RenderEndings : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.empty()); }

    Launch in_folder(const fs::path& folder) const
    {
        Launch launch;
        launch.folder = folder;
        return launch;
    }

    // The renderer and its module copied where any user may run them.
    fs::path own_copy()
    {
        const fs::path bin = m_folder / "bin";
        fs::create_directories(bin);
        const fs::path built = fs::path(VANTOLI_RENDER).parent_path();
        fs::copy_file(VANTOLI_RENDER, bin / "vantoli-render");
        fs::copy_file(built / "vantoli-video.so", bin / "vantoli-video.so");
        ::chmod(m_folder.c_str(), 0755);
        return bin / "vantoli-render";
    }

    test::ScratchFolder m_scratch{"vantoli-endings"};
    const fs::path& m_folder = m_scratch.path();
};

// A signal at any moment of a video with frames, from the renderer's start to
// its frames, as 300 kill commands land: the run ends as the signal ends a
// program, with whole frames and no video, and no temporary file anywhere.
// A few runs go side by side, each in a folder of its own.
TEST_F(RenderEndings, SignalsAtAnyMomentLeaveNothingHalfMade)
{
    constexpr int kRuns = 300;
    constexpr int kSideBySide = 10;
    for (int first = 0; first < kRuns; first += kSideBySide) {
        std::vector<std::pair<fs::path, test::Started>> runs;
        for (int run = first; run < first + kSideBySide; ++run) {
            const fs::path folder = m_folder / std::to_string(run);
            fs::create_directory(folder);
            std::vector<std::string> arguments = kLongVideo;
            arguments.insert(arguments.end(), {"--video", "clip.mp4", "--frames", "frames"});
            runs.emplace_back(folder, test::start_program(VANTOLI_RENDER, arguments, in_folder(folder)));
        }
        // From at once to well into the frames, spread over the runs' first
        // 200 ms: most land among the frames, each a temporary file of its own.
        std::vector<std::pair<int, pid_t>> moments;
        for (int run = first; run < first + kSideBySide; ++run)
            moments.emplace_back(run * 7919 % 200, runs[static_cast<std::size_t>(run - first)].second.pid);
        std::sort(moments.begin(), moments.end());
        int now = 0;
        for (const auto& [moment, pid] : moments) {
            ::usleep(static_cast<useconds_t>(moment - now) * 1000);
            now = moment;
            ::kill(pid, SIGTERM);
        }
        for (auto& [folder, started] : runs) {
            SCOPED_TRACE(folder.filename().string());
            const Finished finished = test::finish_program(started);
            EXPECT_EQ(finished.signal, SIGTERM) << "status " << finished.status << ": " << finished.err;
            std::set<std::string> left = test::everything_below(folder);
            if (fs::exists(folder / "frames")) {
                EXPECT_TRUE(only_frames(folder / "frames")) << folder;
                std::erase_if(left, [](const std::string& name) { return name.starts_with("frames"); });
            }
            EXPECT_TRUE(left.empty()) << *left.begin();
            fs::remove_all(folder);
        }
    }
}

// The video's encoder runs threads of its own; each of them holds the ending
// signals off, so that only the main thread takes one, and never while it
// creates a file the handler does not know of yet.
TEST_F(RenderEndings, OnlyTheMainThreadTakesTheSignals)
{
    if (!fs::exists("/proc/self/task"))
        GTEST_SKIP() << "no /proc to read the threads' signal masks from";
    std::vector<std::string> arguments = kLongVideo;
    arguments.insert(arguments.end(), {"--video", "clip.mp4", "--frames", "frames"});
    const test::Started started = test::start_program(VANTOLI_RENDER, arguments, in_folder(m_folder));
    const fs::path tasks = "/proc/" + std::to_string(started.pid) + "/task";
    // Until the encoder has started its threads and the frames come.
    for (int wait = 0; wait < 1000 && !(fs::exists(m_folder / "frames") && !fs::is_empty(m_folder / "frames")); ++wait)
        ::usleep(5'000);
    std::size_t threads = 0;
    std::error_code gone;
    for (const auto& task : fs::directory_iterator(tasks, gone)) {
        if (task.path().filename() == std::to_string(started.pid))
            continue;
        const std::string status = test::read_file(task.path() / "status");
        const std::size_t at = status.find("SigBlk:");
        if (at == std::string::npos)
            continue;  // the thread has ended meanwhile
        ++threads;
        const unsigned long long blocked = std::stoull(status.substr(at + 7), nullptr, 16);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGUSR1, SIGALRM, SIGPIPE})
            EXPECT_NE(blocked & (1ull << (signal - 1)), 0u)
                << "thread " << task.path().filename() << ", " << strsignal(signal);
    }
    EXPECT_GT(threads, 0u) << "the encoder started no threads";
    ::kill(started.pid, SIGTERM);
    const Finished finished = test::finish_program(started);
    EXPECT_EQ(finished.signal, SIGTERM);
}

// Each signal that ends the renderer in the middle of a video takes the video
// away whole: a terminal's, a kill's, a CPU limit's, a timer's, a user's and
// a reader's gone.
TEST_F(RenderEndings, EveryEndingSignalTakesTheVideoAway)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGUSR1, SIGALRM, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        std::vector<std::string> arguments = kLongVideo;
        arguments.insert(arguments.end(), {"--video", "clip.mkv"});
        const Finished finished = test::signal_while_writing(VANTOLI_RENDER, arguments, in_folder(m_folder), signal);
        EXPECT_EQ(finished.signal, signal) << "status " << finished.status << ": " << finished.err;
        EXPECT_TRUE(test::everything_below(m_folder).empty()) << *test::everything_below(m_folder).begin();
    }
}

// A CPU-time limit as `ulimit -t` sets it, soft and hard alike, would end the
// renderer with SIGKILL, which it cannot catch: it takes the limit's SIGXCPU
// a second earlier and leaves nothing of the video behind.
TEST_F(RenderEndings, CpuLimitLeavesNoVideo)
{
    Launch launch = in_folder(m_folder);
    launch.cpu_seconds_limit = 2;
    std::vector<std::string> arguments = kLongVideo;
    arguments.insert(arguments.end(), {"--video", "clip.mp4"});
    const Finished finished = test::run_program(VANTOLI_RENDER, arguments, launch);
    EXPECT_EQ(finished.signal, SIGXCPU) << "status " << finished.status << ": " << finished.err;
    EXPECT_TRUE(test::everything_below(m_folder).empty()) << *test::everything_below(m_folder).begin();
}

// Run as an ordinary user: under a mask that makes every new file read-only,
// a video and a picture are written with that mode, and then written again
// over themselves, read-only as they are; as --out does it, --video does it.
TEST_F(RenderEndings, ReadOnlyMasksAndFilesAreWrittenOver)
{
    Launch launch = in_folder(m_folder / "work");
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr)
            GTEST_SKIP() << "no user nobody to run as";
        launch.user = std::pair{nobody->pw_uid, nobody->pw_gid};
    }
    const fs::path render = own_copy();
    fs::create_directory(m_folder / "work");
    ::chmod((m_folder / "work").c_str(), 0777);
    launch.mask = 0222;
    for (const char* round : {"new", "over the old ones"}) {
        SCOPED_TRACE(round);
        const Finished finished = test::run_program(
            render, {"--keys", "a", "--globes", "1", "--video", "clip.mp4", "--out", "last.png"}, launch);
        EXPECT_EQ(finished.status, 0) << finished.err;
        EXPECT_EQ(test::everything_below(m_folder / "work"), (std::set<std::string>{"clip.mp4", "last.png"}));
        for (const char* name : {"clip.mp4", "last.png"}) {
            struct stat status {};
            ASSERT_EQ(::stat((m_folder / "work" / name).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0444u) << name;
            EXPECT_GT(status.st_size, 1000) << name;
        }
    }
}

// What a file at the end of the run needs is checked before the run: a name
// longer than the folder takes, a folder that is missing or not writable, or
// a file in a sticky folder that belongs to someone else. The refusal is one
// line and status 1, before the first frame is made.
TEST_F(RenderEndings, WhatTheFilesNeedIsCheckedFirst)
{
    const std::string long_name(300, 'n');
    fs::create_directory(m_folder / "work");
    struct Case {
        const char* what;
        std::vector<std::string> output;
        const char* said;
    };
    std::vector<Case> cases = {
        {"a 300-character video name", {"--video", long_name + ".mp4"}, "File name too long"},
        {"a 300-character picture name", {"--video", "clip.mkv", "--out", long_name + ".png"}, "File name too long"},
        {"a 300-character raw name", {"--video", "clip.webm", "--raw", long_name}, "File name too long"},
        {"a picture in a missing folder", {"--video", "clip.mkv", "--out", "missing/last.png"}, "No such file"},
    };
    // The sticky folder's rule binds an ordinary user only.
    Launch launch = in_folder(m_folder / "work");
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0 && nobody != nullptr) {
        launch.user = std::pair{nobody->pw_uid, nobody->pw_gid};
        fs::create_directory(m_folder / "work" / "sticky");
        ::chmod((m_folder / "work" / "sticky").c_str(), 01777);
        std::ofstream(m_folder / "work" / "sticky" / "theirs.mp4") << "someone else's video";
        ::chmod((m_folder / "work").c_str(), 0777);
        cases.push_back(
            {"someone else's file in a sticky folder", {"--video", "sticky/theirs.mp4"}, "Operation not permitted"});
        cases.push_back(
            {"a folder the user may not write", {"--video", "clip.mkv", "--raw", "../last.raw"}, "Permission denied"});
    }
    const fs::path render = own_copy();
    const std::set<std::string> before = test::everything_below(m_folder / "work");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<std::string> arguments = kLongVideo;
        arguments.insert(arguments.end(), {"--frames", "frames"});
        arguments.insert(arguments.end(), test.output.begin(), test.output.end());
        // Refused after the work, the run would take minutes.
        const Finished finished = finish_within(test::start_program(render, arguments, launch), 30);
        EXPECT_EQ(finished.status, 1) << finished.err;
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
        EXPECT_NE(finished.err.find(test.said), std::string::npos) << finished.err;
        EXPECT_EQ(test::everything_below(m_folder / "work"), before);
    }
    if (fs::exists(m_folder / "work" / "sticky" / "theirs.mp4")) {
        EXPECT_EQ(test::read_file(m_folder / "work" / "sticky" / "theirs.mp4"), "someone else's video");
    }
}

// A video module cut short, or a file that is no module for this machine, is
// one line and status 1 naming the module, never a crash, and nothing is left.
TEST_F(RenderEndings, ABrokenModuleIsOneLine)
{
    const fs::path render = own_copy();
    const fs::path module = render.parent_path() / "vantoli-video.so";
    const std::string whole = test::read_file(module);
    ASSERT_GT(whole.size(), 10'000u);
    std::string foreign = whole;
    foreign[18] = static_cast<char>(foreign[18] ^ 0x5A);  // e_machine: another processor's
    struct Case {
        const char* what;
        std::string bytes;
        const char* said;
    };
    const Case cases[] = {
        {"cut in half", whole.substr(0, whole.size() / 2), "cut short"},
        {"cut after its headers", whole.substr(0, 4096), "cut short"},
        {"cut before its last byte", whole.substr(0, whole.size() - 1), "cut short"},
        {"for another processor", foreign, "not a shared object for this machine"},
        {"a text file", "not a module\n", "not a shared object"},
        {"empty", "", "not a shared object"},
    };
    fs::create_directory(m_folder / "work");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::ofstream(module, std::ios::binary | std::ios::trunc) << test.bytes;
        const Finished finished = test::run_program(render, {"--keys", "a", "--globes", "1", "--video", "clip.mp4"},
                                                    in_folder(m_folder / "work"));
        EXPECT_EQ(finished.signal, 0);
        EXPECT_EQ(finished.status, 1);
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
        EXPECT_NE(finished.err.find("vantoli-video.so"), std::string::npos) << finished.err;
        EXPECT_NE(finished.err.find(test.said), std::string::npos) << finished.err;
        EXPECT_TRUE(test::everything_below(m_folder / "work").empty());
    }
}

}  // namespace
