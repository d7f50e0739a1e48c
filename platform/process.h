#pragma once

#include <QString>
#include <QStringList>

namespace platform {

inline constexpr unsigned SW_SHOWMAXIMIZED = 3;

// Starts a command line as a new process, as WinExec does: the program is looked up on the
// search path and the call returns at once, never waiting for it. Returns a value above 31
// when a process was started, as WinExec does; the editor's failures are not reported.
unsigned WinExec(const char *commandLine, unsigned showCommand);

// Splits a command line into its program and arguments by the rules Windows programs use.
QStringList splitCommandLine(const QString &commandLine);

// The executable file that a program name stands for on PATH, or an empty string.
QString findOnPath(const QString &program);

} // namespace platform
