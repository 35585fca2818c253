#include "platform/headless/temporary_file.h"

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
        m_folder = fs::temp_directory_path() /
            ("vantoli_temporary_file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        m_target = m_folder / "target";
        std::ofstream(m_target) << "earlier";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_folder))
            found.insert(entry.path().filename().string());
        return found;
    }

    static std::string read(const fs::path& path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_folder;
    fs::path m_target;
};

// Kept, it replaces the target whole, with the permissions of an ordinary new
// file rather than the private ones of a temporary.
TEST_F(TemporaryFileTest, KeptItReplacesTheTarget)
{
    const mode_t mask = ::umask(022);
    {
        TemporaryFile file(m_target);
        std::string error;
        ASSERT_TRUE(file.open(error)) << error;
        std::fputs("new", file.stream());
        EXPECT_EQ(read(m_target), "earlier");
        ASSERT_TRUE(file.keep(error)) << error;
    }
    ::umask(mask);
    EXPECT_EQ(read(m_target), "new");
    EXPECT_EQ(names(), std::set<std::string>{"target"});
    struct stat status {};
    ASSERT_EQ(::stat(m_target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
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
