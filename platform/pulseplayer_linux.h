#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct pa_context;
struct pa_io_event;
struct pa_stream;
struct pa_threaded_mainloop;
struct sf_private_tag;

namespace platform {

// A RIFF WAVE file opened for decoding, its samples read on demand.
class WavFile
{
public:
    // Takes over fd, a regular file open for reading, and gives the sound it holds if it is a
    // WAV sound that can be played, else null. Reads only the header.
    static std::unique_ptr<WavFile> fromDescriptor(int fd);
    ~WavFile();
    WavFile(const WavFile &) = delete;
    WavFile &operator=(const WavFile &) = delete;

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    // Decodes up to count frames as interleaved floats in [-1, 1]; 0 at the end or on an error.
    int64_t readFrames(float *out, int64_t count);

private:
    WavFile(int fd, sf_private_tag *file, int channels, int sampleRate);

    int m_fd = -1;
    sf_private_tag *m_file = nullptr;
    int m_channels = 0;
    int m_sampleRate = 0;
};

// Plays one sound at a time on the PulseAudio server (or one that speaks its protocol), from a
// thread of its own. A server that went away is connected to again at the next sound.
class PulsePlayer
{
public:
    // Null when the player's thread cannot be started.
    static std::unique_ptr<PulsePlayer> start();
    ~PulsePlayer();
    PulsePlayer(const PulsePlayer &) = delete;
    PulsePlayer &operator=(const PulsePlayer &) = delete;

    // Any thread, and returns at once: cuts off the sound playing and plays the file open on fd
    // instead, taking the descriptor over; -1 plays nothing. Gives the request's number, for
    // waitUntilOver.
    uint64_t play(int fd);
    // Waits until the sound of that request has played to its end, been cut off, or turned out
    // to be silence. Any thread but the player's.
    void waitUntilOver(uint64_t request);
    // Cuts off the sound playing and lets every waiter go.
    void stop();

private:
    PulsePlayer(pa_threaded_mainloop *loop, int wakeFd);

    // All of these run on the player's thread, with the loop's lock held.
    void takeRequest();
    void playPending();
    void connect();
    void startStream();
    void closeStream();
    void feed(size_t bytes);
    void onContextState();
    void onStreamState(pa_stream *stream);
    void onDrained(pa_stream *stream);
    void dropPending();
    void markOver(uint64_t request);

    pa_threaded_mainloop *m_loop = nullptr;
    // The callers' requests reach the player's thread through an eventfd, so that asking for a
    // sound never waits for that thread to let go of the loop.
    int m_wakeFd = -1;
    pa_io_event *m_wakeEvent = nullptr;
    std::mutex m_requestMutex;
    int m_requestFd = -1;       // guarded by m_requestMutex; the latest request's file
    bool m_requested = false;   // guarded by m_requestMutex
    uint64_t m_lastRequest = 0; // guarded by m_requestMutex
    // Every request up to this one is over; requests are taken in order, and each cuts off the
    // ones before it.
    uint64_t m_over = 0; // guarded by m_overMutex
    std::mutex m_overMutex;
    std::condition_variable m_overChanged;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::unique_ptr<WavFile> m_pending; // waits for the connection to the server
    uint64_t m_pendingRequest = 0;
    std::unique_ptr<WavFile> m_file; // plays on m_stream
    uint64_t m_playingRequest = 0;
    bool m_fileEnded = false;
    std::vector<float> m_samples;
};

} // namespace platform
