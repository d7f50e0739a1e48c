#pragma once

#include <limits>
#include <string>
#include <vector>

namespace probe {

// A set of measured times; a timed-out measurement counts as infinitely long, so it shows up
// in the high percentiles instead of vanishing.
class Samples
{
public:
    static constexpr double timedOut = std::numeric_limits<double>::infinity();

    void add(double value) { m_values.push_back(value); }
    std::size_t size() const { return m_values.size(); }
    std::size_t timeouts() const;
    bool empty() const { return m_values.empty(); }
    // Nearest-rank percentile, p in [0, 100]; NaN when empty.
    double percentile(double p) const;
    double median() const { return percentile(50); }

private:
    std::vector<double> m_values;
};

// "12.3", or ">limit" for a timeout, or "n/a" for no value.
std::string formatMs(double value, int decimals = 1);

} // namespace probe
