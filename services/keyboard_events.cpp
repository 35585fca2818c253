#include "services/keyboard_events.h"

#include "services/display.h"

#include <array>
#include <bit>
#include <cassert>

namespace vantoli {

namespace {

// The keyboard buffer: a single-producer, single-consumer ring. The machine's
// thread pushes, the program's thread polls; a key pressed while it is full is
// dropped, as a full keyboard buffer drops keys.
class KeyRing {
public:
    static constexpr std::uint32_t kCapacity = 16;

    void push(Key key)
    {
        const std::uint32_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) == kCapacity)
            return;
        m_keys[tail % kCapacity] = key;
        m_tail.store(tail + 1, std::memory_order_release);
    }

    bool pop(Key& key)
    {
        const std::uint32_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return false;
        key = m_keys[head % kCapacity];
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    bool empty() const { return m_head.load(std::memory_order_acquire) == m_tail.load(std::memory_order_acquire); }

    void clear() { m_head.store(m_tail.load(std::memory_order_acquire), std::memory_order_release); }

private:
    std::array<Key, kCapacity> m_keys{};
    std::atomic<std::uint32_t> m_head{0};
    std::atomic<std::uint32_t> m_tail{0};
};

struct Trap {
    std::atomic<bool> on{false};          // read by the machine's thread
    std::atomic<bool> remembered{false};  // a press not yet seen by check_events
    bool pending = false;
    bool stopped = false;
    bool queued = false;
    KeyHandler handler = nullptr;
};

constexpr std::uint32_t kRandomStart = 327680;

struct EventState {
    std::array<Trap, 2> traps;
    std::array<int, 2> queue{};  // trap indices in the order their handlers are due
    KeyRing keys;
    Machine* machine = nullptr;
    std::uint32_t random_state = kRandomStart;
    std::atomic<int> running_handler{-1};  // the innermost running handler's trap, read by the machine's thread
};

// Allocated once and never destroyed, like the display state.
EventState& state = *new EventState;

// Queues a pending key whose handler may run now.
void queue_if_due(int index)
{
    Trap& trap = state.traps[static_cast<std::size_t>(index)];
    if (!trap.pending || !trap.on.load(std::memory_order_relaxed) || trap.stopped || trap.handler == nullptr ||
        trap.queued)
        return;
    trap.queued = true;
    state.queue[static_cast<std::size_t>(detail::queued_handlers++)] = index;
}

// A handler is a subroutine of check_events; while it runs, its own key is
// stopped: presses only leave it pending, and it is queued again on return.
void run_handler(int index)
{
    Trap& trap = state.traps[static_cast<std::size_t>(index)];
    trap.queued = false;
    trap.pending = false;
    trap.stopped = true;
    // The handler it interrupted is the innermost again once it returns or unwinds.
    struct Running {
        int outer;
        ~Running() { state.running_handler.store(outer, std::memory_order_release); }
    } running{state.running_handler.exchange(index, std::memory_order_acq_rel)};
    trap.handler();
    trap.stopped = false;
    queue_if_due(index);
}

}  // namespace

KeyText::KeyText(Key key)
{
    if (key.character != 0) {
        m_bytes[0] = static_cast<char>(key.character);
        m_size = 1;
    } else {
        m_bytes[1] = static_cast<char>(key.scan);
        m_size = 2;
    }
}

namespace detail {

void check_events_slow()
{
    const std::uint32_t bits = attention.exchange(0, std::memory_order_acq_rel);
    if ((bits & (kMachineAttention | kLineAlarmAttention)) != 0)
        state.machine->attend(bits & (kMachineAttention | kLineAlarmAttention));

    for (int index = 0; index < 2; ++index) {
        Trap& trap = state.traps[static_cast<std::size_t>(index)];
        if (trap.remembered.exchange(false, std::memory_order_acq_rel)) {
            trap.pending = true;
            queue_if_due(index);
        }
    }
    if (queued_handlers == 0)
        return;
    const int index = state.queue[0];
    state.queue[0] = state.queue[1];
    --queued_handlers;
    run_handler(index);
}

}  // namespace detail

KeyText poll_key()
{
    check_events();
    Key key;
    if (!state.keys.pop(key))
        return {};
    return KeyText(key);
}

KeyText wait_key()
{
    for (;;) {
        check_events();
        const KeyText text = poll_key();
        if (!text.empty())
            return text;
        // A handler queued by the one that just returned starts at the next
        // check: nothing waits for a key before it has.
        if (detail::queued_handlers == 0)
            state.machine->wait_for_input();
    }
}

void enable_key_trap(TrapKey key)
{
    check_events();
    const int index = static_cast<int>(key);
    state.traps[static_cast<std::size_t>(index)].on.store(true, std::memory_order_release);
    queue_if_due(index);
}

void set_key_handler(TrapKey key, KeyHandler handler)
{
    check_events();
    const int index = static_cast<int>(key);
    state.traps[static_cast<std::size_t>(index)].handler = handler;
    queue_if_due(index);  // a press that waited for its handler
}

float seconds_since_midnight()
{
    check_events();
    // N / 100 in double lies far closer to N / 100 than to any midpoint between
    // two singles, so rounding it to single gives the correctly rounded value.
    return static_cast<float>(state.machine->hundredths_since_midnight() / 100.0);
}

void seed_random(double value)
{
    check_events();
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto byte = [bits](int n) { return static_cast<std::uint32_t>((bits >> (8 * n)) & 0xFF); };
    const std::uint32_t x = (256 * byte(5) + byte(4)) ^ (256 * byte(7) + byte(6));
    state.random_state = 256 * x + (state.random_state % 256);
}

double next_random()
{
    check_events();
    state.random_state = (state.random_state * 16598013u + 12820163u) & 0xFFFFFFu;
    return static_cast<double>(state.random_state) / 16777216.0;
}

void end_program()
{
    check_events();
    // Release the keyboard and forget every press still due, so that no handler
    // runs after this, even one that became due inside the check above.
    for (Trap& trap : state.traps) {
        trap.on.store(false, std::memory_order_release);
        trap.pending = trap.queued = false;
    }
    detail::queued_handlers = 0;
    throw ProgramEnd{};
}

void attach_machine(Machine& machine)
{
    detail::reset_display();
    for (Trap& trap : state.traps) {
        trap.on.store(false);
        trap.remembered.store(false);
        trap.pending = trap.stopped = trap.queued = false;
        trap.handler = nullptr;
    }
    detail::queued_handlers = 0;
    state.keys.clear();
    state.random_state = kRandomStart;
    state.running_handler.store(-1);
    state.machine = &machine;
    detail::attention.store(0);
    machine.start();
}

void press_key(Key key)
{
    const int index = trap_index(key);
    if (index >= 0 && state.traps[static_cast<std::size_t>(index)].on.load(std::memory_order_acquire)) {
        state.traps[static_cast<std::size_t>(index)].remembered.store(true, std::memory_order_release);
        detail::attention.fetch_or(kTrapPressAttention, std::memory_order_release);
        return;
    }
    state.keys.push(key);
}

void raise_attention(std::uint32_t machine_bits)
{
    assert((machine_bits & ~kMachineAttention) == 0);
    detail::attention.fetch_or(machine_bits, std::memory_order_release);
}

std::optional<TrapKey> running_handler()
{
    const int index = state.running_handler.load(std::memory_order_acquire);
    if (index < 0)
        return std::nullopt;
    return static_cast<TrapKey>(index);
}

bool input_waiting()
{
    return detail::attention.load(std::memory_order_acquire) != 0 || !state.keys.empty();
}

}  // namespace vantoli
