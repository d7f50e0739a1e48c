/*
 * Runs parec as a child process and turns its raw sample stream into a timeline of when sound was
 * heard. A reader thread scans each block outside the lock, then appends a summary to the shared
 * list under the mutex and wakes waiters. The two wait methods work only from those summaries, so
 * no samples are kept. The end of the stream sets a flag that makes pending waits give up.
 */
#include "recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "clock.h"

namespace probe {

Recorder::Recorder(const std::string &monitorSource)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string device = "--device=" + monitorSource;
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        // The copy made by dup2 lacks close-on-exec, so stdout survives the exec while both
        // original pipe ends close.
        dup2(pipeFds[1], STDOUT_FILENO);
        // One channel: the server mixes both down, so a sound on either side counts.
        execlp("parec", "parec", device.c_str(), "--format=s16le", "--rate=44100", "--channels=1",
               "--latency-msec=2", "--raw", static_cast<char *>(nullptr));
        _exit(127);
    }
    // While the parent held a write end, read() could never report end of stream, and the
    // destructor's join would hang.
    close(pipeFds[1]);
    m_fd = pipeFds[0];
    m_thread = std::thread([this] { run(); });
    // The stream is up once data flows; without it no sound figure can be taken.
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, std::chrono::seconds(10),
                            [this] { return !m_blocks.empty() || m_ended; }) ||
        m_blocks.empty())
        throw std::runtime_error("parec delivered nothing from " + monitorSource);
}

Recorder::~Recorder()
{
    // Order matters: ending parec closes the pipe's write end, which lets run() finish; the
    // descriptor is closed only once no thread reads it.
    kill(m_pid, SIGTERM);
    m_thread.join();
    close(m_fd);
    waitpid(m_pid, nullptr, 0);
}

void Recorder::run()
{
    std::int16_t buffer[4096];
    std::size_t carry = 0; // a byte of a sample split across two reads
    auto *bytes = reinterpret_cast<char *>(buffer);
    for (;;) {
        const ssize_t n = read(m_fd, bytes + carry, sizeof buffer - carry);
        const double arrived = nowMs();
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        const std::size_t total = carry + static_cast<std::size_t>(n);
        const std::int64_t frames = static_cast<std::int64_t>(total / 2);
        std::int64_t firstLoud = -1, lastLoud = -1;
        for (std::int64_t i = 0; i < frames; ++i) {
            if (std::abs(buffer[i]) >= loud) {
                if (firstLoud < 0)
                    firstLoud = i;
                lastLoud = i;
            }
        }
        carry = total % 2;
        // An odd total leaves half a sample: with 4097 bytes, 2048 frames are scanned and byte
        // 4096 moves to the front, where the next read completes it.
        if (carry)
            bytes[0] = bytes[total - 1];
        std::lock_guard lock(m_mutex);
        m_blocks.push_back({arrived, firstLoud, frames});
        // With 441 frames and lastLoud 0, the sound is placed 10 ms before arrival.
        if (lastLoud >= 0)
            m_lastLoudAt = arrived - 1e3 * static_cast<double>(frames - lastLoud) / rate;
        m_arrived.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_arrived.notify_all();
}

bool Recorder::waitQuiet(double quietMs, double timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const double deadline = nowMs() + timeoutMs;
    for (;;) {
        const double now = nowMs();
        // Requiring a block from the last 20 ms keeps a stalled stream from passing as silence.
        if (!m_blocks.empty() && m_blocks.back().arrived > now - 20 &&
            (m_lastLoudAt < 0 || m_lastLoudAt < now - quietMs))
            return true;
        if (now > deadline || m_ended)
            return false;
        m_arrived.wait_for(lock, std::chrono::milliseconds(5));
    }
}

std::optional<double> Recorder::waitOnset(double since, double timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const double deadline = nowMs() + timeoutMs;
    // Blocks are in arrival order, so stepping back from the end finds the first one after
    // `since`, even if it came before this call.
    std::size_t next = m_blocks.size();
    while (next > 0 && m_blocks[next - 1].arrived > since)
        --next;
    for (;;) {
        for (; next < m_blocks.size(); ++next) {
            const Block &block = m_blocks[next];
            if (block.firstLoud >= 0)
                return block.arrived -
                       1e3 * static_cast<double>(block.frames - block.firstLoud) / rate;
        }
        if (nowMs() > deadline || m_ended)
            return std::nullopt;
        m_arrived.wait_for(lock, std::chrono::milliseconds(5));
    }
}

} // namespace probe
