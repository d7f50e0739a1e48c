#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A command line with an environment of its own, made ready before fork(): the child of a
// threaded process may not allocate. env sets variables on top of this process's own; an
// empty value removes one.
struct ExecImage
{
    ExecImage(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env);

    std::vector<std::string> args, vars;
    std::vector<char *> argp, envp;
};

// Starts the command with standard input from /dev/null, standard output into outFd and
// standard error into errFd; -1 leaves this process's own.
pid_t spawn(const ExecImage &image, int outFd, int errFd);

// Runs a command to its end; its standard output if it exited 0, else nothing.
std::optional<std::string> runCapture(const std::vector<std::string> &argv,
                                      const std::map<std::string, std::string> &env = {});

// How many of the things a sound server lists ("clients", "sink-inputs") process pid owns;
// -1 if the server does not answer. The server is the environment's unless one is named.
int soundServerObjectsOf(long pid, const std::string &things, const std::string &server = {});

// The default sink of the server the environment names, or empty if none answers.
std::string defaultSink();

} // namespace testsupport
