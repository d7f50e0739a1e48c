/*
 * Starts a program with its output going to a log file and follows it by polling waitpid() without
 * blocking. Waiting and stopping both go through running(), which reaps the process and remembers
 * that it did, so stop() may follow an exit already seen.
 */
#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/clock.h"
#include "support/commands.h"

namespace probe {

using testsupport::nowMs;

Child::Child(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
             const std::string &logFile)
{
    const testsupport::ExecImage image(argv, env);
    const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot open " + logFile);
    // Taken before the spawn, so times measured from it include the cost of starting the process.
    m_startedAt = nowMs();
    m_pid = testsupport::spawn(image, fd, fd);
    if (m_pid < 0)
        throw std::runtime_error("cannot start " + argv[0]);
    close(fd);
}

Child::~Child()
{
    stop();
}

bool Child::running()
{
    if (m_reaped)
        return false;
    int status = 0;
    // Once reaped, the pid may be given to another process, so it must not be signalled any more.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_reaped = true;
    return !m_reaped;
}

bool Child::waitExit(double timeoutMs)
{
    const double deadline = nowMs() + timeoutMs;
    while (running()) {
        if (nowMs() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Child::stop()
{
    if (!running())
        return;
    kill(m_pid, SIGTERM);
    if (!waitExit(2000)) {
        kill(m_pid, SIGKILL);
        waitExit(2000);
    }
}

} // namespace probe
