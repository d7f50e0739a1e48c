#pragma once

#include <QAudio>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QAudioSink;
class QIODevice;
class QString;
struct sf_private_tag;

namespace platform {

// A RIFF WAVE file opened for decoding, its samples read on demand.
class WavFile
{
public:
    // Opens path if it is a regular file holding a WAV sound that can be played, else gives null.
    // Reads only the header, and never blocks on a FIFO or a device standing at path.
    static std::unique_ptr<WavFile> open(const QString &path);
    ~WavFile();
    WavFile(const WavFile &) = delete;
    WavFile &operator=(const WavFile &) = delete;

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    qint64 frames() const { return m_frames; }
    // Decodes up to count frames as interleaved floats in [-1, 1]; 0 at the end or on an error.
    qint64 readFrames(float *out, qint64 count);

private:
    WavFile(int fd, sf_private_tag *file, int channels, int sampleRate, qint64 frames);

    int m_fd = -1;
    sf_private_tag *m_file = nullptr;
    int m_channels = 0;
    int m_sampleRate = 0;
    qint64 m_frames = 0;
};

// Plays one sound at a time through the default audio output, on the thread it lives in.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // Any thread: cuts off the sound playing and plays file instead, or nothing if file is null.
    // Requests that arrive faster than the player takes them up replace each other.
    void request(std::unique_ptr<WavFile> file);
    // Any thread: stops playback, deletes the player and ends the thread it lives in.
    void finish();

private:
    void serve();
    void play(std::unique_ptr<WavFile> file);
    void feed();
    void stop();
    void onStateChanged(unsigned generation, QAudio::State state);

    QMutex m_mutex;
    std::unique_ptr<WavFile> m_pending; // guarded by m_mutex
    bool m_hasRequest = false;          // guarded by m_mutex
    bool m_servePosted = false;         // guarded by m_mutex

    bool m_finished = false;
    unsigned m_generation = 0;
    QAudioSink *m_sink = nullptr;
    // The sink owns it and may delete it when the server goes away.
    QPointer<QIODevice> m_out;
    std::unique_ptr<WavFile> m_file;
    bool m_fileEnded = false;
    qint64 m_bytesWritten = 0;
    std::vector<float> m_samples;
    QTimer m_feedTimer;
    QElapsedTimer m_lastClose;
};

} // namespace platform
