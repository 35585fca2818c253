#pragma once

// The options of vantoli and vantoli-render, in one table each: the programs
// read their command lines with them, and the shells' completions are made
// from them at build time (tools/completions), so the two cannot drift apart.

#include "platform/command_line.h"

#include <string_view>

namespace vantoli::command_line {

inline constexpr std::string_view kSpeedWords[] = {"max"};
inline constexpr std::string_view kScalingWords[] = {"sharp", "nearest"};

// vantoli: the demo in a window, or as a screensaver.
inline constexpr Option kWindowOptions[] = {
    {.name = "--speed",
     .takes_value = true,
     .completes = Completes::words,
     .words = kSpeedWords,
     .summary = "globes a second, or max"},
    {.name = "--window", .summary = "start in a window rather than full screen"},
    {.name = "--scale", .takes_value = true, .summary = "start in a window N times 640x480"},
    {.name = "--integer-scale", .summary = "scale by whole factors only"},
    {.name = "--scaling",
     .takes_value = true,
     .completes = Completes::words,
     .words = kScalingWords,
     .summary = "how a scale that is not whole looks"},
    {.name = "--clock", .takes_value = true, .summary = "the time of day read at start, HH:MM:SS.CC"},
    // xscreensaver passes its options with one dash.
    {.name = "--root", .short_name = "-root", .summary = "a screensaver, in the window xscreensaver gives"},
    {.name = "--window-id",
     .short_name = "-window-id",
     .takes_value = true,
     .summary = "a screensaver, in the X window ID"},
    {.name = "--wallpaper", .summary = "a live wallpaper on a Wayland compositor's layer shell"},
    {.name = "--saver", .summary = "a screensaver on a Wayland compositor's layer shell"},
    {.name = "--help", .short_name = "-h", .ends_reading = true, .summary = "show the help"},
    {.name = "--version", .ends_reading = true, .summary = "show the version"},
};

// vantoli-render: the demo on a headless machine, to pictures and videos.
inline constexpr Option kRenderOptions[] = {
    {.name = "--clock", .takes_value = true, .summary = "the time of day read at start, HH:MM:SS.CC"},
    {.name = "--keys", .takes_value = true, .summary = "the keys to press, comma-separated"},
    {.name = "--globes", .takes_value = true, .summary = "stop once N globes are complete"},
    {.name = "--out", .takes_value = true, .completes = Completes::files, .summary = "write the last screen as a PNG"},
    {.name = "--raw",
     .takes_value = true,
     .completes = Completes::files,
     .summary = "write the last screen as colour indices"},
    {.name = "--frames", .takes_value = true, .completes = Completes::folders, .summary = "write frames into a folder"},
    {.name = "--every", .takes_value = true, .summary = "a frame each K globes"},
    {.name = "--video",
     .takes_value = true,
     .completes = Completes::files,
     .summary = "write a video (.mp4, .webm, .mkv or .gif)"},
    {.name = "--video-scale", .takes_value = true, .summary = "enlarge the video N times"},
    {.name = "--speed",
     .takes_value = true,
     .completes = Completes::words,
     .words = kSpeedWords,
     .summary = "the frames a window at this pace shows"},
    {.name = "--fps", .takes_value = true, .summary = "frames a second, with --speed"},
    {.name = "--seconds", .takes_value = true, .summary = "stop after S seconds of the paced time"},
    {.name = "--max-frames", .takes_value = true, .summary = "refuse a run of more frames"},
    {.name = "--help", .ends_reading = true, .summary = "show the help"},
    {.name = "--version", .ends_reading = true, .summary = "show the version"},
};

}  // namespace vantoli::command_line
