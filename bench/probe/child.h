#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace probe {

// A program started by the probe, its output sent to a log file. Ended on destruction.
class Child
{
public:
    // env: variables to set (an empty value removes the variable) on top of the probe's own.
    Child(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
          const std::string &logFile);
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    pid_t pid() const { return m_pid; }
    // When fork() was called, on the probe's clock.
    double startedAt() const { return m_startedAt; }
    bool running();
    // Waits for the program to end on its own, at most timeoutMs; true when it did.
    bool waitExit(double timeoutMs);
    // SIGTERM, then SIGKILL if it does not go within two seconds.
    void stop();

private:
    pid_t m_pid = -1;
    double m_startedAt = 0;
    bool m_reaped = false;
};

} // namespace probe
