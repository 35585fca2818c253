/*
 * Shows the program's frames on a Wayland compositor through the layer shell, with one surface per
 * output: on the overlay layer as a saver, on the background layer as a wallpaper.
 * run_on_layer_shell opens a Session, starts the program on its own thread and runs the session's
 * loop on the calling thread; the two meet in the FrameExchange, and an eventfd wakes the loop.
 * Listeners run during event dispatch and mostly record state in an Output, which paint acts on
 * later. At the end the wake-up is disconnected and the program's thread joined before the session
 * closes.
 */
#include "platform/wayland/layer_shell.h"

#include "demo/program.h"
#include "platform/wayland/output_painting.h"
#include "platform/wayland/shared_memory_buffer.h"
#include "platform/window/frame_exchange.h"
#include "platform/window/signal_watcher.h"
#include "platform/window/window_machine.h"
#include "services/key.h"

#include "fractional-scale-v1-client.h"
#include "layer-shell-client.h"
#include "viewporter-client.h"
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantoli::wayland {

using namespace vantoli::window;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIdleWaitMilliseconds = 500;  // a safety net: whatever needs the loop wakes it
constexpr const char* kNamespace = "vantoli";

// Used in the messages of open; whatever is not the saver role counts as a wallpaper.
const char* option_name(Role role)
{
    return role == Role::saver ? "--saver" : "--wallpaper";
}

class Session;

// One output, and the layer surface on it while the compositor shows it.
struct Output {
    // The layer surface's listener gets only the Output as its data, and its closed event finds
    // the way to drop_surface through this pointer.
    Session* session = nullptr;
    std::uint32_t global = 0;  // the registry's name for the wl_output
    wl_output* output = nullptr;
    int scale = 1;  // the output's whole scale

    // This and the next three are null before make_surface and after drop_surface. The viewport
    // and the fractional scale object are set together or both stay null.
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    // In 120ths, so 180 means a scale of 1.5. While it is 0, paint goes by the whole scale.
    std::uint32_t scale_120ths = 0;  // the surface's fractional scale, once the compositor has said it
    int width = 0;                   // the configured size, in the compositor's logical units
    int height = 0;
    // Set by a configure event and cleared by drop_surface; paint passes over the output while it
    // is false.
    bool configured = false;
    bool must_commit = false;               // configured anew: commit even without damage
    wl_callback* frame_callback = nullptr;  // the last commit is not shown yet: paint nothing more
    std::uint64_t painted_frame = 0;        // the loop's frame number last painted here

    // Kept in step with the buffers: make_buffers sets it only once both exist, and it goes back
    // to {} when they go.
    BufferSize size;  // the buffers'
    std::array<std::unique_ptr<SharedMemoryBuffer>, 2> buffers;
    DoubleBuffer picture;
};

// The connection to the compositor, its outputs and their surfaces, and the
// loop that hands them the program's frames.
class Session {
public:
    Session(FrameExchange& exchange, const LayerOptions& options)
        : m_exchange(exchange)
        , m_options(options)
    {
    }
    // close leaves the handles null, so an explicit call before the destructor's makes the second
    // one do nothing.
    ~Session() { close(); }
    // The listeners are registered with this object's address, so it must neither be copied nor
    // move.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool open(std::string& error);
    void run();
    void close();
    // Why the connection was lost, if it was.
    const std::string& lost() const { return m_lost; }

private:
    static void global_added(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t version);
    static void global_removed(void* data, wl_registry* registry, std::uint32_t name);

    void add_output(std::uint32_t name, std::uint32_t version);
    void make_surface(Output& output);
    void drop_surface(Output& output);
    void drop_output(std::uint32_t name);
    void take_seat_devices(std::uint32_t capabilities);
    void release_keyboard();
    void release_pointer();
    void user_input();

    bool wait_for_events(int timeout_milliseconds);
    void note_lost();
    void give_title_key();
    bool any_output_ready() const;
    void paint(Output& output, const Framebuffer& frame);
    bool make_buffers(Output& output, BufferSize size);

    FrameExchange& m_exchange;
    const LayerOptions m_options;

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    zwlr_layer_shell_v1* m_layer_shell = nullptr;
    // Kept for close, because a layer shell bound at an early version has no destroy request.
    std::uint32_t m_layer_shell_version = 0;
    wp_viewporter* m_viewporter = nullptr;
    wp_fractional_scale_manager_v1* m_fractional_scales = nullptr;
    wl_seat* m_seat = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    wl_pointer* m_pointer = nullptr;
    wl_fixed_t m_pointer_x = 0;  // where the pointer entered: a motion to the same place is no movement
    wl_fixed_t m_pointer_y = 0;
    int m_wake = -1;  // an eventfd the program's thread writes to wake the loop

    // Held by pointer because the listeners keep the address of an Output, which must not change
    // when the vector grows or an earlier entry is erased.
    std::vector<std::unique_ptr<Output>> m_outputs;
    bool m_globals_known = false;      // past the first round trip: outputs get their surfaces at once
    std::uint64_t m_frame_number = 0;  // counts the new frames taken from the exchange
    bool m_shown = false;              // a frame has reached the screen
    bool m_title_key_given = false;
    bool m_ending = false;  // the user's input ended a saver
    std::string m_lost;
};

// Works in two round trips. The first collects the globals and only stores the outputs it finds,
// since the layer shell may be announced after them; the second brings the scales and configures
// for the surfaces made in between. On failure it fills error, returns false and leaves whatever
// was already made for close to free.
bool Session::open(std::string& error)
{
    const char* where = std::getenv("WAYLAND_DISPLAY");
    const char* socket = std::getenv("WAYLAND_SOCKET");
    // libwayland takes an inherited connection from WAYLAND_SOCKET or a name from WAYLAND_DISPLAY.
    // A variable holding an empty string counts as unset here.
    const bool named = (where != nullptr && *where != '\0') || (socket != nullptr && *socket != '\0');
    const std::string needs = std::string(option_name(m_options.role)) +
        " needs a Wayland compositor with the layer shell (sway, Hyprland, KDE Plasma)";
    // Without either variable wl_display_connect(nullptr) would try a default socket name.
    // Stopping first lets the message tell an X11 session from no session at all.
    if (!named) {
        const char* x_display = std::getenv("DISPLAY");
        if (x_display != nullptr && *x_display != '\0')
            error = needs + ", and this is an X11 session: there, " +
                (m_options.role == Role::saver ? "vantoli --root runs under xscreensaver"
                                               : "vantoli --root draws on the desktop's root window");
        else
            error = needs + ", and none is running here (WAYLAND_DISPLAY is not set)";
        return false;
    }
    m_display = wl_display_connect(nullptr);
    if (m_display == nullptr) {
        error = std::string("cannot connect to the Wayland compositor '") + (where != nullptr ? where : "") +
            "': " + std::strerror(errno);
        return false;
    }
    // libwayland keeps a pointer to the listener table and makes no copy, so this one and the
    // others below are static.
    static const wl_registry_listener registry_listener = {
        .global = &Session::global_added,
        .global_remove = &Session::global_removed,
    };
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registry_listener, this);
    // The listener has to be in place before this call, because the globals are delivered while it
    // waits.
    if (wl_display_roundtrip(m_display) < 0) {
        error = "lost the connection to the Wayland compositor while asking what it offers";
        return false;
    }
    if (m_layer_shell == nullptr) {
        error = std::string("this Wayland compositor has no layer shell (zwlr_layer_shell_v1), which ") +
            option_name(m_options.role) +
            " needs: GNOME has none, so there run vantoli full screen, or choose an X11 session and "
            "vantoli --root";
        return false;
    }
    // m_compositor is also null when the compositor offers only a version below 4, as global_added
    // passes over it then.
    if (m_compositor == nullptr || m_shm == nullptr) {
        error = "this Wayland compositor offers no wl_compositor of version 4 or no wl_shm";
        return false;
    }
    // Non-blocking for both sides: a write to a full counter, or a read with nothing to take,
    // returns at once and stalls neither thread.
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        error = std::string("cannot make the loop's wake-up: ") + std::strerror(errno);
        return false;
    }
    // From here on add_output makes the surface itself, so an output announced during the next
    // round trip or plugged in later gets one too.
    m_globals_known = true;
    for (const auto& output : m_outputs)
        make_surface(*output);
    // The outputs' first events (their scales) and the surfaces' first configures.
    if (wl_display_roundtrip(m_display) < 0) {
        error = "lost the connection to the Wayland compositor while making the surfaces";
        return false;
    }
    // The callback holds its own copy of the descriptor number and knows nothing of the session's
    // end, so disconnect_window has to come before close closes the descriptor.
    m_exchange.connect_window([wake = m_wake] {
        const std::uint64_t one = 1;
        // A full counter already wakes the loop.
        [[maybe_unused]] const auto written = write(wake, &one, sizeof one);
    });
    return true;
}

// Binds the globals in use and ignores the rest. Each is bound at the lower of the offered version
// and the highest one handled here: an offer of wl_seat 9 is bound at 5, an offer of 3 at 3.
// Binding above the offer would be a protocol error, and binding above the handled version could
// bring events the listeners have no entry for.
void Session::global_added(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                           std::uint32_t version)
{
    auto& session = *static_cast<Session*>(data);
    const auto bind = [&](const wl_interface* kind, std::uint32_t most) {
        return wl_registry_bind(registry, name, kind, std::min(version, most));
    };
    const std::string_view offered = interface;
    if (offered == wl_compositor_interface.name && version >= 4) {
        // 4 for damage in the buffer's own pixels.
        session.m_compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (offered == wl_shm_interface.name) {
        session.m_shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (offered == zwlr_layer_shell_v1_interface.name) {
        session.m_layer_shell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
        session.m_layer_shell_version = std::min(version, 4u);
    } else if (offered == wp_viewporter_interface.name) {
        session.m_viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (offered == wp_fractional_scale_manager_v1_interface.name) {
        session.m_fractional_scales =
            static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
    } else if (offered == wl_output_interface.name) {
        session.add_output(name, version);
    } else if (offered == wl_seat_interface.name && session.m_options.role == Role::saver &&
               session.m_seat == nullptr) {
        // Only a saver takes a seat, and only the first one offered; a wallpaper gets no keyboard
        // or pointer object at all.
        static const wl_seat_listener listener = {
            .capabilities =
                [](void* data, wl_seat*, std::uint32_t capabilities) {
                    static_cast<Session*>(data)->take_seat_devices(capabilities);
                },
            .name = [](void*, wl_seat*, const char*) {},
        };
        session.m_seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(session.m_seat, &listener, &session);
    }
}

// The name can belong to any kind of global. drop_output looks it up among the outputs and does
// nothing if it is not there.
void Session::global_removed(void* data, wl_registry*, std::uint32_t name)
{
    static_cast<Session*>(data)->drop_output(name);
}

void Session::add_output(std::uint32_t name, std::uint32_t version)
{
    // An event that arrives for a null entry makes libwayland abort the process, so events of no
    // interest get empty functions.
    static const wl_output_listener listener = {
        .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       const char*, const char*, std::int32_t) {},
        .mode = [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
        .done = [](void*, wl_output*) {},
        .scale =
            [](void* data, wl_output*, std::int32_t factor) {
                auto& output = *static_cast<Output*>(data);
                // A new scale changes the size of the buffers, so a commit is due even if the
                // picture stays the same. Going from 1 to 2 sets the flag here, and the next paint
                // then makes buffers for scale 2.
                if (factor != output.scale)
                    output.must_commit = true;
                output.scale = std::max(factor, 1);
            },
        .name = [](void*, wl_output*, const char*) {},
        .description = [](void*, wl_output*, const char*) {},
    };
    auto output = std::make_unique<Output>();
    output->session = this;
    output->global = name;
    output->output =
        static_cast<wl_output*>(wl_registry_bind(m_registry, name, &wl_output_interface, std::min(version, 4u)));
    wl_output_add_listener(output->output, &listener, output.get());
    if (m_globals_known)
        make_surface(*output);
    m_outputs.push_back(std::move(output));
}

// The layer surface: anchored to every edge at size 0 x 0, which the compositor
// makes the output's size, over panels too; committed empty until configured.
void Session::make_surface(Output& output)
{
    static const zwlr_layer_surface_v1_listener layer_listener = {
        .configure =
            [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
               std::uint32_t height) {
                auto& output = *static_cast<Output*>(data);
                // The acknowledgement has to go out before the commit that answers this configure,
                // and that commit comes later, in paint.
                zwlr_layer_surface_v1_ack_configure(layer, serial);
                // The cap of 32768 keeps the unsigned value within the range of int: 1920 passes
                // unchanged, 40000 becomes 32768. A size of 0 is let through, and paint then skips
                // the output.
                output.width = static_cast<int>(std::min(width, 1u << 15));
                output.height = static_cast<int>(std::min(height, 1u << 15));
                output.configured = true;
                output.must_commit = true;
            },
        .closed =
            [](void* data, zwlr_layer_surface_v1*) {
                // The compositor has taken the surface away. The Output stays in m_outputs without
                // one, and paint skips it because configured is false again.
                static_cast<Output*>(data)->session->drop_surface(*static_cast<Output*>(data));
            },
    };
    static const wp_fractional_scale_v1_listener fractional_listener = {
        .preferred_scale =
            [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
                auto& output = *static_cast<Output*>(data);
                if (scale != output.scale_120ths)
                    output.must_commit = true;
                output.scale_120ths = scale;
            },
    };
    const bool saver = m_options.role == Role::saver;
    output.surface = wl_compositor_create_surface(m_compositor);
    // Both or neither: a buffer made for a fractional scale needs the viewport to map its pixels
    // back to the logical size. If either global is absent, the whole scale is used.
    if (m_viewporter != nullptr && m_fractional_scales != nullptr) {
        output.viewport = wp_viewporter_get_viewport(m_viewporter, output.surface);
        output.fractional = wp_fractional_scale_manager_v1_get_fractional_scale(m_fractional_scales, output.surface);
        wp_fractional_scale_v1_add_listener(output.fractional, &fractional_listener, &output);
    }
    if (!saver) {
        // Clicks on a wallpaper are the desktop's.
        wl_region* nowhere = wl_compositor_create_region(m_compositor);
        wl_surface_set_input_region(output.surface, nowhere);
        // The surface takes a copy of the region, so the region can go at once.
        wl_region_destroy(nowhere);
    }
    output.layer = zwlr_layer_shell_v1_get_layer_surface(
        m_layer_shell, output.surface, output.output,
        saver ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, kNamespace);
    zwlr_layer_surface_v1_add_listener(output.layer, &layer_listener, &output);
    zwlr_layer_surface_v1_set_size(output.layer, 0, 0);
    zwlr_layer_surface_v1_set_anchor(output.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // A zone of -1 asks the compositor not to shrink or shift the surface for the space that
    // panels reserve.
    zwlr_layer_surface_v1_set_exclusive_zone(output.layer, -1);
    // Exclusive focus brings key presses to the saver without a click first, so that they reach
    // user_input.
    zwlr_layer_surface_v1_set_keyboard_interactivity(output.layer,
                                                     saver ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                                           : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // No buffer is attached yet: this commit is what makes the compositor send the first
    // configure, and attaching a buffer before that has been acknowledged is a protocol error.
    wl_surface_commit(output.surface);
}

// The surface goes, and its buffers; the output stays until its global does.
void Session::drop_surface(Output& output)
{
    // A done event arriving later would write into an Output that may be gone by then, and a
    // pointer left set would keep paint away from the output.
    if (output.frame_callback != nullptr)
        wl_callback_destroy(output.frame_callback);
    output.frame_callback = nullptr;
    output.buffers = {};
    output.size = {};
    // The objects made from the surface go before the surface itself. Each pointer becomes null,
    // so a second call does nothing, as when the compositor closes the surface first and
    // drop_output comes later.
    if (output.fractional != nullptr)
        wp_fractional_scale_v1_destroy(output.fractional);
    output.fractional = nullptr;
    if (output.viewport != nullptr)
        wp_viewport_destroy(output.viewport);
    output.viewport = nullptr;
    if (output.layer != nullptr)
        zwlr_layer_surface_v1_destroy(output.layer);
    output.layer = nullptr;
    if (output.surface != nullptr)
        wl_surface_destroy(output.surface);
    output.surface = nullptr;
    output.configured = false;
}

void Session::drop_output(std::uint32_t name)
{
    const auto found =
        std::find_if(m_outputs.begin(), m_outputs.end(), [name](const auto& output) { return output->global == name; });
    if (found == m_outputs.end())
        return;
    // This reference ends with the erase below, so everything that needs the output has to come
    // before it.
    Output& output = **found;
    drop_surface(output);
    // The release request tells the compositor that the output is no longer used, but it exists
    // only from a later version of wl_output on. With an older binding only the client's object is
    // freed.
    if (wl_output_get_version(output.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output.output);
    else
        wl_output_destroy(output.output);
    m_outputs.erase(found);
}

// A saver listens to the keyboard and the pointer, for the user's return.
void Session::take_seat_devices(std::uint32_t capabilities)
{
    // Each keymap event hands over a file descriptor that the client must close. The keymap itself
    // is not needed, since any key press counts, but without the close each event would leak a
    // descriptor.
    static const wl_keyboard_listener keyboard_listener = {
        .keymap = [](void*, wl_keyboard*, std::uint32_t, std::int32_t file, std::uint32_t) { ::close(file); },
        // Keys already down when the saver appears are not a return.
        .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
        .leave = [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
        .key =
            [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
                if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
                    static_cast<Session*>(data)->user_input();
            },
        .modifiers = [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) {},
        .repeat_info = [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
    };
    static const wl_pointer_listener pointer_listener = {
        .enter =
            [](void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
                // The position is stored on entering and not on motion, so motion is measured from
                // there. After entering at (100, 200), a motion event to (100, 200) is ignored,
                // while one to (101, 200) counts as the user.
                auto& session = *static_cast<Session*>(data);
                session.m_pointer_x = x;
                session.m_pointer_y = y;
            },
        .leave = [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
        .motion =
            [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
                auto& session = *static_cast<Session*>(data);
                if (x != session.m_pointer_x || y != session.m_pointer_y)
                    session.user_input();
            },
        .button =
            [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
                if (state == WL_POINTER_BUTTON_STATE_PRESSED)
                    static_cast<Session*>(data)->user_input();
            },
        .axis = [](void* data, wl_pointer*, std::uint32_t, std::uint32_t,
                   wl_fixed_t) { static_cast<Session*>(data)->user_input(); },
        .frame = [](void*, wl_pointer*) {},
        .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
        .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
        .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
        .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    };
    // A device that goes (a virtual keyboard, say) leaves its object inert:
    // the next one gets a new object.
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    // The event carries the full current set, so each bit is compared with the object held: a bit
    // without an object makes one, an object without its bit is released, and a repeated event
    // changes nothing.
    if (keyboard && m_keyboard == nullptr) {
        m_keyboard = wl_seat_get_keyboard(m_seat);
        wl_keyboard_add_listener(m_keyboard, &keyboard_listener, this);
    } else if (!keyboard && m_keyboard != nullptr) {
        release_keyboard();
    }
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (pointer && m_pointer == nullptr) {
        m_pointer = wl_seat_get_pointer(m_seat);
        wl_pointer_add_listener(m_pointer, &pointer_listener, this);
    } else if (!pointer && m_pointer != nullptr) {
        release_pointer();
    }
}

// Needs m_keyboard to be set. The null it leaves behind lets take_seat_devices make a new object
// when a keyboard comes back.
void Session::release_keyboard()
{
    if (wl_keyboard_get_version(m_keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(m_keyboard);
    else
        wl_keyboard_destroy(m_keyboard);
    m_keyboard = nullptr;
}

// The same for the pointer, with the same need for an object to be there.
void Session::release_pointer()
{
    if (wl_pointer_get_version(m_pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(m_pointer);
    else
        wl_pointer_destroy(m_pointer);
    m_pointer = nullptr;
}

// The user is back: a saver that has been seen ends.
void Session::user_input()
{
    // Input before the first commit is dropped and not remembered. m_ending reduces one sweep of
    // the mouse, which can bring dozens of motion events, to a single request.
    if (!m_shown || m_ending)
        return;
    m_ending = true;
    // This only asks. The loop in run goes on until program_done is true, so the program can still
    // finish in its own way.
    m_exchange.request_close();
}

// Dispatches what the compositor sent, waiting up to `timeout_milliseconds` for
// it or for the program's wake-up. False once the connection is lost.
bool Session::wait_for_events(int timeout_milliseconds)
{
    // libwayland allows a read to be prepared only while its queue is empty, so waiting events are
    // dispatched first. Once the call succeeds, each path has to end in a read or a cancel.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0)
            return false;
    }
    // Sends what the listeners and paint have requested before the loop sleeps, or it would wait
    // for answers to requests the compositor has not received. EAGAIN means that the socket is
    // full; the rest stays buffered for a later flush.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(m_display);
        return false;
    }
    std::array<pollfd, 2> watched = {{{wl_display_get_fd(m_display), POLLIN, 0}, {m_wake, POLLIN, 0}}};
    // A timeout gives 0 and a signal can give -1. Both lead to the cancel below and count as an
    // ordinary pass without news.
    const int ready = poll(watched.data(), watched.size(), timeout_milliseconds);
    // An error or hang-up is read as well: the read then reports the loss, where ignoring it would
    // let poll return at once over and over.
    if (ready > 0 && (watched[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(m_display) < 0)
            return false;
    } else {
        wl_display_cancel_read(m_display);
    }
    if (ready > 0 && (watched[1].revents & POLLIN) != 0) {
        // One read takes the whole count and sets it to zero, so three wake-ups since the last
        // pass cost only one pass. Left unread, the count would keep poll from sleeping at all.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto taken = read(m_wake, &count, sizeof count);
    }
    // The events read above are only queued so far; this call runs their listeners. They may add
    // or drop outputs, which is fine here because run goes over m_outputs only after this method
    // has returned.
    return wl_display_dispatch_pending(m_display) >= 0;
}

// Says in one line what ended the connection.
void Session::note_lost()
{
    // EPROTO means that the compositor rejected a request. The code alone says little, as each
    // interface numbers its own errors, so the message names the interface too. Any other error is
    // a system one.
    const int error = wl_display_get_error(m_display);
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(m_display, &interface, &id);
        m_lost = "the Wayland compositor ended the connection: protocol error " + std::to_string(code) + " on " +
            (interface != nullptr ? interface->name : "an unknown object");
    } else {
        m_lost =
            std::string("lost the connection to the Wayland compositor: ") + std::strerror(error != 0 ? error : EPIPE);
    }
}

// Nobody types at a wallpaper, and a saver's keys are the user's return: the
// title screen gets its key from the machine once its picture is on screen.
void Session::give_title_key()
{
    // Tried on each pass of the loop until it has acted once: it waits for the first commit and
    // for may_sleep_idle to be true.
    if (m_title_key_given || !m_shown || !m_exchange.may_sleep_idle())
        return;
    m_title_key_given = true;
    m_exchange.press(kKeySpace);
}

bool Session::any_output_ready() const
{
    // False with no outputs at all, or with each one waiting for its callback, so that run does
    // not ask for a frame that could not be painted yet.
    return std::any_of(m_outputs.begin(), m_outputs.end(),
                       [](const auto& output) { return output->configured && output->frame_callback == nullptr; });
}

// Runs until the program is over: frames go out as the program hands them over
// (paced) or on a 60 Hz beat (full speed), to each output whose last frame has
// been shown.
void Session::run()
{
    // Starts as already due, so a first pass that is not idle goes through without waiting.
    Clock::time_point next_tick = Clock::now();
    while (!m_exchange.program_done()) {
        give_title_key();
        // In these cases the beat does not set the pace, so the loop may sleep for the whole idle
        // wait; the eventfd or the compositor ends the sleep sooner.
        const bool idle = m_exchange.may_sleep_idle() || m_exchange.program_serves_frames();
        int timeout = kIdleWaitMilliseconds;
        if (!idle) {
            // Rounded up, because 0.4 ms cut down to 0 would make the loop spin until the tick. An
            // overdue tick gives a negative number, which is raised to 0, as poll takes a negative
            // timeout for no limit.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_tick - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, kIdleWaitMilliseconds));
        }
        if (!wait_for_events(timeout)) {
            note_lost();
            // The program runs on its own thread and has to be told to stop, since the caller
            // joins it next.
            m_exchange.request_close();
            return;
        }
        const Clock::time_point now = Clock::now();
        if (now >= next_tick) {
            // Counting from the old tick keeps the beat from drifting: with a period of 16 ms, a
            // tick due at 100 and noticed at 103 is followed by 116, not 119. If that is already
            // past, as after a long sleep, the beat starts again from now and the missed ticks are
            // not made up in a burst.
            next_tick += FrameExchange::kFramePeriod;
            if (next_tick <= now)
                next_tick = now + FrameExchange::kFramePeriod;
            if (!m_exchange.program_serves_frames() && any_output_ready())
                m_exchange.request_frame();
        }
        // Taken on each pass, new or not, because an output that has just been configured or has
        // just got its callback may still need the latest frame.
        const TakenFrame taken = m_exchange.take_frame();
        // Each output compares this count with its own painted_frame. If it stands at 7 and a slow
        // output last painted 5, that output goes straight to 7 and 6 is left out there.
        if (taken.is_new)
            ++m_frame_number;
        for (const auto& output : m_outputs)
            paint(*output, taken.frame);
    }
}

// Makes both buffers or neither. The size is stored last, so it describes only buffers that exist,
// and a failure on the second one drops the first as well.
bool Session::make_buffers(Output& output, BufferSize size)
{
    output.buffers = {};
    output.size = {};
    std::string error;
    for (auto& buffer : output.buffers) {
        buffer = SharedMemoryBuffer::make(m_shm, size.width, size.height, error);
        if (buffer == nullptr) {
            output.buffers = {};
            std::fprintf(stderr, "vantoli: %s\n", error.c_str());
            return false;
        }
    }
    output.size = size;
    return true;
}

// Paints the latest frame on an output that shows its surface and has shown
// its last frame, into a buffer that the compositor does not hold, and commits
// it with the changed rectangles as damage.
void Session::paint(Output& output, const Framebuffer& frame)
{
    // Leaving here loses nothing: painted_frame and must_commit stay as they are, so a later pass
    // takes the output up again.
    if (!output.configured || output.frame_callback != nullptr || output.width <= 0 || output.height <= 0)
        return;
    if (!output.must_commit && output.painted_frame == m_frame_number)
        return;
    const bool fractional = output.viewport != nullptr && output.scale_120ths != 0;
    // The 120ths count only with a viewport there to map the result back; 0 stands for no
    // fractional scale.
    const BufferSize size =
        buffer_size(output.width, output.height, output.scale, fractional ? output.scale_120ths : 0);
    const bool new_buffers = size != output.size;
    if (new_buffers && !make_buffers(output, size)) {
        // Nothing to draw in: this output stays dark, the others go on.
        drop_surface(output);
        return;
    }
    // Prefers the buffer the picture has on screen and turns to the other while the compositor
    // still holds that one: with 1 on screen and busy, the index becomes 0. If both are busy,
    // nothing is marked as painted and the frame stays due.
    int index = output.picture.on_screen() < 0 ? 0 : output.picture.on_screen();
    if (output.buffers[static_cast<std::size_t>(index)]->busy())
        index = 1 - index;
    if (output.buffers[static_cast<std::size_t>(index)]->busy())
        return;  // tried again once the compositor releases one
    const PictureRect place = place_picture(size.width, size.height, m_options.scaling);
    // New buffers hold nothing yet: the next paint is whole.
    if (new_buffers || !output.picture.laid_out_for(size.width, size.height, place)) {
        // The top byte of each colour is set to 0xFF, so an entry of 0x0000AA00 becomes
        // 0xFF00AA00.
        TargetPalette colours{};
        for (std::size_t i = 0; i < colours.size(); ++i)
            colours[i] = 0xFF000000u | kPalette[i];
        output.picture.lay_out(size.width, size.height, place, m_options.filter, colours);
    }
    const std::array<PixelTarget, 2> targets = {output.buffers[0]->target(), output.buffers[1]->target()};
    const auto damage = output.picture.paint(frame, index, targets);
    // Set even if nothing turns out to have changed, so that the same frame is not gone over again
    // on the next pass.
    output.painted_frame = m_frame_number;
    if (damage.empty() && !output.must_commit)
        return;
    // A new configure or scale is answered with a commit, with or without a change.
    output.must_commit = false;
    SharedMemoryBuffer& buffer = *output.buffers[static_cast<std::size_t>(index)];
    if (buffer.busy())
        return;
    // From here to the commit the requests only build up pending state, which the compositor
    // applies as one, so the scale, the viewport and the buffer change together.
    wl_surface_set_buffer_scale(output.surface, size.buffer_scale);
    // With a fractional scale the destination fixes the surface at its logical size, whatever the
    // buffer's pixels. A destination of -1 x -1 unsets it, leaving the size to the buffer scale.
    if (output.viewport != nullptr) {
        if (fractional)
            wp_viewport_set_destination(output.viewport, output.width, output.height);
        else
            wp_viewport_set_destination(output.viewport, -1, -1);
    }
    wl_surface_attach(output.surface, buffer.buffer(), 0, 0);
    for (const PictureRect& rectangle : damage)
        wl_surface_damage_buffer(output.surface, rectangle.x, rectangle.y, rectangle.width, rectangle.height);
    static const wl_callback_listener frame_listener = {
        .done =
            [](void* data, wl_callback* callback, std::uint32_t) {
                // Runs inside wait_for_events, so the same pass of the loop can already paint this
                // output again.
                auto& output = *static_cast<Output*>(data);
                wl_callback_destroy(callback);
                output.frame_callback = nullptr;
            },
    };
    // Has to be requested before the commit, because the callback belongs to the commit that
    // follows it. Until it is done, paint leaves this output alone, which keeps each output to its
    // own pace.
    output.frame_callback = wl_surface_frame(output.surface);
    wl_callback_add_listener(output.frame_callback, &frame_listener, &output);
    wl_surface_commit(output.surface);
    // From the commit on the compositor may read these pixels, so the buffer must count as taken
    // until it is released.
    buffer.set_busy();
    // Set with the first commit on any output, without waiting for its callback. From now on
    // user_input can end a saver and give_title_key can act.
    m_shown = true;
}

// Also runs after an open that failed halfway, so the handles are tested one by one before they
// are freed.
void Session::close()
{
    if (m_display != nullptr) {
        // The outputs and the input devices go before the globals they were made from, and the
        // connection goes last. The name is passed by value, so it outlives the Output that
        // drop_output erases.
        while (!m_outputs.empty())
            drop_output(m_outputs.back()->global);
        if (m_keyboard != nullptr)
            release_keyboard();
        if (m_pointer != nullptr)
            release_pointer();
        if (m_seat != nullptr) {
            if (wl_seat_get_version(m_seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
                wl_seat_release(m_seat);
            else
                wl_seat_destroy(m_seat);
        }
        if (m_fractional_scales != nullptr)
            wp_fractional_scale_manager_v1_destroy(m_fractional_scales);
        if (m_viewporter != nullptr)
            wp_viewporter_destroy(m_viewporter);
        if (m_layer_shell != nullptr) {
            // With an older binding only the client's proxy is freed and no request is sent, since
            // the compositor would not know it.
            if (m_layer_shell_version >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
                zwlr_layer_shell_v1_destroy(m_layer_shell);
            else
                wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_layer_shell));
        }
        if (m_shm != nullptr)
            wl_shm_destroy(m_shm);
        if (m_compositor != nullptr)
            wl_compositor_destroy(m_compositor);
        if (m_registry != nullptr)
            wl_registry_destroy(m_registry);
        // The requests made above may still sit in the client's buffer. On a lost connection there
        // is nobody left to receive them.
        if (m_lost.empty())
            wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
    m_keyboard = nullptr;
    m_pointer = nullptr;
    m_seat = nullptr;
    m_fractional_scales = nullptr;
    m_viewporter = nullptr;
    m_layer_shell = nullptr;
    m_shm = nullptr;
    m_compositor = nullptr;
    m_registry = nullptr;
    m_display = nullptr;
    if (m_wake >= 0)
        ::close(m_wake);
    m_wake = -1;
}

}  // namespace

// Returns 1 if the session cannot be opened or the connection is lost on the way, and otherwise
// the status that report_outcome gives for the program's end.
int run_on_layer_shell(const LayerOptions& options)
{
    // Comes before the program's thread is made, because a new thread inherits the signal mask of
    // the one that starts it.
    const sigset_t previous_mask = block_closing_signals();

    // Never destroyed, as the window's: the program's thread may use them to the end.
    static FrameExchange& exchange = *new FrameExchange;
    // Being static, this and the exchange are reached by the lambdas below without a capture. They
    // are made on the first call, with that call's speed and clock.
    static Machine& machine = *new WindowMachine(exchange, options.speed, options.clock);

    Session session(exchange, options);
    std::string error;
    if (!session.open(error)) {
        session.close();
        restore_signal_mask(previous_mask);
        std::fprintf(stderr, "vantoli: %s\n", error.c_str());
        return 1;
    }
    // Started only once the session is open, so the failed start above has no watcher and no
    // program thread to stop.
    start_signal_watcher([] { exchange.request_close(); }, std::chrono::milliseconds(1500));

    // open has already connected the wake-up, so the program's thread finds it in place from its
    // first frame on.
    std::thread program(
        [] { run_program_thread([](Machine& on) { run_program(on, demo::start_program); }, machine, exchange); });
    exchange.wait_started();
    session.run();
    // The wake-up is taken away and the thread joined before session.close() closes the eventfd;
    // in another order the program could write to a closed descriptor, or to one reused for
    // something else.
    exchange.disconnect_window();
    program.join();
    const std::string lost = session.lost();
    session.close();
    const int status = report_outcome(exchange.outcome());
    // The program's own outcome has been reported by now, but a lost connection makes the status 1
    // even if the program ended well.
    if (!lost.empty()) {
        std::fprintf(stderr, "vantoli: %s\n", lost.c_str());
        return 1;
    }
    return status;
}

}  // namespace vantoli::wayland
