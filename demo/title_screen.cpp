#include "demo/program.h"
#include "services/display.h"
#include "services/keyboard_events.h"

namespace vantoli::demo {

namespace {

// Code-page-437 line drawing: two frames joined at mid-height, each with a tab
// above and below.
#define H16 "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
#define H9 "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
constexpr const char* kFrameRows[5] = {
    "                 \xDA" H16 "\xBF       \xDA" H9 "\xBF",
    "              \xDA\xC4\xC4\xC1" H16 "\xC1\xC4\xC4\xBF \xDA\xC4\xC4\xC1" H9 "\xC1\xC4\xC4\xBF",
    "              \xB3                      \xC3\xC4\xB4               \xB3",
    "              \xC0\xC4\xC4\xC2" H16 "\xC2\xC4\xC4\xD9 \xC0\xC4\xC4\xC2" H9 "\xC2\xC4\xC4\xD9",
    "                 \xC0" H16 "\xD9       \xC0" H9 "\xD9",
};
#undef H16
#undef H9

constexpr const char* kTitle = "VGA\xC4Vantoli Ver. 2.2";
constexpr const char* kCredit = "by Globe Crew";
constexpr const char* kF1Line = "         Press `F1' anytime when the program is running to end.";
constexpr const char* kF2Line = "                 Press `F2' anytime to pause program";
constexpr const char* kContinueLine = "              and then press any other key to continue.";
constexpr const char* kStartLine = "                   Press any key to run the program.";
constexpr const char* kNoticeLine = "                        Rebuilt in C++, 2026.";
constexpr const char* kDomainLine = "                    This program is PUBLIC DOMAIN.";

}  // namespace

// The framed title with its four blue tabs, the instructions and the notices;
// returns once a key has been read.
void title_screen()
{
    set_foreground(12);
    print_line(kFrameRows[0]);
    print_line(kFrameRows[1]);
    print_line(kFrameRows[2]);
    print_line(kFrameRows[3]);
    print_line(kFrameRows[4]);
    border_fill(360, 20, 1, 12);  // top-right tab
    border_fill(240, 20, 1, 12);  // top-left tab
    border_fill(240, 60, 1, 12);  // bottom-left tab
    border_fill(360, 60, 1, 12);  // bottom-right tab
    set_foreground(11);
    locate(3, 17);
    print_line(kTitle);
    locate(3, 42);
    print_line(kCredit);
    set_foreground(10);
    locate(13, 1);
    print_line(kF1Line);
    print_line("");
    print_line(kF2Line);
    print_line(kContinueLine);
    print_line("");
    print_line(kStartLine);
    print_line("");
    print_line("");
    print_line("");
    print_line("");
    print_line("");
    print_line("");
    set_foreground(14);
    print_line(kNoticeLine);
    print_line("");
    print_line(kDomainLine);
    wait_key();
}

}  // namespace vantoli::demo
