// vantoli-xprobe: small X client jobs for the window's end-to-end tests.
//   vantoli-xprobe close WINDOW          ask WINDOW to close (WM_DELETE_WINDOW), as a close button does
//   vantoli-xprobe wait-drawn MS         wait until the screen shows anything but black
//   vantoli-xprobe key-latency KEY MS    type KEY with xdotool; print the time until the screen changes
//   vantoli-xprobe expect-picture RAW WxH+X+Y MS [--inside-only] [--blended] [--save PREFIX]
//       wait until the screen shows RAW (640 x 480 colour indices, as vantoli-render --raw
//       writes them) scaled nearest-neighbour into the rectangle, and black everywhere
//       else (--inside-only: anything outside; --blended: a pixel may also be a blend of
//       the picture's pixels around it, as linear scaling makes); on failure say how many
//       pixels differ and write PREFIX-actual.ppm and PREFIX-diff.ppm
//   vantoli-xprobe find-picture RAW MS
//       wait until RAW shows 1:1 anywhere on the screen (inside a window's frame, say);
//       print its place as 640x480+X+Y
//   vantoli-xprobe changes PERIOD_MS COUNT
//       read the screen COUNT + 1 times PERIOD_MS apart; print how many pixels each
//       reading changed from the one before, as changed=A,B,..., and how many
//       dark-grey (colour 8) pixels each reading holds, as grey=G0,G1,...
//   vantoli-xprobe read-picture WxH+X+Y RAW
//       read the picture shown nearest-neighbour in the rectangle back into RAW (640 x 480
//       colour indices), one screen pixel a picture pixel; fails where a pixel read is
//       no colour of the palette
//   vantoli-xprobe key-to-picture KEY RAW WxH+X+Y MS
//       type KEY with xdotool; print the time until the rectangle of a 640 x 480 screen
//       shows that rectangle of RAW, 1:1

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "services/framebuffer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int fail(const std::string& message)
{
    std::fprintf(stderr, "vantoli-xprobe: %s\n", message.c_str());
    return 2;
}

// The root window's pixels, row by row, 32 bits each.
bool grab(Display* display, std::vector<unsigned long>& pixels)
{
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    pixels.resize(static_cast<std::size_t>(attributes.width) * static_cast<std::size_t>(attributes.height));
    std::size_t at = 0;
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels[at++] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return true;
}

// Elapsed time in milliseconds.
double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sends WM_DELETE_WINDOW, the message a window manager's close button sends.
int close_window(Display* display, const char* window_text)
{
    const Window window = std::strtoul(window_text, nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(display, window, False, NoEventMask, &event) == 0)
        return fail("cannot send to that window");
    XSync(display, False);
    return 0;
}

// Polls the screen every millisecond until some pixel is not black.
int wait_drawn(Display* display, double timeout)
{
    const Clock::time_point start = Clock::now();
    std::vector<unsigned long> pixels;
    while (milliseconds_since(start) < timeout) {
        if (grab(display, pixels))
            for (unsigned long pixel : pixels)
                if (pixel != 0)
                    return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fail("the screen stayed black");
}

// Types KEY and polls the screen until it differs from its state before.
int key_latency(Display* display, const char* key, double timeout)
{
    std::vector<unsigned long> before, now;
    if (!grab(display, before))
        return fail("cannot read the screen");
    const Clock::time_point start = Clock::now();
    const pid_t typist = fork();
    if (typist == 0) {
        execlp("xdotool", "xdotool", "key", key, static_cast<char*>(nullptr));
        _exit(127);
    }
    while (milliseconds_since(start) < timeout) {
        if (grab(display, now) && now != before) {
            std::printf("latency_ms=%.1f\n", milliseconds_since(start));
            waitpid(typist, nullptr, 0);
            return 0;
        }
    }
    waitpid(typist, nullptr, 0);
    return fail("the screen did not change");
}

struct Screen {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;
};

// The root window's pixels and size.
bool grab_screen(Display* display, Screen& screen)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
    screen.width = attributes.width;
    screen.height = attributes.height;
    return grab(display, screen.pixels);
}

struct Rectangle {
    int x = 0, y = 0, width = 0, height = 0;
};

// The source columns (or rows) a destination pixel overlaps when `source`
// pixels are stretched over `destination`: nearest-neighbour sampling, with
// whatever rounding, picks one of them.
std::pair<int, int> overlapped(int at, int source, int destination)
{
    const long long first = static_cast<long long>(at) * source / destination;
    const long long last = (static_cast<long long>(at + 1) * source - 1) / destination;
    return {static_cast<int>(first), static_cast<int>(last)};
}

// Whether each channel of `pixel` lies within those of the picture's pixels
// in rows and columns `row0 - 1` to `row1 + 1`, `column0 - 1` to `column1 + 1`.
bool blend_of_neighbours(unsigned long pixel, const std::vector<unsigned char>& picture, int column0, int column1,
                         int row0, int row1)
{
    using vantoli::kPalette;
    using vantoli::kScreenHeight;
    using vantoli::kScreenWidth;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned long channel = (pixel >> shift) & 0xFF;
        unsigned long low = 0xFF;
        unsigned long high = 0;
        for (int row = std::max(row0 - 1, 0); row <= std::min(row1 + 1, kScreenHeight - 1); ++row)
            for (int column = std::max(column0 - 1, 0); column <= std::min(column1 + 1, kScreenWidth - 1); ++column) {
                const unsigned long value =
                    (kPalette[picture[static_cast<std::size_t>(row) * kScreenWidth + column] & 0x0F] >> shift) & 0xFF;
                low = std::min(low, value);
                high = std::max(high, value);
            }
        if (channel < low || channel > high)
            return false;
    }
    return true;
}

// The screen's pixels that are not what the picture in `place` allows.
std::vector<bool> misplaced(const Screen& screen, const std::vector<unsigned char>& picture, const Rectangle& place,
                            bool inside_only, bool blended)
{
    using vantoli::kPalette;
    using vantoli::kScreenHeight;
    using vantoli::kScreenWidth;
    std::vector<bool> wrong(screen.pixels.size(), false);
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const unsigned long pixel = screen.pixels[static_cast<std::size_t>(y) * screen.width + x];
            const bool inside = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
            bool right = false;
            if (!inside) {
                right = inside_only || pixel == 0;
            } else {
                const auto [column0, column1] = overlapped(x - place.x, kScreenWidth, place.width);
                const auto [row0, row1] = overlapped(y - place.y, kScreenHeight, place.height);
                for (int row = row0; row <= row1 && !right; ++row)
                    for (int column = column0; column <= column1 && !right; ++column)
                        right =
                            kPalette[picture[static_cast<std::size_t>(row) * kScreenWidth + column] & 0x0F] == pixel;
                if (!right && blended)
                    right = blend_of_neighbours(pixel, picture, column0, column1, row0, row1);
            }
            wrong[static_cast<std::size_t>(y) * screen.width + x] = !right;
        }
    }
    return wrong;
}

void write_ppm(const std::string& path, const Screen& screen, const std::vector<bool>* wrong)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << screen.width << ' ' << screen.height << "\n255\n";
    for (std::size_t i = 0; i < screen.pixels.size(); ++i) {
        unsigned long pixel = screen.pixels[i];
        if (wrong != nullptr)
            pixel = (*wrong)[i] ? 0xFF0000 : (pixel == 0 ? 0 : 0x404040);
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        out.write(rgb, 3);
    }
}

// Polls the screen until it shows the picture in its place, or time runs out.
int expect_picture(Display* display, int argc, char** argv)
{
    std::ifstream raw(argv[2], std::ios::binary);
    std::vector<unsigned char> picture((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    if (picture.size() != static_cast<std::size_t>(vantoli::kScreenWidth) * vantoli::kScreenHeight)
        return fail(std::string("not a raw 640x480 picture: ") + argv[2]);
    Rectangle place;
    if (std::sscanf(argv[3], "%dx%d+%d+%d", &place.width, &place.height, &place.x, &place.y) != 4 || place.width <= 0 ||
        place.height <= 0)
        return fail(std::string("not a rectangle WxH+X+Y: ") + argv[3]);
    const double timeout = std::atof(argv[4]);
    bool inside_only = false;
    bool blended = false;
    std::string save;
    for (int i = 5; i < argc; ++i) {
        if (std::strcmp(argv[i], "--inside-only") == 0)
            inside_only = true;
        else if (std::strcmp(argv[i], "--blended") == 0)
            blended = true;
        else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc)
            save = argv[++i];
        else
            return fail(std::string("unknown option ") + argv[i]);
    }

    const Clock::time_point start = Clock::now();
    Screen screen;
    std::vector<bool> wrong;
    std::size_t count = 0;
    do {
        if (!grab_screen(display, screen))
            return fail("cannot read the screen");
        wrong = misplaced(screen, picture, place, inside_only, blended);
        count = static_cast<std::size_t>(std::count(wrong.begin(), wrong.end(), true));
        if (count == 0)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (milliseconds_since(start) < timeout);
    std::printf("%zu of %dx%d pixels differ\n", count, screen.width, screen.height);
    if (!save.empty()) {
        write_ppm(save + "-actual.ppm", screen, nullptr);
        write_ppm(save + "-diff.ppm", screen, &wrong);
    }
    return 1;
}

// Whether the picture shows 1:1 with its top left corner at (left, top).
bool shows_at(const Screen& screen, const std::vector<unsigned char>& picture, int left, int top)
{
    using vantoli::kScreenHeight;
    using vantoli::kScreenWidth;
    if (left < 0 || top < 0 || left + kScreenWidth > screen.width || top + kScreenHeight > screen.height)
        return false;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (screen.pixels[static_cast<std::size_t>(top + y) * screen.width + left + x] !=
                vantoli::kPalette[picture[static_cast<std::size_t>(y) * kScreenWidth + x] & 0x0F])
                return false;
    return true;
}

// Polls the screen until the picture shows 1:1 somewhere. Each screen pixel of
// the colour of the picture's first non-black pixel is a candidate corner.
int find_picture(Display* display, const char* raw_path, double timeout)
{
    std::ifstream raw(raw_path, std::ios::binary);
    std::vector<unsigned char> picture((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    if (picture.size() != static_cast<std::size_t>(vantoli::kScreenWidth) * vantoli::kScreenHeight)
        return fail(std::string("not a raw 640x480 picture: ") + raw_path);
    const auto first = std::find_if(picture.begin(), picture.end(), [](unsigned char index) { return index != 0; });
    if (first == picture.end())
        return fail("the picture is all black");
    const int at = static_cast<int>(first - picture.begin());
    const int first_x = at % vantoli::kScreenWidth;
    const int first_y = at / vantoli::kScreenWidth;
    const unsigned long colour = vantoli::kPalette[*first & 0x0F];

    const Clock::time_point start = Clock::now();
    Screen screen;
    do {
        if (!grab_screen(display, screen))
            return fail("cannot read the screen");
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
                if (screen.pixels[static_cast<std::size_t>(y) * screen.width + x] == colour &&
                    shows_at(screen, picture, x - first_x, y - first_y)) {
                    std::printf("%dx%d+%d+%d\n", vantoli::kScreenWidth, vantoli::kScreenHeight, x - first_x,
                                y - first_y);
                    return 0;
                }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (milliseconds_since(start) < timeout);
    return fail("the picture does not show 1:1 anywhere");
}

// Reads the screen every `period` milliseconds and says how much each reading
// changed, and how much of each is dark grey: a disc between its two fills.
int count_changes(Display* display, double period, int count)
{
    std::vector<unsigned long> before, now;
    if (!grab(display, before))
        return fail("cannot read the screen");
    const auto greys = [](const std::vector<unsigned long>& pixels) {
        return std::to_string(std::count(pixels.begin(), pixels.end(), vantoli::kPalette[8]));
    };
    Clock::time_point next = Clock::now();
    std::string changed;
    std::string grey = greys(before);
    for (int i = 0; i < count; ++i) {
        next += std::chrono::microseconds(static_cast<long long>(period * 1000));
        std::this_thread::sleep_until(next);
        if (!grab(display, now) || now.size() != before.size())
            return fail("cannot read the screen");
        std::size_t differing = 0;
        for (std::size_t at = 0; at < now.size(); ++at)
            differing += now[at] != before[at];
        if (i > 0)
            changed += ',';
        changed += std::to_string(differing);
        grey += ',';
        grey += greys(now);
        before.swap(now);
    }
    std::printf("changed=%s grey=%s\n", changed.c_str(), grey.c_str());
    return 0;
}

// Reads the picture in `place` back into colour indices: each picture pixel
// from the screen pixel whose centre samples it at a scale from 1x up.
int read_picture(Display* display, const char* rectangle, const char* raw_path)
{
    using vantoli::kScreenHeight;
    using vantoli::kScreenWidth;
    Rectangle place;
    if (std::sscanf(rectangle, "%dx%d+%d+%d", &place.width, &place.height, &place.x, &place.y) != 4 ||
        place.width < kScreenWidth || place.height < kScreenHeight)
        return fail(std::string("not a rectangle WxH+X+Y of at least 640x480: ") + rectangle);
    Screen screen;
    if (!grab_screen(display, screen))
        return fail("cannot read the screen");
    if (place.x < 0 || place.y < 0 || place.x + place.width > screen.width || place.y + place.height > screen.height)
        return fail(std::string("the rectangle leaves the screen: ") + rectangle);
    std::vector<char> picture(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const int screen_x = place.x + static_cast<int>((2LL * x + 1) * place.width / (2LL * kScreenWidth));
            const int screen_y = place.y + static_cast<int>((2LL * y + 1) * place.height / (2LL * kScreenHeight));
            const unsigned long pixel = screen.pixels[static_cast<std::size_t>(screen_y) * screen.width + screen_x];
            const auto colour = std::find(vantoli::kPalette.begin(), vantoli::kPalette.end(), pixel);
            if (colour == vantoli::kPalette.end())
                return fail("no colour of the palette at " + std::to_string(screen_x) + "," + std::to_string(screen_y));
            picture[static_cast<std::size_t>(y) * kScreenWidth + x] =
                static_cast<char>(colour - vantoli::kPalette.begin());
        }
    std::ofstream out(raw_path, std::ios::binary);
    out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
    return out ? 0 : fail(std::string("cannot write ") + raw_path);
}

// Types KEY and polls the screen until the rectangle shows RAW's, 1:1.
int key_to_picture(Display* display, int argc, char** argv)
{
    std::ifstream raw(argv[3], std::ios::binary);
    std::vector<unsigned char> picture((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    Rectangle place;
    if (picture.size() != static_cast<std::size_t>(vantoli::kScreenWidth) * vantoli::kScreenHeight)
        return fail(std::string("not a raw 640x480 picture: ") + argv[3]);
    if (std::sscanf(argv[4], "%dx%d+%d+%d", &place.width, &place.height, &place.x, &place.y) != 4 || place.x < 0 ||
        place.y < 0 || place.x + place.width > vantoli::kScreenWidth || place.y + place.height > vantoli::kScreenHeight)
        return fail(std::string("not a rectangle WxH+X+Y of the screen: ") + argv[4]);
    const double timeout = argc >= 6 ? std::atof(argv[5]) : 3000;
    const Clock::time_point start = Clock::now();
    const pid_t typist = fork();
    if (typist == 0) {
        execlp("xdotool", "xdotool", "key", argv[2], static_cast<char*>(nullptr));
        _exit(127);
    }
    Screen screen;
    while (milliseconds_since(start) < timeout) {
        if (!grab_screen(display, screen) || screen.width < vantoli::kScreenWidth)
            break;
        bool shows = true;
        for (int y = place.y; y < place.y + place.height && shows; ++y)
            for (int x = place.x; x < place.x + place.width && shows; ++x)
                shows = screen.pixels[static_cast<std::size_t>(y) * screen.width + x] ==
                    vantoli::kPalette[picture[static_cast<std::size_t>(y) * vantoli::kScreenWidth + x] & 0x0F];
        if (shows) {
            std::printf("latency_ms=%.1f\n", milliseconds_since(start));
            waitpid(typist, nullptr, 0);
            return 0;
        }
    }
    waitpid(typist, nullptr, 0);
    return fail("the rectangle did not show the picture");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return fail("usage: vantoli-xprobe close WINDOW | wait-drawn MS | key-latency KEY MS |"
                    " expect-picture RAW WxH+X+Y MS [--inside-only] [--blended] [--save PREFIX] |"
                    " find-picture RAW MS | changes PERIOD_MS COUNT | read-picture WxH+X+Y RAW |"
                    " key-to-picture KEY RAW WxH+X+Y MS");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return fail("cannot open the display");
    const std::string job = argv[1];
    if (job == "close")
        return close_window(display, argv[2]);
    if (job == "wait-drawn")
        return wait_drawn(display, std::atof(argv[2]));
    if (job == "find-picture" && argc >= 4)
        return find_picture(display, argv[2], std::atof(argv[3]));
    if (job == "expect-picture" && argc >= 5)
        return expect_picture(display, argc, argv);
    if (job == "changes" && argc >= 4)
        return count_changes(display, std::atof(argv[2]), std::atoi(argv[3]));
    if (job == "read-picture" && argc >= 4)
        return read_picture(display, argv[2], argv[3]);
    if (job == "key-to-picture" && argc >= 5)
        return key_to_picture(display, argc, argv);
    if (job == "key-latency" && argc >= 4)
        return key_latency(display, argv[2], std::atof(argv[3]));
    return fail("unknown job '" + job + "'");
}
