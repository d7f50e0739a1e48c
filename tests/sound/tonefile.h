#pragma once

#include <QByteArray>
#include <QString>

namespace soundtest {

struct Tone
{
    double frequency = 440.0;
    double seconds = 0.5;
    double amplitude = 0.5;
};

// Writes a sine tone in every channel of a new sound file in libsndfile's format (an SF_FORMAT_*
// container with its encoding). Returns false if libsndfile refuses the format.
bool writeTone(const QString &path, int format, int sampleRate, int channels, const Tone &tone);

// The bytes of a 16-bit PCM mono WAV file holding tone, as Windows tools write them.
QByteArray toneWavBytes(int sampleRate, const Tone &tone);

bool writeBytes(const QString &path, const QByteArray &bytes);

} // namespace soundtest
