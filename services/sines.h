#pragma once

// The machine's sine and cosine: always exactly std::sin and std::cos of the
// argument, bit for bit. A program takes them at few arguments, again and
// again (a globe at 39 radians), so each result is remembered and served from
// memory the next time.
//
// A value kept in single precision (a program variable) is looked up by its 32
// stored bits in one slot, picked by a shift and a mask: the low three bits of
// the exponent and the top six of the fraction, so that arguments of eight
// neighbouring binades, 64 to a binade, each have a slot of their own. A new
// argument takes the slot from the one there. Any other double has a small
// two-way memo keyed by its 64 bits.

#include <array>
#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>

namespace vantoli {

namespace detail {

class SingleSineMemo {
public:
    static constexpr int kSlotBits = 9;
    static constexpr std::uint32_t kSlots = 1u << kSlotBits;
    static constexpr int kShift = 23 - 6;  // three exponent bits above six fraction bits

    SingleSineMemo();

    static std::uint32_t slot_of(std::uint32_t key) { return (key >> kShift) & (kSlots - 1); }

    double sine(float radians)
    {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(radians);
        const std::uint32_t slot = slot_of(key);
        if (m_keys[slot] != key) [[unlikely]]
            remember(slot, key);
        return m_sines[slot];
    }
    double cosine(float radians)
    {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(radians);
        const std::uint32_t slot = slot_of(key);
        if (m_keys[slot] != key) [[unlikely]]
            remember(slot, key);
        return m_cosines[slot];
    }

    // Whether `radians` is remembered (for the tests).
    bool holds(float radians) const
    {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(radians);
        return m_keys[slot_of(key)] == key;
    }

private:
    [[gnu::noinline, gnu::cold]] void remember(std::uint32_t slot, std::uint32_t key);

    // Three arrays that a slot indexes alike, with no multiply by an entry's size.
    std::array<std::uint32_t, kSlots> m_keys;
    std::array<double, kSlots> m_sines;
    std::array<double, kSlots> m_cosines;
};

class SineMemo {
public:
    static constexpr int kSetBits = 8;
    static constexpr std::uint32_t kSets = 1u << kSetBits;

    struct Entry {
        std::uint64_t key;  // the argument's bits
        double sine;
        double cosine;
    };

    SineMemo();

    // Fibonacci hashing: the argument's bits times 2^64 / golden ratio, top bits.
    static std::uint32_t set_of(std::uint64_t key)
    {
        return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSetBits));
    }

    // The entry of `radians`, computed and remembered the first time. Both
    // ways of a set are looked at; a new argument takes the first way and
    // moves the one there to the second, so two arguments sharing a set both
    // stay.
    const Entry& entry(double radians)
    {
        const std::uint64_t key = std::bit_cast<std::uint64_t>(radians);
        Way& set = m_sets[set_of(key)];
        if (set[0].key == key) [[likely]]
            return set[0];
        if (set[1].key == key) [[likely]]
            return set[1];
        return remember(set, key, radians);
    }

    // Whether `radians` is remembered (for the tests).
    bool holds(double radians) const
    {
        const std::uint64_t key = std::bit_cast<std::uint64_t>(radians);
        const Way& set = m_sets[set_of(key)];
        return set[0].key == key || set[1].key == key;
    }

private:
    using Way = std::array<Entry, 2>;
    static const Entry& remember(Way& set, std::uint64_t key, double radians);

    std::array<Way, kSets> m_sets;
};

extern SingleSineMemo single_sine_memo;
extern SineMemo sine_memo;

}  // namespace detail

// A value stored in single precision that hands over what it stores.
template <typename Value>
concept StoredInSingle = requires(const Value& value)
{
    {
        value.stored()
        } -> std::same_as<float>;
};

inline double sine(double radians)
{
    return detail::sine_memo.entry(radians).sine;
}

inline double cosine(double radians)
{
    return detail::sine_memo.entry(radians).cosine;
}

// Of a program variable: the same results, looked up by its stored bits.
template <StoredInSingle Value> double sine(const Value& radians)
{
    return detail::single_sine_memo.sine(radians.stored());
}

template <StoredInSingle Value> double cosine(const Value& radians)
{
    return detail::single_sine_memo.cosine(radians.stored());
}

}  // namespace vantoli
