#include "child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "clock.h"

extern char **environ;

namespace probe {

namespace {

// Everything execve() needs, built before fork(): the child of a threaded process may not
// allocate.
struct ExecImage
{
    ExecImage(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env)
        : args(argv)
    {
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (!env.contains(name))
                vars.push_back(entry);
        }
        for (const auto &[name, value] : env) {
            if (!value.empty())
                vars.push_back(name + '=' + value);
        }
        for (auto &a : args)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        for (auto &v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
    }
    std::vector<std::string> args, vars;
    std::vector<char *> argp, envp;
};

pid_t spawn(const ExecImage &image, int outFd)
{
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        if (outFd >= 0) {
            dup2(outFd, STDOUT_FILENO);
            dup2(outFd, STDERR_FILENO);
        }
        execvpe(image.argp[0], image.argp.data(), image.envp.data());
        _exit(127);
    }
    return pid;
}

} // namespace

Child::Child(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
             const std::string &logFile)
{
    const ExecImage image(argv, env);
    const int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot open " + logFile);
    m_startedAt = nowMs();
    m_pid = spawn(image, fd);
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

long Child::statusKb(const char *field) const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    const std::string prefix = std::string(field) + ':';
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(prefix))
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

long Child::threads() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Threads:"))
            return std::stol(line.substr(8));
    }
    return -1;
}

std::string runCapture(const std::vector<std::string> &argv,
                       const std::map<std::string, std::string> &env)
{
    const ExecImage image(argv, env);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = spawn(image, pipeFds[1]);
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(argv[0] + " failed:\n" + output);
    return output;
}

} // namespace probe
