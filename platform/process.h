#pragma once

#include <QString>
#include <QStringList>

namespace platform {

inline constexpr unsigned SW_SHOWMAXIMIZED = 3;

// The errors WinExec returns, all below 32 as on Windows.
inline constexpr unsigned ERROR_FILE_NOT_FOUND = 2;
inline constexpr unsigned ERROR_BAD_FORMAT = 11;

// Starts a command line as a new process, as WinExec does: the program is looked up on the
// search path and the call returns at once, never waiting for it. Returns a value above 31
// when a process was started, as WinExec does; the editor's failures are not reported.
// Arguments that are absolute Windows paths are passed as their host paths (see hostPath).
// Where the program is not found, the desktop's opener xdg-open opens those files instead.
unsigned WinExec(const char *commandLine, unsigned showCommand);

// Splits a command line into its program and arguments by the rules Windows programs use.
QStringList splitCommandLine(const QString &commandLine);

// The executable file that a program name stands for on PATH, or an empty string.
// A name holding a slash is taken as it stands; empty and relative PATH entries are skipped.
QString findOnPath(const QString &program);

} // namespace platform
