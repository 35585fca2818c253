#pragma once

// One wl_shm buffer of 32-bit XRGB pixels in a memory file of its own.

#include "platform/window/picture_painter.h"

#include <cstddef>
#include <memory>
#include <string>

struct wl_buffer;
struct wl_shm;

namespace vantoli::wayland {

class SharedMemoryBuffer {
public:
    // Makes a buffer of `width` x `height` pixels; nothing, with `error` set, on failure.
    static std::unique_ptr<SharedMemoryBuffer> make(wl_shm* shm, int width, int height, std::string& error);
    ~SharedMemoryBuffer();
    SharedMemoryBuffer(const SharedMemoryBuffer&) = delete;
    SharedMemoryBuffer& operator=(const SharedMemoryBuffer&) = delete;

    wl_buffer* buffer() const { return m_buffer; }
    window::PixelTarget target() const;
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The compositor holds it from a commit until it releases it.
    bool busy() const { return m_busy; }
    void set_busy() { m_busy = true; }

private:
    SharedMemoryBuffer() = default;
    static void released(void* data, wl_buffer* buffer);

    wl_buffer* m_buffer = nullptr;
    void* m_pixels = nullptr;
    std::size_t m_bytes = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_busy = false;
};

}  // namespace vantoli::wayland
