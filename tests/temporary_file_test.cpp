#include "platform/picture/temporary_file.h"

#include "tests/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vantoli::headless::TemporaryFile;

class TemporaryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.empty());
        m_target = m_folder / "target";
        std::ofstream(m_target) << "earlier";
    }

    std::set<std::string> names() const { return test::names_in(m_folder); }
    static std::string read(const fs::path& path) { return test::read_file(path); }

    test::ScratchFolder m_scratch{"vantoli-temporary-file"};
    const fs::path& m_folder = m_scratch.path();
    fs::path m_target;
};

// Kept, it replaces the target whole. A new file gets the permissions of an
// ordinary new file rather than the private ones of a temporary; a replaced
// one keeps its own, narrower or wider than the mask would give.
TEST_F(TemporaryFileTest, KeptItReplacesTheTargetAndKeepsItsPermissions)
{
    struct Case {
        const char* what;
        bool existing;
        mode_t before;  // of the existing target
        mode_t mask;
        mode_t after;
    };
    const Case cases[] = {
        {"a new file", false, 0, 022, 0644},
        {"a new file under a private mask", false, 0, 077, 0600},
        {"a private file", true, 0600, 022, 0600},
        {"a file for the group", true, 0640, 077, 0640},
        {"a file anyone may change", true, 0666, 022, 0666},
        {"a file nobody may write", true, 0444, 022, 0444},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        fs::remove(m_target);
        if (test.existing) {
            std::ofstream(m_target) << "earlier";
            ASSERT_EQ(::chmod(m_target.c_str(), test.before), 0);
        }
        const mode_t mask = ::umask(test.mask);
        {
            TemporaryFile file(m_target);
            std::string error;
            ASSERT_TRUE(file.open(error)) << error;
            std::fputs("new", file.stream());
            if (test.existing) {
                EXPECT_EQ(read(m_target), "earlier");
            }
            ASSERT_TRUE(file.keep(error)) << error;
        }
        ::umask(mask);
        EXPECT_EQ(read(m_target), "new");
        EXPECT_EQ(names(), std::set<std::string>{"target"});
        struct stat status {};
        ASSERT_EQ(::stat(m_target.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, test.after);
    }
}

// The target is replaced whole, never written in place: a hard link to the
// old file keeps the old contents.
TEST_F(TemporaryFileTest, AHardLinkKeepsTheOldFile)
{
    const fs::path link = m_folder / "link";
    fs::create_hard_link(m_target, link);
    TemporaryFile file(m_target);
    std::string error;
    ASSERT_TRUE(file.open(error)) << error;
    std::fputs("new", file.stream());
    ASSERT_TRUE(file.keep(error)) << error;
    EXPECT_EQ(read(m_target), "new");
    EXPECT_EQ(read(link), "earlier");
}

// While it is written it has a short hidden name of its own beside the
// target, whatever the target's length, so a name of 255 bytes is written too.
TEST_F(TemporaryFileTest, ItsNameIsShortAndHidden)
{
    const fs::path longest = m_folder / std::string(255, 'x');
    TemporaryFile file(longest);
    std::string error;
    ASSERT_TRUE(file.open(error)) << error;
    std::set<std::string> temporary = names();
    temporary.erase("target");
    ASSERT_EQ(temporary.size(), 1u);
    EXPECT_TRUE(temporary.begin()->starts_with(".vt-")) << *temporary.begin();
    EXPECT_LE(temporary.begin()->size(), 10u) << *temporary.begin();
    ASSERT_TRUE(file.keep(error)) << error;
    EXPECT_EQ(names(), (std::set<std::string>{"target", longest.filename().string()}));
}

// Abandoned, or when it cannot be put in place, it leaves the target as it was
// and nothing of its own behind.
TEST_F(TemporaryFileTest, OtherwiseItLeavesNothingBehind)
{
    {
        TemporaryFile file(m_target);
        std::string error;
        ASSERT_TRUE(file.open(error)) << error;
        std::fputs("abandoned", file.stream());
        EXPECT_EQ(names().size(), 2u);
    }
    EXPECT_EQ(read(m_target), "earlier");
    EXPECT_EQ(names(), std::set<std::string>{"target"});

    const fs::path folder_target = m_folder / "a-folder";
    fs::create_directories(folder_target / "inside");
    {
        TemporaryFile file(folder_target);
        std::string error;
        ASSERT_TRUE(file.open(error)) << error;
        EXPECT_FALSE(file.keep(error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(names(), (std::set<std::string>{"a-folder", "target"}));

    TemporaryFile nowhere(m_folder / "missing" / "target");
    std::string error;
    EXPECT_FALSE(nowhere.open(error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
