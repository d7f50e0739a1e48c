#include "pulseplayer_linux.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <pulse/pulseaudio.h>
#include <sndfile.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

// What the server holds ahead of us. The first write fills it, and playback starts with it, so
// it costs nothing in latency; it only has to outlast a busy moment on our side.
constexpr uint32_t BufferMicroseconds = 200'000;
constexpr int64_t FeedFrames = 4096;

bool isPlayableWav(const SF_INFO &info)
{
    const int container = info.format & SF_FORMAT_TYPEMASK;
    return (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX) && info.frames > 0 &&
           info.channels >= 1 && info.channels <= 2 && info.samplerate >= 1000 &&
           info.samplerate <= 384'000;
}

void release(pa_operation *operation)
{
    if (operation)
        pa_operation_unref(operation);
}

class LoopLock
{
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : m_loop(loop)
    {
        pa_threaded_mainloop_lock(m_loop);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *m_loop;
};

// Takes over a stream let go while the server was still making it.
void disconnectWhenMade(pa_stream *stream, void *)
{
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        pa_stream_disconnect(stream);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        break;
    default:
        break;
    }
}

} // namespace

std::unique_ptr<WavFile> WavFile::fromDescriptor(int fd)
{
    if (fd < 0)
        return {};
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
    return std::unique_ptr<WavFile>(new WavFile(fd, file, info.channels, info.samplerate));
}

WavFile::WavFile(int fd, sf_private_tag *file, int channels, int sampleRate)
    : m_fd(fd), m_file(file), m_channels(channels), m_sampleRate(sampleRate)
{
}

WavFile::~WavFile()
{
    sf_close(m_file);
    ::close(m_fd);
}

int64_t WavFile::readFrames(float *out, int64_t count)
{
    const sf_count_t read = sf_readf_float(m_file, out, count);
    return read > 0 ? read : 0;
}

std::unique_ptr<PulsePlayer> PulsePlayer::start()
{
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    pa_threaded_mainloop *loop = wakeFd >= 0 ? pa_threaded_mainloop_new() : nullptr;
    if (!loop) {
        if (wakeFd >= 0)
            ::close(wakeFd);
        return {};
    }
    std::unique_ptr<PulsePlayer> player(new PulsePlayer(loop, wakeFd));
    if (!player->m_wakeEvent || pa_threaded_mainloop_start(loop) < 0)
        return {};
    return player;
}

PulsePlayer::PulsePlayer(pa_threaded_mainloop *loop, int wakeFd) : m_loop(loop), m_wakeFd(wakeFd)
{
    // The loop's thread is not running yet, so no lock is needed.
    const pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    m_wakeEvent = api->io_new(
        pa_threaded_mainloop_get_api(m_loop), m_wakeFd, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api *, pa_io_event *, int, pa_io_event_flags_t, void *player) {
            static_cast<PulsePlayer *>(player)->takeRequest();
        },
        this);
}

PulsePlayer::~PulsePlayer()
{
    {
        LoopLock lock(m_loop);
        closeStream();
        m_pending.reset();
        if (m_wakeEvent)
            pa_threaded_mainloop_get_api(m_loop)->io_free(m_wakeEvent);
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    if (m_requestFd >= 0)
        ::close(m_requestFd);
    ::close(m_wakeFd);
}

uint64_t PulsePlayer::play(int fd)
{
    uint64_t request = 0;
    {
        std::lock_guard lock(m_requestMutex);
        // A request the player has not come to yet is overtaken, as a sound playing would be.
        if (m_requestFd >= 0)
            ::close(m_requestFd);
        m_requestFd = fd;
        m_requested = true;
        request = ++m_lastRequest;
    }
    ::eventfd_write(m_wakeFd, 1);
    return request;
}

void PulsePlayer::waitUntilOver(uint64_t request)
{
    std::unique_lock lock(m_overMutex);
    m_overChanged.wait(lock, [&] { return m_over >= request; });
}

void PulsePlayer::stop()
{
    {
        LoopLock lock(m_loop);
        closeStream();
        dropPending();
    }
    markOver(std::numeric_limits<uint64_t>::max());
}

void PulsePlayer::markOver(uint64_t request)
{
    {
        std::lock_guard lock(m_overMutex);
        m_over = std::max(m_over, request);
    }
    m_overChanged.notify_all();
}

void PulsePlayer::dropPending()
{
    m_pending.reset();
    markOver(m_pendingRequest);
}

void PulsePlayer::takeRequest()
{
    eventfd_t count = 0;
    ::eventfd_read(m_wakeFd, &count);
    int fd = -1;
    uint64_t request = 0;
    {
        std::lock_guard lock(m_requestMutex);
        if (!std::exchange(m_requested, false))
            return;
        fd = std::exchange(m_requestFd, -1);
        request = m_lastRequest;
    }
    closeStream();
    // Those overtaken before the player came to them are over too.
    markOver(request - 1);
    m_pending = WavFile::fromDescriptor(fd);
    m_pendingRequest = request;
    if (!m_pending) {
        markOver(request);
        return;
    }
    playPending();
}

void PulsePlayer::playPending()
{
    const pa_context_state_t state =
        m_context ? pa_context_get_state(m_context) : PA_CONTEXT_TERMINATED;
    if (state == PA_CONTEXT_READY)
        startStream();
    else if (!PA_CONTEXT_IS_GOOD(state))
        connect(); // the first sound, or the server went away since the last one
    // Otherwise still connecting: the sound starts when the connection is ready.
}

void PulsePlayer::connect()
{
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_unref(m_context);
    }
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Zarvolt");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "org.zarvolt.Zarvolt");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "org.zarvolt.Zarvolt");
    m_context =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), nullptr, properties);
    pa_proplist_free(properties);
    if (!m_context) {
        dropPending();
        return;
    }
    pa_context_set_state_callback(
        m_context,
        [](pa_context *, void *player) { static_cast<PulsePlayer *>(player)->onContextState(); },
        this);
    // Starting a sound server is the desktop session's business, and would stall the caller.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        dropPending();
}

void PulsePlayer::onContextState()
{
    const pa_context_state_t state = pa_context_get_state(m_context);
    if (state == PA_CONTEXT_READY && m_pending)
        startStream();
    else if (!PA_CONTEXT_IS_GOOD(state))
        dropPending(); // no server: silence, and the next sound tries again
}

void PulsePlayer::startStream()
{
    std::unique_ptr<WavFile> file = std::move(m_pending);
    const uint64_t request = m_pendingRequest;
    pa_sample_spec samples = {};
    samples.format = PA_SAMPLE_FLOAT32NE;
    samples.rate = uint32_t(file->sampleRate());
    samples.channels = uint8_t(file->channels());
    pa_stream *stream = pa_stream_new(m_context, "Zarvolt sound", &samples, nullptr);
    if (!stream) {
        markOver(request);
        return;
    }
    m_stream = stream;
    m_file = std::move(file);
    m_playingRequest = request;
    m_fileEnded = false;
    pa_stream_set_state_callback(
        stream,
        [](pa_stream *s, void *player) { static_cast<PulsePlayer *>(player)->onStreamState(s); },
        this);
    pa_stream_set_write_callback(
        stream,
        [](pa_stream *, size_t bytes, void *player) {
            static_cast<PulsePlayer *>(player)->feed(bytes);
        },
        this);
    pa_buffer_attr buffer = {};
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(pa_usec_to_bytes(BufferMicroseconds, &samples));
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = uint32_t(-1);
    if (pa_stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) <
        0)
        closeStream();
}

void PulsePlayer::closeStream()
{
    pa_stream *stream = std::exchange(m_stream, nullptr);
    m_file.reset();
    if (!stream)
        return;
    markOver(m_playingRequest);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (pa_stream_get_state(stream) == PA_STREAM_CREATING) {
        // The server is still making it and it cannot be disconnected before it is made: it
        // would stay there, silent, for as long as we are connected.
        pa_stream_set_state_callback(stream, &disconnectWhenMade, nullptr);
        return;
    }
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    // Disconnecting takes the stream off the server at once, which cuts the sound off.
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void PulsePlayer::feed(size_t bytes)
{
    if (!m_stream || !m_file || m_fileEnded)
        return;
    const int channels = m_file->channels();
    const size_t frameBytes = size_t(channels) * sizeof(float);
    int64_t room = int64_t(bytes / frameBytes);
    while (room > 0) {
        const int64_t frames = std::min(room, FeedFrames);
        m_samples.resize(size_t(frames * channels));
        const int64_t got = m_file->readFrames(m_samples.data(), frames);
        if (got > 0 && pa_stream_write(m_stream, m_samples.data(), size_t(got) * frameBytes,
                                       nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return; // the stream failed; its state change lets it go
        if (got < frames) {
            m_fileEnded = true;
            // A sound shorter than the server's buffer would wait for the buffer to fill.
            release(pa_stream_trigger(m_stream, nullptr, nullptr));
            release(pa_stream_drain(
                m_stream,
                [](pa_stream *s, int, void *player) {
                    static_cast<PulsePlayer *>(player)->onDrained(s);
                },
                this));
            return;
        }
        room -= got;
    }
}

void PulsePlayer::onStreamState(pa_stream *stream)
{
    if (stream == m_stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        closeStream();
}

void PulsePlayer::onDrained(pa_stream *stream)
{
    // A stream cut off before it finished playing is unreferenced already, and is not ours.
    if (stream == m_stream)
        closeStream();
}

} // namespace platform
