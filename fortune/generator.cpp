/*
 * Turns the time of day into a seed and the seed into a float, by integer mixing that wraps modulo
 * 2^64.
 */
#include "generator.h"

#include <QTime>

#include <bit>

namespace fortune {

void SplitMixGenerator::reseed(double seed)
{
    // Copies the double's bits instead of converting its value, which would drop the fraction of a
    // second.
    m_state = std::bit_cast<std::uint64_t>(seed);
}

float SplitMixGenerator::next()
{
    m_state += 0x9e3779b97f4a7c15;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    z ^= z >> 31;
    return unitFromBits(static_cast<std::uint32_t>(z >> 32));
}

float unitFromBits(std::uint32_t bits)
{
    // For 0xffffffff the shift leaves 16777215, giving 1 - 2^-24.
    return static_cast<float>(bits >> 8) * 0x1p-24f;
}

double secondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

} // namespace fortune
