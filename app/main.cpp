// vantoli: the demo in a window. F1 quits, F2 pauses.

#include "platform/pace/pace_clock.h"
#include "platform/sdl/window.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

using vantoli::sdl::Scaling;
using vantoli::sdl::WindowOptions;

constexpr const char* kUsage = "usage: vantoli [--speed N] [--integer-scale]\n"
                               "       vantoli -h | --help | --version\n";

constexpr const char* kHelp = "Shows the globe demo full screen, at 4:3 with black bars and sharp pixels;\n"
                              "Alt+Enter switches to a window and back. Any key leaves the title screen,\n"
                              "F2 pauses, F1 says farewell and the next key ends it.\n"
                              "\n"
                              "Keys typed while the globes run are kept, up to 16, as a keyboard buffer keeps\n"
                              "them: the next pause or farewell takes the oldest at once.\n"
                              "\n"
                              "Options:\n"
                              "  --speed N        draw N globes a second on average (a decimal such as 0.5, 2\n"
                              "                   or 30; default 2, a pace a person can follow), or max: as\n"
                              "                   fast as the drawing goes\n"
                              "  --integer-scale  scale by the largest whole factor that fits, for even pixels\n"
                              "                   (default: as large as fits at 4:3)\n"
                              "  -h, --help       show this text\n"
                              "  --version        show the version\n"
                              "\n"
                              "Exit status: 0 when the demo ended or its window was closed, 1 if no display\n"
                              "could be opened or the demo stopped with an error, 2 for a bad command line.\n";

// What the command line asks for.
struct Command {
    WindowOptions window;
    bool help = false;
    bool version = false;
};

// One option: its names, whether it takes a value (`--name VALUE` or
// `--name=VALUE`), and what it sets; `apply` returns an error, or nothing.
struct OptionRule {
    std::string_view name;
    std::string_view short_name;
    bool takes_value;
    std::optional<std::string> (*apply)(Command& command, std::string_view value);
};

constexpr OptionRule kOptions[] = {
    {"--speed", "", true,
     [](Command& command, std::string_view value) -> std::optional<std::string> {
         std::string error;
         const auto speed = vantoli::pace::parse_speed(value, error);
         if (!speed)
             return error;
         command.window.speed = *speed;
         return std::nullopt;
     }},
    {"--integer-scale", "", false,
     [](Command& command, std::string_view) -> std::optional<std::string> {
         command.window.scaling = Scaling::integer;
         return std::nullopt;
     }},
    {"--help", "-h", false,
     [](Command& command, std::string_view) -> std::optional<std::string> {
         command.help = true;
         return std::nullopt;
     }},
    {"--version", "", false,
     [](Command& command, std::string_view) -> std::optional<std::string> {
         command.version = true;
         return std::nullopt;
     }},
};

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "vantoli: %s (see --help)\n", message.c_str());
    return 2;
}

// Reads the command line into `command`; on a bad one returns the error.
std::optional<std::string> parse_command(int argc, char** argv, Command& command)
{
    bool seen[std::size(kOptions)] = {};
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        std::optional<std::string_view> value;
        if (const std::size_t equals = argument.find('=');
            argument.starts_with("--") && equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
        }
        std::size_t index = 0;
        while (index < std::size(kOptions) && argument != kOptions[index].name &&
               (kOptions[index].short_name.empty() || argument != kOptions[index].short_name))
            ++index;
        if (index == std::size(kOptions))
            return argument.starts_with("-") ? "unknown option '" + std::string(argument) + "'"
                                             : "unexpected argument '" + std::string(argument) + "'";
        const OptionRule& option = kOptions[index];
        if (seen[index])
            return std::string(option.name) + " given twice";
        seen[index] = true;
        if (!option.takes_value && value)
            return std::string(option.name) + " takes no value";
        if (option.takes_value && !value) {
            if (i + 1 >= argc)
                return std::string(option.name) + " needs a value";
            value = argv[++i];
        }
        if (auto error = option.apply(command, value.value_or("")))
            return error;
    }
    return std::nullopt;
}

// The whole program, after the command line: main() only stands guard.
int run(int argc, char** argv)
{
    Command command;
    if (const auto error = parse_command(argc, argv, command))
        return usage_error(*error);
    if (command.help) {
        std::fputs(kUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (command.version) {
        std::puts("vantoli " VANTOLI_VERSION);
        return 0;
    }
    return vantoli::sdl::run_in_window(command.window);
}

}  // namespace

// Whatever escapes (a thread that cannot be started, memory that runs out) is
// one line and status 1, never an abort.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vantoli: %s\n", failure.what());
    } catch (...) {
        std::fputs("vantoli: an unexpected failure\n", stderr);
    }
    return 1;
}
