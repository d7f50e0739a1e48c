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

#include <algorithm>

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
// Topping up this often keeps the server's buffer nearly full, far from an underrun.
constexpr int FeedIntervalMs = 10;
constexpr qint64 FeedFrames = 4096;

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

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent), m_feedTimer(this)
{
    m_feedTimer.setInterval(FeedIntervalMs);
    connect(&m_feedTimer, &QTimer::timeout, this, &SoundPlayer::feed);
}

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
    QAudioFormat format;
    format.setSampleRate(file->sampleRate());
    format.setChannelCount(file->channels());
    format.setSampleFormat(QAudioFormat::Float);
    m_file = std::move(file);
    m_fileEnded = false;
    m_bytesWritten = 0;
    m_sink = new QAudioSink(device, format, this);
    m_sink->setBufferSize(format.bytesForDuration(BufferMicroseconds));
    connect(m_sink, &QAudioSink::stateChanged, this,
            [this, generation = m_generation](QAudio::State state) {
                onStateChanged(generation, state);
            });
    // Pushed, not pulled: Qt 6.4 pulls only at its first 20 ms tick, which the user hears.
    m_out = m_sink->start();
    if (!m_out || m_sink->error() != QAudio::NoError) {
        stop();
        return;
    }
    m_feedTimer.start();
    feed();
}

void SoundPlayer::feed()
{
    if (!m_sink || !m_out || !m_file)
        return;
    const int channels = m_file->channels();
    const qint64 frameBytes = qint64(channels) * qint64(sizeof(float));
    // The server holds a stream back until it has prebuffered, up to a buffer's worth, so a
    // shorter sound is followed by silence up to that.
    const qint64 padUpTo = m_sink->bufferSize();
    // Negative when the stream has failed; the sink's state change then releases it.
    qint64 room = m_sink->bytesFree() / frameBytes;
    while (room > 0) {
        const qint64 frames = qMin(room, FeedFrames);
        m_samples.resize(size_t(frames * channels));
        qint64 got = m_fileEnded ? 0 : m_file->readFrames(m_samples.data(), frames);
        if (got < frames) {
            m_fileEnded = true;
            const qint64 missing = padUpTo - m_bytesWritten - got * frameBytes;
            const qint64 padding =
                qBound<qint64>(0, (missing + frameBytes - 1) / frameBytes, frames - got);
            std::fill_n(m_samples.begin() + got * channels, padding * channels, 0.0f);
            got += padding;
        }
        if (got == 0)
            break;
        const qint64 bytes = got * frameBytes;
        const qint64 written =
            m_out->write(reinterpret_cast<const char *>(m_samples.data()), bytes);
        if (written > 0)
            m_bytesWritten += written;
        // A short write means the stream failed, and the sink may be gone with it.
        if (written != bytes || !m_sink || !m_out)
            return;
        room -= got;
    }
    if (m_fileEnded && m_bytesWritten >= padUpTo) {
        m_feedTimer.stop();
        // All written, but the server may still play what it holds.
        const qint64 heldUs = m_sink->format().durationForBytes(m_sink->bufferSize());
        QTimer::singleShot(int(heldUs / 1000) + ReleaseMarginMs, this,
                           [this, generation = m_generation] {
                               if (generation == m_generation)
                                   stop();
                           });
    }
}

void SoundPlayer::stop()
{
    ++m_generation;
    m_feedTimer.stop();
    QAudioSink *sink = std::exchange(m_sink, nullptr);
    m_out = nullptr;
    // Deleting the sink disconnects the stream from the server, cutting the sound off at once.
    delete sink;
    m_file.reset();
    if (sink)
        m_lastClose.start();
}

void SoundPlayer::onStateChanged(unsigned generation, QAudio::State state)
{
    if (generation != m_generation || !m_sink)
        return;
    if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError) {
        // The server failed or went away: drop the sink, the next sound opens a new one.
        m_feedTimer.stop();
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                stop();
        });
    }
}

} // namespace platform
