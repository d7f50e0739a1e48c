#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tones.h"

namespace testsupport {

// Records what a sound server plays, from a sink's monitor through parec, as mono samples at
// the server's own rate. Each block is stamped with the time it arrived: a sample's playing
// time is taken as its block's arrival less the samples after it in the block.
class SinkRecorder
{
public:
    static constexpr int Rate = 44100;

    ~SinkRecorder();
    SinkRecorder(const SinkRecorder &) = delete;
    SinkRecorder &operator=(const SinkRecorder &) = delete;

    // Records the monitor of the default sink of the environment's server, or of sink, and
    // waits for the first samples; nothing, with why in error, if it can't.
    static std::unique_ptr<SinkRecorder> start(std::string *error, const std::string &sink = {},
                                               int latencyMs = 10);

    // The index of the next sample to arrive.
    std::int64_t mark() const;
    // Waits until count samples from index first have arrived and gives them in full scale
    // (-1 to 1), or what came in timeoutMs.
    Samples samples(std::int64_t first, std::int64_t count, int timeoutMs = 5000) const;
    // Waits until nothing as loud as loud (in full scale) has played for quietMs; false after
    // timeoutMs.
    bool waitQuiet(double quietMs, double timeoutMs, double loud) const;
    // The playing time of the first sample as loud as loud that arrived after `since`, waiting
    // at most timeoutMs for it.
    std::optional<double> waitOnset(double since, double timeoutMs, double loud) const;

private:
    struct Block
    {
        double arrived;
        std::int64_t end; // index of the sample after the block's last
    };

    SinkRecorder() = default;
    void run();
    // Whether a sample as loud as threshold played at or after time. Under m_mutex.
    bool loudSince(double time, int threshold) const;
    double playedAt(const Block &block, std::int64_t index) const
    {
        return block.arrived - 1e3 * double(block.end - index) / Rate;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    // In blocks of a fixed size, so that memory grows with the recording and never doubles.
    std::deque<std::int16_t> m_data;
    std::vector<Block> m_blocks;
    bool m_ended = false;
};

} // namespace testsupport
