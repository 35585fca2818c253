// vantoli: the demo in a window. F1 quits, F2 pauses.

#include "platform/pace/pace_clock.h"
#include "platform/sdl/window.h"

#include <string>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--speed") == 0) {
        std::string error;
        const auto speed = vantoli::pace::parse_speed(argv[2], error);
        if (!speed) {
            std::fprintf(stderr, "vantoli: %s\n", error.c_str());
            return 2;
        }
        return vantoli::sdl::run_in_window(*speed);
    }
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0) {
            std::puts("usage: vantoli\n"
                      "Shows the globe demo full screen (Alt+Enter: in a window). Any key leaves the\n"
                      "title screen, F2 pauses, F1 says farewell and the next key ends it.");
            return 0;
        }
        std::fprintf(stderr, "vantoli: unexpected argument '%s' (the demo takes none; see --help)\n", argv[1]);
        return 2;
    }
    return vantoli::sdl::run_in_window();
}
