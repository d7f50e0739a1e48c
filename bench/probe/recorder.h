#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace probe {

// Records what the sound server plays: parec on the null sink's monitor at low latency, each
// block stamped with the time it arrived. A sample's playing time is taken as its block's
// arrival less the samples after it in the block, the same for our program and for paplay.
class Recorder
{
public:
    static constexpr int rate = 44100;
    // A quarter of full scale: far above the null sink's silence (exact zeros) and far below
    // the test tones.
    static constexpr int loud = 8192;

    explicit Recorder(const std::string &monitorSource);
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Waits until the last quietMs played were silent; false after timeoutMs.
    bool waitQuiet(double quietMs, double timeoutMs);
    // The playing time of the first loud sample that arrived after `since`, waiting at most
    // timeoutMs for it.
    std::optional<double> waitOnset(double since, double timeoutMs);

private:
    struct Block
    {
        double arrived;
        std::int64_t firstLoud; // frame offset in the block, or -1
        std::int64_t frames;
    };

    void run();

    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Block> m_blocks;
    double m_lastLoudAt = -1;
    bool m_ended = false;
};

} // namespace probe
