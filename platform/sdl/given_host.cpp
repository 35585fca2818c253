// A window a screensaver hands over: its owner sizes it, names it and keeps
// its keys, and its end ends the program.

#include "platform/sdl/given_window.h"
#include "platform/sdl/key_translation.h"
#include "platform/sdl/window_host.h"

#include <cstdlib>

namespace vantoli::sdl {

using window::FrameExchange;

namespace {

class GivenHost final : public WindowHost {
public:
    explicit GivenHost(FrameExchange& exchange)
        : m_exchange(exchange)
    {
    }

    bool open(const GivenWindowChoice& choice, std::string& error)
    {
        std::uint32_t id = choice.id;
        if (choice.root) {
            const auto chosen = root_choice(std::getenv("XSCREENSAVER_WINDOW"), error);
            if (!chosen)
                return false;
            id = *chosen;
        }
        m_window = m_given.adopt(id, error);
        if (m_window == nullptr)
            return false;
        m_desktop = X11Desktop(m_window);
        return true;
    }

    // A lost window is an end like a close, with nothing more drawn. Nobody
    // types at a screensaver: the title screen gets its key from the machine
    // the moment it waits for one, once its picture has gone out.
    void tend() override
    {
        if (m_given.lost())
            m_exchange.request_close();
        if (m_title_key_given || !m_exchange.may_sleep_idle())
            return;
        m_title_key_given = true;
        if (const auto space = translate_key_down(SDL_SCANCODE_SPACE, SDLK_SPACE, 0))
            m_exchange.press(*space);
    }

    // A screensaver's keys are its daemon's: none reaches the program.
    bool handle(const SDL_Event& event) override
    {
        if (event.type == SDL_SYSWMEVENT)
            m_given.note(event);
        return false;
    }

    bool looks_on_the_beat() const override { return true; }
    // A screensaver opens on black: its title screen, with its call for a key,
    // is never shown. The next new frame after the machine's key is past the
    // title, since the steps before the sky's clearing change no pixel.
    bool shows_black() const override { return !m_title_key_given; }
    bool lost() const override { return m_given.lost(); }
    void close() override
    {
        m_given.release(m_window);
        m_window = nullptr;
    }

private:
    FrameExchange& m_exchange;
    GivenWindow m_given;
    bool m_title_key_given = false;
};

}  // namespace

std::unique_ptr<WindowHost> open_given_window(const GivenWindowChoice& choice, FrameExchange& exchange,
                                              std::string& error)
{
    auto host = std::make_unique<GivenHost>(exchange);
    if (!host->open(choice, error)) {
        host->close();
        return nullptr;
    }
    return host;
}

}  // namespace vantoli::sdl
