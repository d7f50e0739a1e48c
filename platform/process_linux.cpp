#include "process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include "winpath.h"

namespace platform {

namespace {

constexpr unsigned Started = 33;

bool isExecutableFile(const QString &path)
{
    return QFileInfo(path).isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// QProcess::startDetached() runs the program directly, without a shell, and forks twice, so the
// editor never becomes our child: whoever adopts it reaps it, and we never wait for it.
bool startDetached(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The editor's chatter is not ours to print, and it must not read our input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace

QString findOnPath(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (program.contains(u'/'))
        return isExecutableFile(program) ? QFileInfo(program).absoluteFilePath() : QString();
    const QStringList directories =
        qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &directory : directories) {
        // A relative entry would pick the program by whatever our working directory happens to be.
        if (QDir::isRelativePath(directory))
            continue;
        const QString candidate = directory + u'/' + program;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

unsigned WinExec(const char *commandLine, [[maybe_unused]] unsigned showCommand)
{
    // showCommand is dropped: a plain process start on Linux has no say in how the program's
    // window is shown; that is for the program and the window manager.
    if (!commandLine)
        return ERROR_FILE_NOT_FOUND;
    QStringList words = splitCommandLine(QString::fromLocal8Bit(commandLine));
    if (words.isEmpty())
        return ERROR_FILE_NOT_FOUND;

    const QString name = words.takeFirst();
    QStringList files;
    for (QString &word : words) {
        if (isAbsoluteWindowsPath(word)) {
            word = hostPath(word);
            files.append(word);
        }
    }

    const QString program = findOnPath(isAbsoluteWindowsPath(name) ? hostPath(name) : name);
    if (!program.isEmpty())
        return startDetached(program, words) ? Started : ERROR_BAD_FORMAT;

    // Without the program, the desktop's own choice of application opens the files it was given.
    const QString opener = findOnPath(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || files.isEmpty())
        return ERROR_FILE_NOT_FOUND;
    bool started = false;
    for (const QString &file : files)
        started = startDetached(opener, {file}) || started;
    return started ? Started : ERROR_BAD_FORMAT;
}

} // namespace platform
