#include "generator.h"

#include <QTime>

#include <bit>

namespace fortune {

void MersenneGenerator::reseed(double seed)
{
    const auto bits = std::bit_cast<std::uint64_t>(seed);
    std::seed_seq sequence{static_cast<std::uint32_t>(bits),
                           static_cast<std::uint32_t>(bits >> 32)};
    m_engine.seed(sequence);
}

float MersenneGenerator::next()
{
    return unitFromBits(static_cast<std::uint32_t>(m_engine()));
}

float unitFromBits(std::uint32_t bits)
{
    return static_cast<float>(bits >> 8) * 0x1p-24f;
}

double secondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

} // namespace fortune
