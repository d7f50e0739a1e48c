#pragma once

#include <QVector>

namespace soundtest {

// The amplitude of the frequency component of samples[first, first + count), by Goertzel's
// algorithm: about the tone's own amplitude when the window holds whole cycles of it.
double toneAmplitude(const QVector<float> &samples, int first, int count, double frequency,
                     int rate);

double rms(const QVector<float> &samples, int first, int count);

// Where sound is heard in a recording, in windows of windowSamples.
struct Loudness
{
    int firstLoud = -1; // index of the first loud window, -1 if none is
    int lastLoud = -1;
    int loudWindows = 0;
};
Loudness loudness(const QVector<float> &samples, int windowSamples, double threshold);

} // namespace soundtest
