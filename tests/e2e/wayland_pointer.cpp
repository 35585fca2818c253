// A mouse for the layer shell's end-to-end tests on a compositor with no input
// devices: a virtual pointer that appears and stays still, moves by 10 pixels,
// or clicks its left button.
//   vantoli-wlpointer still|move|click     (WAYLAND_DISPLAY names the compositor)
// Exit status 0 once the compositor has had the events, 1 where it offers no
// virtual pointer, 2 for a bad command line.

#include "virtual-pointer-client.h"
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
};

void global_added(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto& globals = *static_cast<Globals*>(data);
    const std::string_view offered = interface;
    if (offered == wl_seat_interface.name && globals.seat == nullptr)
        globals.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (offered == zwlr_virtual_pointer_manager_v1_interface.name)
        globals.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void global_removed(void*, wl_registry*, std::uint32_t)
{
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view action = argc == 2 ? argv[1] : "";
    if (action != "still" && action != "move" && action != "click") {
        std::fputs("usage: vantoli-wlpointer still|move|click\n", stderr);
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("vantoli-wlpointer: no Wayland compositor\n", stderr);
        return 1;
    }
    Globals globals;
    static const wl_registry_listener listener = {.global = global_added, .global_remove = global_removed};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    if (globals.pointers == nullptr) {
        std::fputs("vantoli-wlpointer: the compositor offers no virtual pointer\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
    // The new device reaches the clients first, and they take it; then its events.
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (action == "move") {
        zwlr_virtual_pointer_v1_motion(pointer, 0, wl_fixed_from_int(10), wl_fixed_from_int(10));
        zwlr_virtual_pointer_v1_frame(pointer);
    } else if (action == "click") {
        zwlr_virtual_pointer_v1_button(pointer, 0, kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, 1, kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    const bool delivered = wl_display_roundtrip(display) >= 0;
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return delivered ? 0 : 1;
}
