#include "services/keyboard_events.h"

#include "services/internal.h"
#include "services/machine.h"

#include <array>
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

// One key trap, F1's or F2's. A press moves it through these states:
//   off         `on` is false: presses of its key go into the key buffer.
//   remembered  the machine's thread saw a press while `on` and raised the
//               attention word; no check_events has seen it yet.
//   pending     check_events took the press over; it waits until the trap is
//               on, has a handler, and that handler is not running.
//   queued      in the handler queue (at most once); the next check_events that
//               reaches it takes it out and runs the handler.
//   stopped     its handler is running: a press only leaves it pending again,
//               and it is queued once more when the handler returns.
// The states overlap, hence one flag each: a press can be remembered while the
// trap is pending, and a trap can be pending while stopped. Presses in one state
// merge into one. end_program and attach_machine put every trap off.
struct Trap {
    std::atomic<bool> on{false};  // read by the machine's thread
    std::atomic<bool> remembered{false};
    bool pending = false;
    bool stopped = false;
    bool queued = false;
    KeyHandler handler = nullptr;
};

struct EventState {
    std::array<Trap, 2> traps;
    std::array<int, 2> queue{};  // trap indices in the order their handlers are due
    KeyRing keys;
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
    state.queue[static_cast<std::size_t>(attention::queued_handlers++)] = index;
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

static_assert((attention::kTrapPress & (kMachineAttention | kLineAlarmAttention)) == 0);

void attention::serve()
{
    const std::uint32_t bits = word.exchange(0, std::memory_order_acq_rel);
    if ((bits & (kMachineAttention | kLineAlarmAttention)) != 0)
        internal::attached_machine().attend(bits & (kMachineAttention | kLineAlarmAttention));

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
        if (attention::queued_handlers == 0)
            internal::attached_machine().wait_for_input();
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

void end_program()
{
    check_events();
    // Release the keyboard and forget every press still due, so that no handler
    // runs after this, even one that became due inside the check above.
    for (Trap& trap : state.traps) {
        trap.on.store(false, std::memory_order_release);
        trap.pending = trap.queued = false;
    }
    attention::queued_handlers = 0;
    throw ProgramEnd{};
}

void internal::reset_traps_and_keys()
{
    for (Trap& trap : state.traps) {
        trap.on.store(false);
        trap.remembered.store(false);
        trap.pending = trap.stopped = trap.queued = false;
        trap.handler = nullptr;
    }
    attention::queued_handlers = 0;
    state.keys.clear();
    state.running_handler.store(-1);
}

void press_key(Key key)
{
    const int index = trap_index(key);
    if (index >= 0 && state.traps[static_cast<std::size_t>(index)].on.load(std::memory_order_acquire)) {
        state.traps[static_cast<std::size_t>(index)].remembered.store(true, std::memory_order_release);
        attention::raise(attention::kTrapPress);
        return;
    }
    state.keys.push(key);
}

void raise_attention(std::uint32_t machine_bits)
{
    assert((machine_bits & ~kMachineAttention) == 0);
    attention::raise(machine_bits);
}

void lower_attention(std::uint32_t machine_bits)
{
    assert((machine_bits & ~kMachineAttention) == 0);
    attention::word.fetch_and(~machine_bits, std::memory_order_acq_rel);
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
    return attention::word.load(std::memory_order_acquire) != 0 || !state.keys.empty();
}

bool trap_press_waiting()
{
    return state.traps[0].remembered.load(std::memory_order_acquire) ||
        state.traps[1].remembered.load(std::memory_order_acquire);
}

}  // namespace vantoli
