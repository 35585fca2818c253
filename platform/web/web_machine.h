#pragma once

// The machine of the web page. The demo never returns, so the slow path of the
// attention word gives the browser its turn: every few lines the machine looks
// at the time, and once a frame is due it draws the screen into the canvas and
// yields. While the program waits for a key it sleeps until one comes.

#include "services/machine.h"

#include <cstdint>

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

    // Draws the screen into the canvas if it changed since the last time.
    void present();

private:
    void arm_line_alarm();

    std::uint64_t m_hold_lines;
    std::uint64_t m_presented_version = 0;
    bool m_presented = false;
    double m_last_yield_ms = 0;
};

}  // namespace vantoli::web
