#include "soundplayer_linux.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QMutexLocker>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// What the sound server holds ahead of the player; also how late the release of a sink may come.
constexpr qint64 BufferMicroseconds = 250'000;
constexpr int ReleaseMarginMs = 1000;
constexpr qint64 ServerNoticeMs = 100;

bool isPlayableWav(const SF_INFO &info)
{
    const int container = info.format & SF_FORMAT_TYPEMASK;
    return (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) && info.frames > 0 &&
           info.channels >= 1 && info.channels <= 2 && info.samplerate >= 1000 &&
           info.samplerate <= 384'000;
}

} // namespace

std::unique_ptr<WavFile> WavFile::open(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return {};
    // O_NONBLOCK keeps a FIFO at the path from stalling the caller until a writer comes along.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {};
    }
    SF_INFO info = {};
    SNDFILE *file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        ::close(fd);
        return {};
    }
    if (!isPlayableWav(info)) {
        sf_close(file);
        ::close(fd);
        return {};
    }
    return std::unique_ptr<WavFile>(
        new WavFile(fd, file, info.channels, info.samplerate, info.frames));
}

WavFile::WavFile(int fd, sf_private_tag *file, int channels, int sampleRate, qint64 frames)
    : m_fd(fd), m_file(file), m_channels(channels), m_sampleRate(sampleRate), m_frames(frames)
{
}

WavFile::~WavFile()
{
    sf_close(m_file);
    ::close(m_fd);
}

qint64 WavFile::readFrames(float *out, qint64 count)
{
    const sf_count_t read = sf_readf_float(m_file, out, count);
    return read > 0 ? read : 0;
}

// Hands the sink decoded frames as it asks for them, so a long file is never decoded up front.
class WavStream : public QIODevice
{
public:
    WavStream(std::unique_ptr<WavFile> file, QObject *parent)
        : QIODevice(parent), m_file(std::move(file))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    QAudioFormat format() const
    {
        QAudioFormat format;
        format.setSampleRate(m_file->sampleRate());
        format.setChannelCount(m_file->channels());
        format.setSampleFormat(QAudioFormat::Float);
        return format;
    }

    bool isSequential() const override { return true; }
    // The sink sizes its prebuffering from this, so that a sound shorter than the buffer starts.
    qint64 size() const override { return m_file->frames() * frameBytes(); }
    qint64 bytesAvailable() const override
    {
        const qint64 left = m_end ? 0 : (m_file->frames() - m_framesRead) * frameBytes();
        return qMax<qint64>(left, 0) + QIODevice::bytesAvailable();
    }
    // Also asked from the sound server's thread when the stream runs dry.
    bool atEnd() const override { return m_end; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 wanted = maxSize / frameBytes();
        if (m_end || wanted <= 0)
            return 0;
        const qint64 got = m_file->readFrames(reinterpret_cast<float *>(data), wanted);
        m_framesRead += got;
        if (got < wanted || m_framesRead >= m_file->frames())
            m_end = true;
        return got * frameBytes();
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 frameBytes() const { return qint64(m_file->channels()) * qint64(sizeof(float)); }

    std::unique_ptr<WavFile> m_file;
    qint64 m_framesRead = 0;
    std::atomic<bool> m_end = false;
};

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer()
{
    stop();
}

void SoundPlayer::request(std::unique_ptr<WavFile> file)
{
    std::unique_ptr<WavFile> superseded;
    QMutexLocker locker(&m_mutex);
    superseded = std::exchange(m_pending, std::move(file));
    m_hasRequest = true;
    if (!m_servePosted) {
        m_servePosted = true;
        QMetaObject::invokeMethod(this, &SoundPlayer::serve, Qt::QueuedConnection);
    }
}

void SoundPlayer::finish()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_finished = true;
            stop();
            // Qt 6.4 tears its sound server connection down at exit without the server's lock,
            // so a notice the server sends about a stream just closed can crash the process
            // then. Letting those notices arrive first closes that window.
            const qint64 noticesDue =
                m_lastClose.isValid() ? ServerNoticeMs - m_lastClose.elapsed() : 0;
            if (noticesDue > 0)
                QThread::msleep(static_cast<unsigned long>(noticesDue));
            {
                QMutexLocker locker(&m_mutex);
                m_pending.reset();
                m_hasRequest = false;
            }
            // Deferred deletes still run when the thread's event loop has ended.
            deleteLater();
            thread()->quit();
        },
        Qt::QueuedConnection);
}

void SoundPlayer::serve()
{
    for (;;) {
        std::unique_ptr<WavFile> file;
        {
            QMutexLocker locker(&m_mutex);
            if (!m_hasRequest) {
                m_servePosted = false;
                return;
            }
            file = std::move(m_pending);
            m_hasRequest = false;
        }
        stop();
        if (file && !m_finished)
            play(std::move(file));
    }
}

void SoundPlayer::play(std::unique_ptr<WavFile> file)
{
    // Asked anew each time, so that a sound server that went away and came back is found again.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    m_stream = new WavStream(std::move(file), this);
    const QAudioFormat format = m_stream->format();
    m_sink = new QAudioSink(device, format, this);
    m_sink->setBufferSize(format.bytesForDuration(BufferMicroseconds));
    connect(m_sink, &QAudioSink::stateChanged, this,
            [this, generation = m_generation](QAudio::State state) {
                onStateChanged(generation, state);
            });
    m_sink->start(m_stream);
    if (m_sink->error() != QAudio::NoError)
        stop();
}

void SoundPlayer::stop()
{
    ++m_generation;
    QAudioSink *sink = std::exchange(m_sink, nullptr);
    WavStream *stream = std::exchange(m_stream, nullptr);
    // The sink goes first: deleting it disconnects the stream from the server, cutting the sound
    // off at once, and it must not read from the file any more.
    delete sink;
    delete stream;
    if (sink)
        m_lastClose.start();
}

void SoundPlayer::onStateChanged(unsigned generation, QAudio::State state)
{
    if (generation != m_generation || !m_sink)
        return;
    const auto stopLater = [this, generation](int delayMs) {
        QTimer::singleShot(delayMs, this, [this, generation] {
            if (generation == m_generation)
                stop();
        });
    };
    if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
        // The server failed or went away: drop the sink, the next sound opens a new one.
        stopLater(0);
    } else if (state == QAudio::IdleState && m_sink->error() == QAudio::NoError) {
        // The file is read to its end, but the server may still play what it holds.
        const qint64 heldUs = m_sink->format().durationForBytes(m_sink->bufferSize());
        stopLater(int(heldUs / 1000) + ReleaseMarginMs);
    }
}

} // namespace platform
