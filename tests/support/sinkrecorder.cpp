/*
 * Runs parec as a child process and reads a sink's monitor on a background thread, so a test can
 * ask what was played and when. The reader appends samples and stamped blocks under m_mutex and
 * signals m_arrived. The queries run on the caller's thread, take the same mutex and sleep on that
 * condition until they have an answer, run out of time or see that the stream has ended. start()
 * hands over a recorder once samples flow, and the destructor stops the child before it joins the
 * reader.
 */
#include "sinkrecorder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "clock.h"
#include "commands.h"

namespace testsupport {

std::unique_ptr<SinkRecorder> SinkRecorder::start(std::string *error, const std::string &sink,
                                                  int latencyMs)
{
    const std::string device = sink.empty() ? defaultSink() : sink;
    if (device.empty()) {
        *error = "no sound server answers pactl info";
        return nullptr;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = "no pipe for parec";
        return nullptr;
    }
    // One channel: the server mixes both down, so a sound on either side counts.
    const ExecImage image({"parec", "--device=" + device + ".monitor", "--raw", "--format=s16le",
                           "--channels=1", "--rate=" + std::to_string(Rate),
                           "--latency-msec=" + std::to_string(latencyMs)},
                          {});
    std::unique_ptr<SinkRecorder> recorder(new SinkRecorder);
    recorder->m_pid = spawn(image, pipeFds[1], -1);
    // parec holds its own copy of the write end. If this one stayed open, read() would not see end
    // of file when parec exits, and the join in the destructor would hang.
    close(pipeFds[1]);
    if (recorder->m_pid < 0) {
        close(pipeFds[0]);
        *error = "cannot start parec";
        return nullptr;
    }
    // Set before the thread starts, because run() reads m_fd without the lock.
    recorder->m_fd = pipeFds[0];
    recorder->m_thread = std::thread([r = recorder.get()] { r->run(); });
    std::unique_lock lock(recorder->m_mutex);
    if (!recorder->m_arrived.wait_for(
            lock, std::chrono::seconds(10),
            [&] { return !recorder->m_data.empty() || recorder->m_ended; }) ||
        recorder->m_data.empty()) {
        *error = recorder->m_ended
                     ? "parec ended at once: is it installed, and is " + device + ".monitor there?"
                     : "parec recorded nothing from " + device + ".monitor";
        // The recorder's destructor joins the reader, which takes this mutex on its way out, so
        // the lock must be gone before the recorder is.
        lock.unlock();
        return nullptr;
    }
    return recorder;
}

SinkRecorder::~SinkRecorder()
{
    // Ending parec closes the pipe's last write end, so the reader's read() returns 0 and the join
    // can finish. The descriptor is closed after that, when no thread reads from it, and waitpid()
    // then reaps the child.
    if (m_pid > 0)
        kill(m_pid, SIGTERM);
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        close(m_fd);
    if (m_pid > 0)
        waitpid(m_pid, nullptr, 0);
}

void SinkRecorder::run()
{
    std::int16_t buffer[4096];
    std::size_t carry = 0; // a byte of a sample split across two reads
    auto *bytes = reinterpret_cast<char *>(buffer);
    for (;;) {
        const ssize_t n = read(m_fd, bytes + carry, sizeof buffer - carry);
        // Taken before the lock, so that waiting for a query to release the mutex doesn't make the
        // block look later than it was.
        const double arrived = nowMs();
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // With no carry, a read of 5 bytes gives 2 samples and leaves 1 byte. It moves to the
        // front of the buffer, and the next read continues right behind it.
        const std::size_t total = carry + std::size_t(n);
        const std::size_t samples = total / 2;
        std::lock_guard lock(m_mutex);
        m_data.insert(m_data.end(), buffer, buffer + samples);
        m_blocks.push_back({arrived, std::int64_t(m_data.size())});
        carry = total % 2;
        if (carry)
            bytes[0] = bytes[total - 1];
        m_arrived.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_arrived.notify_all();
}

std::int64_t SinkRecorder::mark() const
{
    std::lock_guard lock(m_mutex);
    return std::int64_t(m_data.size());
}

Samples SinkRecorder::samples(std::int64_t first, std::int64_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return std::int64_t(m_data.size()) >= first + count || m_ended; });
    Samples out;
    const std::int64_t last = std::min(std::int64_t(m_data.size()), first + count);
    for (std::int64_t i = std::max<std::int64_t>(first, 0); i < last; ++i)
        out.push_back(float(m_data[size_t(i)]) / 32768.0f);
    return out;
}

bool SinkRecorder::waitQuiet(double quietMs, double timeoutMs, double loud) const
{
    const auto threshold = int(loud * 32768);
    const double deadline = nowMs() + timeoutMs;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The newest block must be under 20 ms old, or a stalled recording would pass for silence.
        const double now = nowMs();
        // Recording goes on, and what came in over the last quietMs holds nothing loud.
        if (!m_blocks.empty() && m_blocks.back().arrived > now - 20 &&
            !loudSince(now - quietMs, threshold))
            return true;
        if (now > deadline || m_ended)
            return false;
        m_arrived.wait_for(lock, std::chrono::milliseconds(5));
    }
}

bool SinkRecorder::loudSince(double time, int threshold) const
{
    // Goes from the newest sample backwards and stops at the first one played before time, so a
    // long recording costs no more than a short one. In a block of 441 samples, the first is dated
    // 10 ms before the arrival.
    for (std::size_t b = m_blocks.size(); b-- > 0;) {
        const Block &block = m_blocks[b];
        const std::int64_t begin = b == 0 ? 0 : m_blocks[b - 1].end;
        for (std::int64_t i = block.end - 1; i >= begin; --i) {
            if (playedAt(block, i) < time)
                return false;
            if (std::abs(m_data[size_t(i)]) >= threshold)
                return true;
        }
    }
    return false;
}

std::optional<double> SinkRecorder::waitOnset(double since, double timeoutMs, double loud) const
{
    const auto threshold = int(loud * 32768);
    const double deadline = nowMs() + timeoutMs;
    std::unique_lock lock(m_mutex);
    // Steps back to the first block that arrived after since, so an onset that came in before this
    // call is still found. From there next only moves forward, and no block is scanned twice.
    std::size_t next = m_blocks.size();
    while (next > 0 && m_blocks[next - 1].arrived > since)
        --next;
    for (;;) {
        for (; next < m_blocks.size(); ++next) {
            const Block &block = m_blocks[next];
            const std::int64_t begin = next == 0 ? 0 : m_blocks[next - 1].end;
            for (std::int64_t i = begin; i < block.end; ++i) {
                if (std::abs(m_data[size_t(i)]) >= threshold)
                    return playedAt(block, i);
            }
        }
        if (nowMs() > deadline || m_ended)
            return std::nullopt;
        m_arrived.wait_for(lock, std::chrono::milliseconds(5));
    }
}

} // namespace testsupport
