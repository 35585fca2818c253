#include "platform/headless/headless_machine.h"

#include "demo/program.h"
#include "services/machine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vantoli::headless {

namespace {

// Thrown through the program to stop a run; caught only by run().
struct RunStop {
    Outcome outcome;
};

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

}  // namespace

const char* outcome_name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ended: return "ended";
    case Outcome::Waiting: return "waiting";
    case Outcome::Globes: return "globes";
    case Outcome::Seconds: return "seconds";
    }
    return "?";
}

std::uint64_t estimate_frames(const RunSettings& settings)
{
    constexpr std::uint64_t kEndless = std::numeric_limits<std::uint64_t>::max();
    if (settings.speed == 0) {
        if (settings.frame_every == 0)
            return 0;
        return settings.globe_limit == 0 ? kEndless : settings.globe_limit / settings.frame_every;
    }
    // The run as far as its first globe, counting its frames.
    RunSettings probe = settings;
    probe.globe_limit = 1;
    std::uint64_t frames = 0;
    probe.on_frame = [&frames](std::uint64_t) { ++frames; };
    HeadlessMachine machine(std::move(probe));
    const RunResult first = machine.run();
    if (first.outcome != Outcome::Globes || settings.globe_limit == 1)
        return frames;
    const double seconds = settings.globe_limit == 0
        ? std::numeric_limits<double>::infinity()
        : first.seconds + static_cast<double>(settings.globe_limit - 1) / settings.speed;
    // Frames fill the time given exactly; a run that ends first adds one for its last screen.
    const double estimate = settings.seconds_limit > 0 && settings.seconds_limit <= seconds
        ? std::ceil(settings.seconds_limit * settings.frames_per_second)
        : std::ceil(seconds * settings.frames_per_second) + 1;
    return estimate >= 1.8e19 ? kEndless : static_cast<std::uint64_t>(estimate);
}

HeadlessMachine::HeadlessMachine(RunSettings settings)
    : m_settings(std::move(settings))
{
    for (std::size_t i = 0; i < m_settings.keys.size(); ++i)
        if (m_settings.keys[i].when == ScriptItem::When::BeforeCheck)
            m_counted_checks_until = i + 1;
}

RunResult HeadlessMachine::run()
{
    m_next_key = 0;
    m_checks = 0;
    m_next_frame = m_settings.frame_every == 0 ? kNever : m_settings.frame_every * kLinesPerGlobe;
    m_pace.reset();
    m_paced_frames = 0;
    if (m_settings.speed > 0) {
        m_pace.emplace(m_settings.speed);
        m_next_frame = kNever;
    }
    Outcome outcome = Outcome::Ended;
    try {
        run_program(*this, demo::start_program);
    } catch (const RunStop& stop) {
        outcome = stop.outcome;
    }
    // A window goes on showing the last screen: the next frame has it, unless
    // the run's time is up, when the frames fill that time exactly.
    if (m_pace && m_settings.on_frame && outcome != Outcome::Seconds &&
        (m_paced_frames == 0 || screen_version() != m_framed_version)) {
        ++m_paced_frames;
        m_settings.on_frame(line_count() / kLinesPerGlobe);
    }
    const double seconds = !m_pace ? 0 : outcome == Outcome::Seconds ? m_settings.seconds_limit : m_pace->now();
    return {outcome, line_count() / kLinesPerGlobe, seconds};
}

std::int32_t HeadlessMachine::hundredths_since_midnight()
{
    return m_settings.hundredths_since_midnight;
}

bool HeadlessMachine::next_is(ScriptItem::When when) const
{
    return m_next_key < m_settings.keys.size() && m_settings.keys[m_next_key].when == when;
}

// Presses every key whose moment has come, in script order.
void HeadlessMachine::press_due_keys()
{
    while (m_next_key < m_settings.keys.size()) {
        const ScriptItem& item = m_settings.keys[m_next_key];
        const bool due = (item.when == ScriptItem::When::AfterLine && item.moment <= line_count()) ||
            (item.when == ScriptItem::When::BeforeCheck && item.moment <= m_checks);
        if (!due)
            return;
        press_key(item.key);
        ++m_next_key;
    }
}

// The next line count worth stopping at, and a check-by-check count while a key
// waits for a check number.
void HeadlessMachine::arm_alarms()
{
    std::uint64_t alarm = m_next_frame;
    if (m_settings.globe_limit != 0)
        alarm = std::min(alarm, m_settings.globe_limit * kLinesPerGlobe);
    if (next_is(ScriptItem::When::AfterLine)) {
        const std::uint64_t moment = m_settings.keys[m_next_key].moment;
        if (moment <= line_count())
            raise_attention(kStepAttention);  // its moment has passed: press it at the next check
        alarm = std::min(alarm, moment);
    }
    set_line_alarm(alarm);
    // Checks are counted one by one for as long as a key still waits for a check number.
    if (m_next_key < m_counted_checks_until)
        raise_attention(kStepAttention);
}

// Every frame whose moment comes before `before` shows the screen as it is:
// an operation is on screen the moment it is drawn, and the machine then rests
// for its charged time before the next step.
void HeadlessMachine::write_paced_frames(double before)
{
    while (static_cast<double>(m_paced_frames) / m_settings.frames_per_second < before) {
        ++m_paced_frames;
        m_framed_version = screen_version();
        if (m_settings.on_frame)
            m_settings.on_frame(line_count() / kLinesPerGlobe);
    }
}

void HeadlessMachine::start()
{
    arm_alarms();
    if (m_pace)
        m_pace->charge();
}

void HeadlessMachine::attend(std::uint32_t bits)
{
    if ((bits & kStepAttention) != 0)
        ++m_checks;
    const std::uint64_t lines = line_count();
    if (m_pace) {
        const double rested = m_pace->charge();
        if (m_settings.seconds_limit > 0 && rested >= m_settings.seconds_limit) {
            write_paced_frames(m_settings.seconds_limit);
            throw RunStop{Outcome::Seconds};
        }
        write_paced_frames(rested);
    }
    if (lines >= m_next_frame) {
        if (m_settings.on_frame)
            m_settings.on_frame(lines / kLinesPerGlobe);
        m_next_frame += m_settings.frame_every * kLinesPerGlobe;
    }
    if (m_settings.globe_limit != 0 && lines >= m_settings.globe_limit * kLinesPerGlobe)
        throw RunStop{Outcome::Globes};
    press_due_keys();
    arm_alarms();
}

void HeadlessMachine::wait_for_input()
{
    if (!next_is(ScriptItem::When::Typed))
        throw RunStop{Outcome::Waiting};
    press_key(m_settings.keys[m_next_key].key);
    ++m_next_key;
    arm_alarms();
}

}  // namespace vantoli::headless
