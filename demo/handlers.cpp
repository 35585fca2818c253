#include "demo/program.h"
#include "demo/program_state.h"
#include "services/display.h"
#include "services/keyboard_events.h"

namespace vantoli::demo {

namespace {
constexpr const char* kFarewell = " Thank you for using this program. ";
constexpr const char* kBlankBand = "                                   ";  // 35 spaces
}  // namespace

// F1: the farewell, one more key, and the end.
void quit_handler()
{
    set_foreground(3);
    if (phase == 2) {
        // Three whole text rows: a black band over the middle of the picture.
        locate(14, 24);
        print_line(kBlankBand);
        locate(15, 24);
        print_line(kFarewell);
        locate(16, 24);
        print_line(kBlankBand);
    } else {
        locate(25, 19);
        print_line(kFarewell);  // over the maker's notice
    }
    pause_handler();
    end_program();
}

// F2: wait for any other key, then carry on where the program was.
void pause_handler()
{
    wait_key();
}

}  // namespace vantoli::demo
