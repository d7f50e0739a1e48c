#include "tonefile.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtGlobal>

#include <cmath>
#include <vector>

#include <sndfile.h>

namespace soundtest {

bool writeTone(const QString &path, int format, int sampleRate, int channels, const Tone &tone)
{
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info))
        return false;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const sf_count_t frames = sf_count_t(std::lround(tone.seconds * sampleRate));
    // Short fades at both ends keep the edges of the tone from splashing into other frequencies.
    const double fadeFrames = qMin(0.005 * sampleRate, frames / 4.0);
    // Trailing silence: libsndfile's ADPCM writers fill the rest of the last block with samples
    // left over from the block before, which would otherwise be a burst of the tone.
    const sf_count_t silentFrames = sampleRate / 10;
    std::vector<float> samples(size_t(frames + silentFrames) * size_t(channels));
    for (sf_count_t i = 0; i < frames; ++i) {
        const double edge = qMin(double(i), double(frames - 1 - i));
        const double gain =
            edge < fadeFrames ? 0.5 - 0.5 * std::cos(M_PI * edge / fadeFrames) : 1.0;
        const double phase = 2.0 * M_PI * tone.frequency * double(i) / sampleRate;
        const float sample = float(gain * tone.amplitude * std::sin(phase));
        for (int c = 0; c < channels; ++c)
            samples[size_t(i) * size_t(channels) + size_t(c)] = sample;
    }
    const sf_count_t total = frames + silentFrames;
    const bool written = sf_writef_float(file, samples.data(), total) == total;
    return sf_close(file) == 0 && written;
}

QByteArray toneWavBytes(int sampleRate, const Tone &tone)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.close();
    if (!writeTone(file.fileName(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, sampleRate, 1, tone))
        return {};
    QFile written(file.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace soundtest
