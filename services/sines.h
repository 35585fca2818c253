#pragma once

// The machine's sine and cosine: always exactly std::sin and std::cos of the
// argument, bit for bit. A program takes them at few arguments, again and
// again (a globe at 39 radians), so each result is remembered in a small
// two-way table keyed by the argument's bits and served from there the next
// time. Both ways of a set are looked at; a new argument takes the first way
// and moves the one there to the second, so two arguments sharing a set both
// stay.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vantoli {

namespace detail {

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

    // The entry of `radians`, computed and remembered the first time.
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

extern SineMemo sine_memo;

}  // namespace detail

inline double sine(double radians)
{
    return detail::sine_memo.entry(radians).sine;
}

inline double cosine(double radians)
{
    return detail::sine_memo.entry(radians).cosine;
}

}  // namespace vantoli
