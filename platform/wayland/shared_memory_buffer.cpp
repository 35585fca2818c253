/*
 * Shares pixels with the compositor through a memory file, mapped here and offered there as a
 * wl_shm pool. The file is created, sized and mapped before the compositor hears of it, so a
 * failure up to then needs only local cleanup. The busy flag falls when the release event is
 * dispatched.
 */
#include "platform/wayland/shared_memory_buffer.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace vantoli::wayland {

std::unique_ptr<SharedMemoryBuffer> SharedMemoryBuffer::make(wl_shm* shm, int width, int height, std::string& error)
{
    std::unique_ptr<SharedMemoryBuffer> made(new SharedMemoryBuffer);
    const long long stride = 4LL * width;
    const long long bytes = stride * height;
    // The protocol carries the pool's size as a signed 32-bit number: 32768 x 16384 makes 2^31
    // bytes, one too many.
    if (width <= 0 || height <= 0 || bytes > INT32_MAX) {
        error = "an output of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is out of reach";
        return nullptr;
    }
    const int file = memfd_create("vantoli-output", MFD_CLOEXEC);
    if (file < 0) {
        error = std::string("cannot make a buffer for the compositor: ") + std::strerror(errno);
        return nullptr;
    }
    // A new memory file is empty, and touching mapped pages past its end would raise SIGBUS.
    if (ftruncate(file, bytes) != 0) {
        error = std::string("cannot make a buffer for the compositor: ") + std::strerror(errno);
        close(file);
        return nullptr;
    }
    void* pixels = mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (pixels == MAP_FAILED) {
        error = std::string("cannot map a buffer for the compositor: ") + std::strerror(errno);
        close(file);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, file, static_cast<std::int32_t>(bytes));
    made->m_buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory; the pool and the file are no longer needed.
    wl_shm_pool_destroy(pool);
    close(file);
    made->m_pixels = pixels;
    made->m_bytes = static_cast<std::size_t>(bytes);
    made->m_width = width;
    made->m_height = height;
    static const wl_buffer_listener listener = {.release = &SharedMemoryBuffer::released};
    // The library keeps both pointers, hence the static listener and an object that stays at one
    // heap address.
    wl_buffer_add_listener(made->m_buffer, &listener, made.get());
    return made;
}

SharedMemoryBuffer::~SharedMemoryBuffer()
{
    // The null checks cover an object abandoned halfway through make().
    if (m_buffer != nullptr)
        wl_buffer_destroy(m_buffer);
    if (m_pixels != nullptr)
        munmap(m_pixels, m_bytes);
}

window::PixelTarget SharedMemoryBuffer::target() const
{
    // The pitch counts pixels, not bytes, so it equals the width.
    return {static_cast<std::uint32_t*>(m_pixels), m_width, m_width, m_height};
}

void SharedMemoryBuffer::released(void* data, wl_buffer*)
{
    static_cast<SharedMemoryBuffer*>(data)->m_busy = false;
}

}  // namespace vantoli::wayland
