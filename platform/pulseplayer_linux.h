#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;
struct sf_private_tag;

namespace platform {

// A RIFF WAVE file opened for decoding, its samples read on demand.
class WavFile
{
public:
    // Opens the file if it is a regular file holding a WAV sound that can be played, else gives
    // null. Reads only the header, and never blocks on a FIFO or a device standing at the path.
    static std::unique_ptr<WavFile> open(const char *hostPath);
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

    // Any thread: cuts off the sound playing and plays file instead, or nothing if it is null.
    void play(std::unique_ptr<WavFile> file);

private:
    explicit PulsePlayer(pa_threaded_mainloop *loop);

    // All of these run with the loop's lock held.
    void connect();
    void startStream();
    void closeStream();
    void feed(size_t bytes);
    void onContextState();
    void onStreamState(pa_stream *stream);
    void onDrained(pa_stream *stream);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::unique_ptr<WavFile> m_pending; // waits for the connection to the server
    std::unique_ptr<WavFile> m_file;    // plays on m_stream
    bool m_fileEnded = false;
    std::vector<float> m_samples;
};

} // namespace platform
