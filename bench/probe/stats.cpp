/*
 * Works out figures from a list of times and turns them into text, with NaN and infinity carried
 * through as the marks for no value and a timeout.
 */
#include "stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace probe {

std::size_t Samples::timeouts() const
{
    return static_cast<std::size_t>(std::count(m_values.begin(), m_values.end(), timedOut));
}

double Samples::percentile(double p) const
{
    if (m_values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    // With 10 values, p = 95 gives rank ceil(9.5) = 10, the largest; p = 0 gives 0, which the
    // clamp lifts to 1.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * sorted.size()));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

std::string formatMs(double value, int decimals)
{
    if (std::isnan(value))
        return "n/a";
    if (std::isinf(value))
        return "timeout";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace probe
