// The demo as a web page: runs the program on the page's machine, then says on
// the page that it has ended.

#include "demo/program.h"
#include "platform/command_line.h"
#include "platform/web/browser_keys.h"
#include "platform/web/page.h"
#include "platform/web/web_machine.h"
#include "services/framebuffer.h"
#include "services/machine.h"

#include <emscripten/emscripten.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

// Where the page's script writes a keydown's key and code, NUL-terminated.
constexpr std::size_t kKeyTextSize = 64;
char key_text[2 * kKeyTextSize];
// How many keys the page has pressed for the demo.
double keys_pressed = 0;
// The rule the last text the page asked about broke; a NUL-terminated constant.
std::string_view refusal;

}  // namespace

extern "C" {

// The buffer the page's script writes a keydown's key and code into.
EMSCRIPTEN_KEEPALIVE char* web_key_text()
{
    return key_text;
}

// A keydown whose key and code stand in web_key_text(): presses the key it
// stands for and returns 1, or returns 0 for an event the demo does not take.
EMSCRIPTEN_KEEPALIVE int web_key_down(int shift, int ctrl, int alt, int meta)
{
    key_text[kKeyTextSize - 1] = '\0';
    key_text[2 * kKeyTextSize - 1] = '\0';
    const vantoli::web::BrowserKey event{std::string_view(key_text),
                                         std::string_view(key_text + kKeyTextSize),
                                         shift != 0,
                                         ctrl != 0,
                                         alt != 0,
                                         meta != 0};
    const auto key = vantoli::web::translate_browser_key(event);
    if (!key)
        return 0;
    vantoli::press_key(*key);
    ++keys_pressed;
    return 1;
}

// How many keys the page has pressed for the demo, for the page's tests.
EMSCRIPTEN_KEEPALIVE double web_keys_pressed()
{
    return keys_pressed;
}

// The speed the page gives the machine, in globes a second (0: full speed),
// as the program reads it, for the page's tests.
EMSCRIPTEN_KEEPALIVE double web_speed_seen()
{
    return web_speed();
}

// A speed by the program's own rule, --speed's: globes a second, 0 for full
// speed, or -1 for a text the rule refuses, whose rule web_refusal() then
// gives in plain words. The text is `size` bytes of UTF-8, which may hold a
// NUL of the address's own, and may be of any length: nothing is made of it
// but the value.
EMSCRIPTEN_KEEPALIVE double web_parse_speed(const char* text, int size)
{
    const std::optional<double> speed =
        vantoli::command_line::speed_value(std::string_view(text, static_cast<std::size_t>(size)));
    refusal = speed ? std::string_view() : vantoli::command_line::kSpeedRule;
    return speed ? *speed : -1;
}

// A clock by --clock's rule: hundredths of a second since midnight, or -1 for
// a text the rule refuses, whose rule web_refusal() then gives.
EMSCRIPTEN_KEEPALIVE double web_parse_clock(const char* text, int size)
{
    const std::optional<std::int32_t> clock =
        vantoli::command_line::clock_value(std::string_view(text, static_cast<std::size_t>(size)));
    refusal = clock ? std::string_view() : vantoli::command_line::kClockRule;
    return clock ? *clock : -1;
}

// What the last of them refused its text for: the rule, in plain words.
EMSCRIPTEN_KEEPALIVE const char* web_refusal()
{
    return refusal.data();
}

// How many lines the demo has drawn: 496 to a globe.
EMSCRIPTEN_KEEPALIVE double web_line_count()
{
    return static_cast<double>(vantoli::line_count());
}

}  // extern "C"

// The page's program: starts at once, and ends with the demo.
int main()
{
    web_page_start(vantoli::kPalette.data());
    const std::int32_t hold = web_hold_after_globes();
    vantoli::web::WebMachine machine(hold > 0 ? static_cast<std::uint64_t>(hold) : 0);
    try {
        vantoli::run_program(machine, vantoli::demo::start_program);
    } catch (const vantoli::ProgramStop& stop) {
        machine.present();
        web_program_ended(stop.message);
        return 0;
    }
    // The last picture stays on the page, even one the program never waited over.
    machine.present();
    web_program_ended(nullptr);
    return 0;
}
