/*
 * Makes test tones and measures sound in recordings. writeTone() computes the wave and writes it
 * through libsndfile, and toneWavBytes() has it write a temporary file and reads that back.
 * toneAmplitude() and rms() measure one window of samples and give 0 if it is empty or reaches
 * outside the recording; loudness() applies rms() to one window after another.
 */
#include "tones.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include <sndfile.h>

namespace testsupport {

bool writeTone(const std::string &path, int format, int sampleRate, int channels, const Tone &tone)
{
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info))
        return false;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = sf_count_t(std::lround(tone.seconds * sampleRate));
    // 5 ms at each end, 220.5 frames at 44100 Hz, but at most a quarter of the tone: 100 frames
    // fade over 25. Without fades this is 0, so the gain below stays 1 and nothing is divided by
    // it.
    const double fadeFrames = tone.fades ? std::min(0.005 * sampleRate, frames / 4.0) : 0.0;
    // Trailing silence: libsndfile's ADPCM writers fill the rest of the last block with samples
    // left over from the block before, which would otherwise be a burst of the tone.
    const sf_count_t silentFrames = sampleRate / 10;
    std::vector<float> samples(size_t(frames + silentFrames) * size_t(channels));
    for (sf_count_t i = 0; i < frames; ++i) {
        const double edge = std::min(double(i), double(frames - 1 - i));
        const double gain =
            edge < fadeFrames ? 0.5 - 0.5 * std::cos(std::numbers::pi * edge / fadeFrames) : 1.0;
        const double phase = 2.0 * std::numbers::pi * tone.frequency * double(i) / sampleRate;
        const float sample =
            float(gain * tone.amplitude * (tone.fades ? std::sin(phase) : std::cos(phase)));
        for (int c = 0; c < channels; ++c)
            samples[size_t(i) * size_t(channels) + size_t(c)] = sample;
    }
    const sf_count_t total = frames + silentFrames;
    // A short write still goes on to sf_close(), which frees the file and can itself report a
    // failure.
    const bool written = sf_writef_float(file, samples.data(), total) == total;
    return sf_close(file) == 0 && written;
}

std::string toneWavBytes(int sampleRate, const Tone &tone)
{
    char name[] = "/tmp/zarvolt-tone-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    // mkstemp() is used to reserve a unique name; libsndfile opens the file again by its path.
    close(fd);
    std::string bytes;
    if (writeTone(name, SF_FORMAT_WAV | SF_FORMAT_PCM_16, sampleRate, 1, tone)) {
        std::ifstream in(name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    unlink(name);
    return bytes;
}

double toneAmplitude(const Samples &samples, long first, long count, double frequency, int rate)
{
    if (count <= 0 || first < 0 || first + count > long(samples.size()))
        return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    for (long i = first; i < first + count; ++i) {
        const double current = samples[size_t(i)] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    // For whole cycles of a tone of amplitude 0.5 over 4410 samples, the root of power is about
    // 0.5 * 4410 / 2 = 1102.5, which this scales back to 0.5. Rounding can push power just below
    // 0, where the root would be NaN.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(count);
}

double rms(const Samples &samples, long first, long count)
{
    if (count <= 0 || first < 0 || first + count > long(samples.size()))
        return 0.0;
    double sum = 0.0;
    for (long i = first; i < first + count; ++i)
        sum += double(samples[size_t(i)]) * samples[size_t(i)];
    return std::sqrt(sum / double(count));
}

Loudness loudness(const Samples &samples, long windowSamples, double threshold)
{
    Loudness result;
    // Samples after the last full window are left out: 1050 samples in windows of 100 give 10
    // windows. windowSamples must be above 0, or the loop would not end.
    for (long w = 0; (w + 1) * windowSamples <= long(samples.size()); ++w) {
        if (rms(samples, w * windowSamples, windowSamples) < threshold)
            continue;
        if (result.firstLoud < 0)
            result.firstLoud = w;
        result.lastLoud = w;
        ++result.loudWindows;
    }
    return result;
}

} // namespace testsupport
