#pragma once

// What the web machine asks of the page's script (page_library.js).

#include <cstdint>

extern "C" {
// Takes the canvas and the keyboard: from now on keydown events go to the demo.
void web_page_start(const std::uint32_t* palette);
// Milliseconds on the page's monotonic clock.
double web_now_ms();
// The page's local time of day in hundredths of a second since midnight.
std::int32_t web_clock_hundredths();
// Shows 640 x 480 colour indices, row by row, in the canvas: the rectangle
// from column left and row top up to (not including) right and bottom.
void web_present(const std::uint8_t* pixels, int left, int top, int right, int bottom);
// Lets the browser run its tasks (input, painting) and comes back at once.
void web_yield();
// Sleeps until the page delivers a key; `paused` (0 or 1) says the wait is F2's
// pause, which the page then shows.
void web_wait_for_key(int paused);
// The paced rest: sleeps for up to `milliseconds`; returns 1 when the time is
// up, 0 when a key or a new speed ended it first.
int web_pace_sleep(double milliseconds);
// The speed the visitor chose, in globes a second; 0 for full speed. It may
// change at any moment, and the page then calls its onSpeedChange hook.
double web_speed();
// The test hook's hold, in globes; 0 on the normal page.
std::int32_t web_hold_after_globes();
// The demo is over: says so on the page, with the message it stopped with if any.
void web_program_ended(const char* message);
}
