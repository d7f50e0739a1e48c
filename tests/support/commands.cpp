/*
 * Runs commands for the tests and reads the sound server's state from the text pactl prints. An
 * ExecImage is built first, spawn() forks and executes it, and runCapture() adds a pipe and waits
 * for the end. The two pactl queries only parse what runCapture() returns.
 */
#include "commands.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char **environ;

namespace testsupport {

ExecImage::ExecImage(const std::vector<std::string> &argv,
                     const std::map<std::string, std::string> &env)
    : args(argv)
{
    // Inherited variables that env names are left out here, so a new value never stands beside the
    // old one and an empty value removes the variable.
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!env.contains(entry.substr(0, entry.find('='))))
            vars.push_back(entry);
    }
    for (const auto &[name, value] : env) {
        if (!value.empty())
            vars.push_back(name + '=' + value);
    }
    // The pointers lead into the strings of args and vars, so they are taken only once both
    // vectors have stopped growing.
    for (auto &a : args)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto &v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
}

pid_t spawn(const ExecImage &image, int outFd, int errFd)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        if (outFd >= 0)
            dup2(outFd, STDOUT_FILENO);
        if (errFd >= 0)
            dup2(errFd, STDERR_FILENO);
        // The dup2 copies stay open across exec even when the originals are close-on-exec. _exit
        // leaves the parent's exit handlers and unwritten buffers alone.
        execvpe(image.argp[0], image.argp.data(), image.envp.data());
        _exit(127);
    }
    return pid;
}

std::optional<std::string> runCapture(const std::vector<std::string> &argv,
                                      const std::map<std::string, std::string> &env)
{
    const ExecImage image(argv, env);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    // Standard error shares the pipe, so its text is mixed into the captured output.
    const pid_t pid = spawn(image, pipeFds[1], pipeFds[1]);
    // While this copy of the write end is open, the read loop below would never see the end of the
    // output.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }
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
    // Waiting comes after reading, as a child blocked on a full pipe would never exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

int soundServerObjectsOf(long pid, const std::string &things, const std::string &server)
{
    std::vector<std::string> argv{"pactl"};
    if (!server.empty())
        argv.push_back("--server=" + server);
    argv.insert(argv.end(), {"list", things});
    const auto listing = runCapture(argv);
    if (!listing)
        return -1;
    // The closing quote keeps process 12 from matching 123.
    const std::string mine = "application.process.id = \"" + std::to_string(pid) + "\"";
    int count = 0;
    for (auto at = listing->find(mine); at != std::string::npos;
         at = listing->find(mine, at + mine.size()))
        ++count;
    return count;
}

std::string defaultSink()
{
    const auto info = runCapture({"pactl", "info"});
    const std::string field = "\nDefault Sink: ";
    // The added newline lets the field match on the first line too. It shifts positions by one,
    // hence the - 1 below: a match at 0 puts the name at 14 in info.
    const std::size_t at = info ? ("\n" + *info).find(field) : std::string::npos;
    if (at == std::string::npos)
        return {};
    const std::size_t begin = at + field.size() - 1;
    return info->substr(begin, info->find_first_of(" \n", begin) - begin);
}

} // namespace testsupport
