#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct Tone
{
    double frequency = 440.0;
    double seconds = 0.5;
    double amplitude = 0.5;
    // Short fades keep the tone's edges from splashing into other frequencies; without them
    // the tone starts at its peak, loud from its very first sample, so its onset is exact.
    bool fades = true;
};

// Writes a tone in every channel of a new sound file in libsndfile's format (an SF_FORMAT_*
// container with its encoding). Returns false if libsndfile refuses the format.
bool writeTone(const std::string &path, int format, int sampleRate, int channels, const Tone &tone);

// The bytes of a 16-bit PCM mono WAV file holding tone, as Windows tools write them.
std::string toneWavBytes(int sampleRate, const Tone &tone);

// The part of the sink's recording that a window of samples covers, as the analyses take it.
using Samples = std::vector<float>;

// The amplitude of the frequency component of samples[first, first + count), by Goertzel's
// algorithm: about the tone's own amplitude when the window holds whole cycles of it.
double toneAmplitude(const Samples &samples, long first, long count, double frequency, int rate);

double rms(const Samples &samples, long first, long count);

// Where sound is heard in a recording, in windows of windowSamples.
struct Loudness
{
    long firstLoud = -1; // index of the first loud window, -1 if none is
    long lastLoud = -1;
    long loudWindows = 0;
};
Loudness loudness(const Samples &samples, long windowSamples, double threshold);

} // namespace testsupport
