/*
 * Measures recordings by the strength of one frequency, by overall level, and by which windows
 * reach a threshold, the last built on rms(). A range that is empty or leaves the samples measures
 * 0 instead of being clipped.
 */
#include "toneanalysis.h"

#include <cmath>

namespace soundtest {

double toneAmplitude(const QVector<float> &samples, int first, int count, double frequency,
                     int rate)
{
    if (count <= 0 || first < 0 || first + count > samples.size())
        return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (int i = first; i < first + count; ++i) {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    // A sine of amplitude A over N samples gives a magnitude near A * N / 2, so 1200 over 4800
    // samples means 0.5. Rounding can bring the power just below zero, hence the qMax.
    return 2.0 * std::sqrt(qMax(power, 0.0)) / count;
}

double rms(const QVector<float> &samples, int first, int count)
{
    if (count <= 0 || first < 0 || first + count > samples.size())
        return 0.0;
    double sum = 0.0;
    for (int i = first; i < first + count; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / count);
}

Loudness loudness(const QVector<float> &samples, int windowSamples, double threshold)
{
    Loudness result;
    // Only whole windows count: 1000 samples in windows of 480 make two, and the last 40 are
    // ignored.
    for (int w = 0; (w + 1) * windowSamples <= samples.size(); ++w) {
        if (rms(samples, w * windowSamples, windowSamples) < threshold)
            continue;
        if (result.firstLoud < 0)
            result.firstLoud = w;
        result.lastLoud = w;
        ++result.loudWindows;
    }
    return result;
}

} // namespace soundtest
