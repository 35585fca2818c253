#pragma once

// The machine of the web page. The demo never returns, so the slow path of the
// attention word gives the browser its turn: every few lines the machine looks
// at the time, and once a frame is due it draws the screen into the canvas and
// yields. While the program waits for a key it sleeps until one comes. At the
// speed the page gives (globes a second) it rests after each drawing operation
// for the time the pace clock charges, in a browser sleep that a key or a new
// speed ends at once.

#include "platform/pace/pacer.h"
#include "services/framebuffer.h"
#include "services/machine.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vantoli::web {

class WebMachine final : public Machine {
public:
    // hold_after_globes: for the tests only; once that many globes are complete
    // the machine shows the frame and holds until a key comes (0: never).
    explicit WebMachine(std::uint64_t hold_after_globes = 0);

    void start() override;
    std::int32_t hundredths_since_midnight() override;
    void wait_for_input() override;
    void attend(std::uint32_t bits) override;

    // Copies what changed on the screen since the last time into the canvas;
    // nothing when nothing did.
    void present();

private:
    void arm_line_alarm();
    void follow_speed();
    void rest();

    std::uint64_t m_hold_lines;
    std::unique_ptr<Framebuffer> m_shown;  // the picture the canvas shows
    std::uint64_t m_presented_version = 0;
    bool m_presented = false;
    double m_last_yield_ms = 0;
    double m_presented_ms = 0;
    double m_speed = 0;
    std::optional<pace::Pacer> m_pace;
};

}  // namespace vantoli::web
