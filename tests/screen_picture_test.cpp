// Print Screen's picture: the folder it goes to (XDG user-dirs, ~/Pictures,
// home), its name of the moment, never replacing a file, and a failure that
// leaves nothing behind.

#include "platform/window/screen_picture.h"

#include "tests/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vantoli::window {
namespace {

namespace fs = std::filesystem;

// A home folder of its own for each test, removed afterwards.
class ScreenPicture : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vantoli-picture-XXXXXX").string();
        // mkdtemp writes the folder's final name over the six X's in place, so the buffer must be
        // writable, and m_home is taken from it only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_home = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Widens only the home folder's own mode, not that of folders inside it, so a test that
        // locks a subfolder has to unlock it itself. The error_code overloads keep a failed
        // cleanup from throwing.
        fs::permissions(m_home, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_home, ignored);
    }

    // Makes the parent folders first, so a test can name a file in .config directly. The unnamed
    // stream closes at the end of its statement, so the text is on disk when this returns.
    void write(const fs::path& file, const std::string& text)
    {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    fs::path m_home;
};

TEST_F(ScreenPicture, FolderFromUserDirsThenPicturesThenHome)
{
    struct Case {
        const char* what;
        const char* user_dirs;  // the line in user-dirs.dirs, or null for no file
        const char* folders;    // folders to make under home, ":"-separated
        const char* expected;   // under home; "" for home itself
    };
    // The escapes are doubled where the file itself must hold a backslash: the "spaces before"
    // case writes $HOME/My \"Pics\" between the outer quotes and expects the folder My "Pics", so
    // the reader has to unescape it.
    const Case cases[] = {
        {"nothing: home", nullptr, "", ""},
        {"~/Pictures", nullptr, "Pictures", "Pictures"},
        {"XDG under $HOME", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder:Pictures", "Bilder"},
        {"XDG, absolute", "XDG_PICTURES_DIR=\"@HOME@/Abs\"\n", "Abs:Pictures", "Abs"},
        {"XDG among others, spaces before",
         "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n",
         "Desktop:My \"Pics\"", "My \"Pics\""},
        {"XDG folder missing: ~/Pictures", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n", "Pictures", "Pictures"},
        {"XDG folder missing, no ~/Pictures: home", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n", "", ""},
        {"XDG relative without $HOME: not taken", "XDG_PICTURES_DIR=\"Bilder\"\n", "Bilder", ""},
        {"XDG unquoted: not taken", "XDG_PICTURES_DIR=$HOME/Bilder\n", "Bilder", ""},
        {"XDG is $HOME itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "Pictures", ""},
        {"XDG is $HOME/", "XDG_PICTURES_DIR=\"$HOME/\"\n", "Pictures", ""},
        {"the last assignment wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "A:B", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty home; otherwise a folder or user-dirs.dirs left by the
        // case before could decide the answer.
        fs::remove_all(m_home);
        fs::create_directories(m_home);
        std::string folders = c.folders;
        // For "Bilder:Pictures", the first pass finds the colon at 6 and makes Bilder, the second
        // starts at 7, finds none, makes Pictures and stops. There end is npos, and substr cuts
        // the oversized length to what is left. An empty list skips the loop.
        for (std::size_t at = 0; !folders.empty();) {
            const std::size_t end = folders.find(':', at);
            fs::create_directories(m_home / folders.substr(at, end - at));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        if (c.user_dirs != nullptr) {
            std::string text = c.user_dirs;
            // The home's name is random, so an absolute path can only be filled in here; 6 is the
            // length of "@HOME@".
            if (const std::size_t at = text.find("@HOME@"); at != std::string::npos)
                text.replace(at, 6, m_home.string());
            write(m_home / ".config" / "user-dirs.dirs", text);
        }
        // Appending an empty path would add a trailing separator, and "/h/" does not compare equal
        // to "/h", so home itself is compared without it. This also requires the "$HOME/" case to
        // come back without its slash.
        EXPECT_EQ(pictures_folder(m_home, nullptr), *c.expected == '\0' ? m_home : m_home / c.expected);
    }
}

TEST_F(ScreenPicture, XdgConfigHomeIsWhereUserDirsIs)
{
    fs::create_directories(m_home / "Pictures");
    fs::create_directories(m_home / "Elsewhere");
    // $HOME in the file still means the home passed in, not the folder that holds the file.
    // Pictures exists too, so a file that was not read would show as a different answer.
    write(m_home / "config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n");
    EXPECT_EQ(pictures_folder(m_home, (m_home / "config").c_str()), m_home / "Elsewhere");
    // Empty or relative, it is not taken: the default ~/.config, which has none.
    EXPECT_EQ(pictures_folder(m_home, ""), m_home / "Pictures");
    // A folder of this name does exist under home, so resolving the relative path against home
    // would give Elsewhere and fail here.
    EXPECT_EQ(pictures_folder(m_home, "config"), m_home / "Pictures");
}

TEST_F(ScreenPicture, NamesOfTheMoment)
{
    std::tm moment{};
    // tm_year counts from 1900 and tm_mon from 0, so these fields mean 2 January 2024; the single
    // digits show the zero padding.
    moment.tm_year = 2024 - 1900;
    moment.tm_mon = 0;
    moment.tm_mday = 2;
    moment.tm_hour = 3;
    moment.tm_min = 4;
    moment.tm_sec = 5;
    EXPECT_EQ(picture_name(moment, 1), "vantoli-2024-01-02-030405.png");
    EXPECT_EQ(picture_name(moment, 2), "vantoli-2024-01-02-030405-2.png");
    EXPECT_EQ(picture_name(moment, 13), "vantoli-2024-01-02-030405-13.png");
}

// A screen that shows a swap of rows, columns or colours: every pixel its own.
Framebuffer test_screen()
{
    Framebuffer screen;
    // Colours step by one every 7 pixels across and by 3 each row down, modulo 16: (0,0) is 0,
    // (7,0) is 1 and (0,1) is 3.
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            screen.pixels[static_cast<std::size_t>(y) * kScreenWidth + x] = static_cast<Colour>((x / 7 + y * 3) % 16);
    return screen;
}

TEST_F(ScreenPicture, SavesWithoutReplacingAnyFile)
{
    // The expected names are in UTC, so the process's zone is fixed before saving; on a machine in
    // another zone the hour could differ.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t moment = 1704164645;  // 2024-01-02 03:04:05 UTC
    const Framebuffer screen = test_screen();
    // Someone's file already has the first name: it stays as it was.
    write(m_home / "vantoli-2024-01-02-030405.png", "not ours");
    std::vector<std::string> names;
    // All three saves share one moment and the plain name is taken, so the numbering goes on from
    // 2 to 4.
    for (int i = 0; i < 3; ++i) {
        const SavedPicture saved = save_picture(screen, m_home, moment);
        ASSERT_TRUE(saved.saved) << saved.error;
        names.push_back(saved.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"vantoli-2024-01-02-030405-2.png", "vantoli-2024-01-02-030405-3.png",
                                        "vantoli-2024-01-02-030405-4.png"}));
    std::ifstream kept(m_home / "vantoli-2024-01-02-030405.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not ours");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto read = test::read_golden(m_home / name);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->pixels == screen.pixels);
    }
    // Nothing else: no temporary file left.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_home), fs::directory_iterator()), 4);
}

TEST_F(ScreenPicture, AFailureSaysWhyAndLeavesNothing)
{
    const Framebuffer screen = test_screen();
    const SavedPicture missing = save_picture(screen, m_home / "missing", 0);
    EXPECT_FALSE(missing.saved);
    EXPECT_TRUE(missing.name.empty());
    // The match stops at the name's prefix, leaving the date and time unchecked.
    EXPECT_NE(missing.error.find("cannot save '" + (m_home / "missing").string() + "/vantoli-"), std::string::npos)
        << missing.error;
    EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos) << missing.error;
    EXPECT_EQ(missing.error.find('\n'), std::string::npos);

    if (::geteuid() != 0) {  // root writes into any folder
        fs::create_directories(m_home / "locked");
        // The default option replaces the mode, so the folder can be listed and entered but no
        // file can be created in it.
        fs::permissions(m_home / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        const SavedPicture locked = save_picture(screen, m_home / "locked", 0);
        EXPECT_FALSE(locked.saved);
        EXPECT_NE(locked.error.find("Permission denied"), std::string::npos) << locked.error;
        // Gives the rights back before TearDown, which could not delete a leftover file from a
        // folder without write permission.
        fs::permissions(m_home / "locked", fs::perms::owner_all);
        EXPECT_TRUE(fs::is_empty(m_home / "locked"));
    }
}

}  // namespace
}  // namespace vantoli::window
