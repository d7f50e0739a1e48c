#include "process.h"

#include <QDir>

#include <string>

#include <windows.h>

namespace platform {

namespace {

constexpr unsigned Started = 33;

} // namespace

QString findOnPath(const QString &program)
{
    if (program.isEmpty())
        return {};
    // The folders CreateProcess searches for a command line's program, PATH among them.
    wchar_t found[MAX_PATH] = {};
    const DWORD length = SearchPathW(nullptr, reinterpret_cast<LPCWSTR>(program.utf16()), L".exe",
                                     MAX_PATH, found, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return QDir::fromNativeSeparators(QString::fromWCharArray(found, int(length)));
}

unsigned WinExec(const char *commandLine, unsigned showCommand)
{
    if (!commandLine || !*commandLine)
        return ERROR_FILE_NOT_FOUND;
    // CreateProcess may write into the command line, so it gets a copy of its own.
    std::string line(commandLine);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION process = {};
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
    const DWORD error = started ? 0 : GetLastError();
    SetErrorMode(oldMode);
    if (!started)
        return error == ERROR_BAD_EXE_FORMAT ? ERROR_BAD_FORMAT : ERROR_FILE_NOT_FOUND;
    // The editor runs on by itself; we neither wait for it nor keep hold of it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return Started;
}

} // namespace platform
