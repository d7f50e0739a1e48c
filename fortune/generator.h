#pragma once

#include <cstdint>

namespace fortune {

// A pseudo-random source of single-precision values r with 0 <= r < 1.
class Generator
{
public:
    virtual ~Generator() = default;
    virtual void reseed(double seed) = 0;
    virtual float next() = 0;
};

// SplitMix64: the ask reseeds on every click, so seeding must be cheap, and its output mixes
// even seeds that differ only in their last bits, as clicks a millisecond apart do.
class SplitMixGenerator final : public Generator
{
public:
    void reseed(double seed) override;
    float next() override;

private:
    std::uint64_t m_state = 0;
};

// Maps 32 random bits to a float in [0, 1). Only the top 24 bits are used, so every result is
// exact in single precision and the largest is the float just below 1; rounding can't reach 1.
float unitFromBits(std::uint32_t bits);

// The time of day in seconds since midnight, with its fraction.
double secondsSinceMidnight();

} // namespace fortune
