/*
 * Checks how Windows-style paths and command lines are turned into Linux files and processes.
 * Table-driven tests compare path mapping, word splitting and program lookup with expected values,
 * using small file trees in temporary folders. The process tests put recording shell scripts on
 * PATH, call WinExec and then poll a log folder, because the scripts run on their own after the
 * call returns. PATH, WINEPREFIX, HOME and the working directory are state of the whole process,
 * so they are saved before each test and put back after it. The program can also start itself as a
 * child that makes a single WinExec call, which lets a test capture its output and exit code.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/winpath.h"
#include "support/processes.h"

namespace {

// The path is in lower case on purpose of comparison: a prefix that stores
// drive_c/Windows/ZARVOLT.TXT must still be found, and one without the file yields
// drive_c/windows/zarvolt.txt as spelled here.
const char *const aboutCommand = R"(notepad c:\windows\zarvolt.txt)";
// Shared by runWinExecInChild, which passes it as the first argument, and main, which looks for it
// before Qt Test reads the arguments.
const char *const childFlag = "--winexec";

// "{tmp}" in a table row stands for the row's temporary directory.
QString expand(QString text, const QTemporaryDir &dir)
{
    // The text is the function's own copy, so replacing in place leaves the table's value alone.
    // Text without the placeholder comes back unchanged, which keeps rows such as "exec" relative.
    return text.replace(QStringLiteral("{tmp}"), dir.path());
}

// A failed QVERIFY2 in here marks the running test as failed but returns only from this helper, so
// the calling test still goes on to its next line.
void writeFile(const QString &path, const QByteArray &contents, bool executable)
{
    // Opening a file for writing does not create its folders, so they are made first. This lets
    // callers name a nested path such as "exec/notepad" directly.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(contents);
    file.close();
    // The permissions replace whatever the file was created with, so whether it can be executed
    // depends on the flag alone and not on the umask.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    file.setPermissions(permissions);
}

// Files ending in "/" are folders; the rest are empty files.
void makeTree(const QString &root, const QStringList &entries)
{
    // Parents are made along the way and an existing folder is no error, so entries may share
    // folders: "drive_c/Windows/5.wav" and "drive_c/windows/5.wav" give two sibling folders, which
    // needs a case-sensitive file system.
    for (const QString &entry : entries) {
        if (entry.endsWith(u'/'))
            QDir().mkpath(root + u'/' + entry);
        else
            writeFile(root + u'/' + entry, {}, false);
    }
}

// Returns the one-letter state from /proc, such as 'Z' for a zombie, or 0 when the process has no
// entry there any more. The parent's pid is stored only when a pointer is given.
char processState(qint64 pid, qint64 *parent = nullptr)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The command name in parentheses may hold blanks, so read from the last ')'.
    const QByteArray line = stat.readAll();
    // The offset of 2 skips the parenthesis and the blank after it: "42 (a b) S 7 1" becomes "S",
    // "7", "1", so the state is field 0 and the parent field 1.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // A process may vanish between the open and the read. The empty line then yields fewer than
    // two fields, and this check keeps the indexing below in range.
    if (fields.size() < 2)
        return 0;
    if (parent)
        *parent = fields[1].toLongLong();
    return fields[0].at(0);
}

struct Call
{
    qint64 pid = 0;
    QStringList arguments;
};

// Stand-in programs in folders of their own, put on PATH, that record each start in the log
// folder: one file per process, named after its pid, holding its arguments. They linger only
// while the fixture's folder exists, so none outlives its test.
class StandIns
{
public:
    // PATH must be saved before setPath replaces it, because both the destructor and tool() depend
    // on the old value. The log folder has to exist before a recorder starts, as the script
    // neither creates it nor lingers without it.
    StandIns()
    {
        m_savedPath = qgetenv("PATH");
        QDir().mkpath(log());
    }
    // PATH is put back first; the members go afterwards, and with m_dir the whole folder is
    // removed, which ends the loops of recorders still running.
    ~StandIns() { qputenv("PATH", m_savedPath); }
    // The destructor writes to the environment of the process, so a copy would put PATH back a
    // second time, at a moment of its own.
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString log() const { return path(QStringLiteral("log")); }

    // A program that records its arguments and then lingers, as an editor does.
    void addRecorder(const QString &folder, const QString &name, int lingerSeconds = 30,
                     bool executable = true)
    {
        // The placeholders have @s, which no temporary folder's name has: a plain "MV" would
        // also be found in a folder named "tst_platform-MVx2Qa" put in before it.
        QByteArray script = R"(#!/bin/sh
printf '%s\0' "$@" > @LOG@/.call.$$
@MV@ @LOG@/.call.$$ @LOG@/call.$$
i=0
while [ $i -lt @TICKS@ ] && [ -d @LOG@ ]; do
    @SLEEP@ 0.1
    i=$((i + 1))
done
)";
        script.replace("@LOG@", '\'' + log().toLocal8Bit() + '\'')
            .replace("@TICKS@", QByteArray::number(lingerSeconds * 10))
            .replace("@MV@", tool("mv"))
            .replace("@SLEEP@", tool("sleep"));
        writeFile(path(folder + u'/' + name), script, executable);
    }
    // The body follows the interpreter line unchanged, so the caller must do its own quoting and
    // give full paths for tools that are not built into the shell.
    void addScript(const QString &folder, const QString &name, const QByteArray &body)
    {
        writeFile(path(folder + u'/' + name), "#!/bin/sh\n" + body, true);
    }
    // Replaces PATH rather than extending it, so a notepad or xdg-open installed on the machine
    // cannot be picked up. Names are relative to the fixture's folder, and a folder that was never
    // created may be listed.
    void setPath(const QStringList &folders)
    {
        QStringList entries;
        for (const QString &folder : folders)
            entries.append(path(folder));
        qputenv("PATH", entries.join(u':').toLocal8Bit());
    }

    // Takes a snapshot of the log, which may still be growing, so tests poll it with QTRY_COMPARE.
    // The order is that of the file names as text, not of the starts: call.1000 sorts before
    // call.999.
    QList<Call> calls() const
    {
        QList<Call> result;
        const QStringList files =
            QDir(log()).entryList({QStringLiteral("call.*")}, QDir::Files, QDir::Name);
        for (const QString &name : files) {
            QFile file(log() + u'/' + name);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Each argument is followed by a NUL, so "a" and "b" are stored as a, NUL, b, NUL and
            // split into "a", "b" and an empty rest. Blanks and line breaks inside an argument
            // survive this.
            QStringList arguments = QString::fromLocal8Bit(file.readAll()).split(u'\0');
            arguments.removeLast(); // after the last terminator
            // Skips the five characters of "call." so that "call.4711" gives pid 4711.
            result.append({name.mid(5).toLongLong(), arguments});
        }
        return result;
    }
    // Drops the pids, which a test cannot predict, and keeps the order of calls().
    QList<QStringList> argumentLists() const
    {
        QList<QStringList> lists;
        for (const Call &call : calls())
            lists.append(call.arguments);
        return lists;
    }

    // Found on the PATH of before the stand-ins, which is all the scripts are left with.
    QByteArray tool(const char *name) const
    {
        const QStringList path = QString::fromLocal8Bit(m_savedPath).split(u':');
        return QStandardPaths::findExecutable(QString::fromLatin1(name), path).toLocal8Bit();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

// The exit code carries WinExec's result, and the output is whatever came through the child's
// stdout and stderr, including text from programs that inherited them.
struct ChildRun
{
    int exitCode = -1;
    QByteArray output;
};

// Runs WinExec in a fresh copy of this test program, so that everything it or the programs it
// starts might print can be caught. The child waits for waitFor, when given, before it exits.
ChildRun runWinExecInChild(const QByteArray &commandLine, const QString &waitFor = {})
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child sees the flag as argv[1], the command line as argv[2] and the optional file as
    // argv[3], which is what main and winExecChildMain count on.
    QStringList arguments{QString::fromLatin1(childFlag), QString::fromLocal8Bit(commandLine)};
    if (!waitFor.isEmpty())
        arguments.append(waitFor);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForStarted();
    // Anything that reads our input, as the editor must not, gets this line.
    child.write("typed into the program\n");
    // Twenty seconds is longer than the ten the child may spend waiting for its file, so the child
    // can give up by itself and still report its exit code.
    child.waitForFinished(20000);
    return {child.exitCode(), child.readAll()};
}

// Runs in the child in place of the tests, without an application object. The result is handed
// over as the exit status, of which Unix keeps eight bits, so the values compared by the parent
// have to fit in 0 to 255.
int winExecChildMain(int argc, char **argv)
{
    const unsigned result = platform::WinExec(argv[2], platform::SW_SHOWMAXIMIZED);
    // Staying alive until the started program has created the file gives its output time to arrive
    // while the parent is still collecting. The deadline keeps a program that never creates it
    // from holding the child for good.
    if (argc > 3) {
        const QString waitFor = QString::fromLocal8Bit(argv[3]);
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(waitFor) && !deadline.hasExpired())
            QThread::msleep(20);
    }
    return int(result);
}

} // namespace

// Qt Test calls the private slots. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row, with init and cleanup around each run.
class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hostPathMatchesLikeWindows_data();
    void hostPathMatchesLikeWindows();
    void hostPathFindsThePrefix_data();
    void hostPathFindsThePrefix();
    void absoluteWindowsPaths_data();
    void absoluteWindowsPaths();

    void splitCommandLine_data();
    void splitCommandLine();
    void findOnPath_data();
    void findOnPath();

    void winExecPassesTheHostPathWithoutWaiting();
    void winExecStartsAProcessPerCall();
    void winExecLeavesNoZombie();
    void winExecPassesAHostilePrefixAsOneArgument();
    void winExecFallsBackToTheOpener_data();
    void winExecFallsBackToTheOpener();
    void winExecStartsNothing_data();
    void winExecStartsNothing();
    void winExecKeepsTheEditorAwayFromOurInputAndOutput();

private:
    // A null value means that the variable was not set, which differs from one set to an empty
    // string.
    QByteArray m_path;
    QByteArray m_winePrefix;
    QByteArray m_home;
    QString m_workingDirectory;
};

void TestPlatform::init()
{
    m_path = qgetenv("PATH");
    m_winePrefix = qgetenv("WINEPREFIX");
    m_home = qgetenv("HOME");
    m_workingDirectory = QDir::currentPath();
}

// Runs after a failed test too, so a test may return early at any check without leaking its
// environment into the next.
void TestPlatform::cleanup()
{
    const auto restore = [](const char *name, const QByteArray &value) {
        // The null check tells unset from empty, so a variable that was missing before the test is
        // removed again instead of being left as an empty string.
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    };
    restore("PATH", m_path);
    restore("WINEPREFIX", m_winePrefix);
    restore("HOME", m_home);
    // A test that moved into its temporary folder has deleted it by now, so the process would
    // otherwise be left in a folder that no longer exists.
    QDir::setCurrent(m_workingDirectory);
}

// Each row lists what the prefix holds, the Windows path asked for and the expected result
// relative to the prefix. Names match without regard to case, an exact match wins, and parts that
// do not exist keep the spelling of the request.
void TestPlatform::hostPathMatchesLikeWindows_data()
{
    QTest::addColumn<QStringList>("prefixHolds");
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("inPrefix");

    const QStringList sounds{"drive_c/windows/1.wav", "drive_c/windows/5.wav"};
    QTest::newRow("spelled as stored") << sounds << R"(c:\windows\1.wav)"
                                       << "drive_c/windows/1.wav";
    QTest::newRow("capital drive and folder") << sounds << R"(C:\WINDOWS\5.wav)"
                                              << "drive_c/windows/5.wav";
    QTest::newRow("folder stored as Windows")
        << QStringList{"drive_c/Windows/5.wav"} << R"(C:\windows\5.wav)"
        << "drive_c/Windows/5.wav";
    QTest::newRow("file stored as 1.WAV")
        << QStringList{"drive_c/windows/1.WAV"} << R"(c:\windows\1.wav)"
        << "drive_c/windows/1.WAV";
    // This row and the next hold both spellings of the folder and differ only in the request. A
    // lookup that took the first match regardless of case would fail one of them.
    QTest::newRow("exact windows among both")
        << QStringList{"drive_c/Windows/5.wav", "drive_c/windows/5.wav"} << R"(C:\windows\5.wav)"
        << "drive_c/windows/5.wav";
    QTest::newRow("exact Windows among both")
        << QStringList{"drive_c/Windows/5.wav", "drive_c/windows/5.wav"} << R"(C:\Windows\5.wav)"
        << "drive_c/Windows/5.wav";
    // Both the folder and the file differ in case from the request, so a search that leaves out
    // dot entries would return ".config/X.INI" as spelled.
    QTest::newRow("hidden folder") << QStringList{"drive_c/.Config/x.ini"} << R"(c:\.config\X.INI)"
                                   << "drive_c/.Config/x.ini";
    QTest::newRow("beyond ASCII") << QStringList{"drive_c/Spiele/Ärger.txt"}
                                  << R"(c:\SPIELE\ärger.txt)"
                                  << "drive_c/Spiele/Ärger.txt";
    QTest::newRow("missing file") << sounds << R"(c:\windows\9.wav)"
                                  << "drive_c/windows/9.wav";
    // Only the drive's root exists. Nothing matches "Windows", so that part and those below it are
    // appended as they were written, with their capitals.
    QTest::newRow("missing folder keeps the rest as spelled")
        << QStringList{"drive_c/"} << R"(c:\Windows\System\WINMM.DLL)"
        << "drive_c/Windows/System/WINMM.DLL";
    QTest::newRow("no prefix at all") << QStringList{} << R"(c:\windows\1.wav)"
                                      << "drive_c/windows/1.wav";
    QTest::newRow("file used as a folder") << sounds << R"(c:\windows\1.wav\x)"
                                           << "drive_c/windows/1.wav/x";
    QTest::newRow("forward slashes") << sounds << "C:/Windows/1.wav"
                                     << "drive_c/windows/1.wav";
    QTest::newRow("doubled and mixed separators") << sounds << R"(c:\\windows//\1.wav)"
                                                  << "drive_c/windows/1.wav";
    // The folder "system" does not exist in the prefix, yet "system\.." cancels out, leaving
    // windows/1.wav.
    QTest::newRow("dot and dot-dot inside") << sounds << R"(c:\windows\.\system\..\1.wav)"
                                            << "drive_c/windows/1.wav";
    // The first two dot-dots stay at the drive's root. Then "windows" is entered and left, one
    // more dot-dot stays at the root, and windows\1.wav is resolved from there.
    QTest::newRow("dot-dot above the root") << sounds << R"(c:\..\..\windows\..\..\windows\1.wav)"
                                            << "drive_c/windows/1.wav";
    // Matching has to resume after leaving the missing folder: WINDOWS still resolves to the
    // stored "windows" and is not kept as spelled.
    QTest::newRow("dot-dot out of a missing folder") << sounds << R"(c:\nothing\..\WINDOWS\1.wav)"
                                                     << "drive_c/windows/1.wav";
    QTest::newRow("dot-dot to the root") << sounds << R"(c:\windows\..)"
                                         << "drive_c";
    QTest::newRow("drive root") << sounds << R"(C:\)"
                                << "drive_c";
    QTest::newRow("drive alone") << sounds << "c:"
                                 << "drive_c";
    // Drive C maps to drive_c, while another letter goes through dosdevices with the letter in
    // lower case. The missing x.txt is appended below the matched Setup folder.
    QTest::newRow("other drive") << QStringList{"dosdevices/d:/Setup/"} << R"(D:\SETUP\x.txt)"
                                 << "dosdevices/d:/Setup/x.txt";
    // An empty path and the relative forms below are resolved from the root of drive C, not from
    // the working folder of the process.
    QTest::newRow("empty") << sounds << ""
                           << "drive_c";
    QTest::newRow("relative") << sounds << R"(Windows\1.wav)"
                              << "drive_c/windows/1.wav";
    QTest::newRow("rooted without drive") << sounds << R"(\windows\1.wav)"
                                          << "drive_c/windows/1.wav";
    QTest::newRow("drive-relative") << sounds << R"(c:windows\1.wav)"
                                    << "drive_c/windows/1.wav";
}

void TestPlatform::hostPathMatchesLikeWindows()
{
    QFETCH(QStringList, prefixHolds);
    QFETCH(QString, windowsPath);
    QFETCH(QString, inPrefix);
    QTemporaryDir prefix;
    makeTree(prefix.path(), prefixHolds);
    qputenv("WINEPREFIX", prefix.path().toLocal8Bit());

    QCOMPARE(platform::hostPath(windowsPath), prefix.path() + u'/' + inPrefix);
}

// The first two rows differ in that QByteArray() is null and QByteArray("") is not; the test turns
// the null one into an unset variable. Both must lead to the same default.
void TestPlatform::hostPathFindsThePrefix_data()
{
    QTest::addColumn<QByteArray>("winePrefix");
    QTest::addColumn<QString>("driveC");

    QTest::newRow("unset: the home folder's .wine") << QByteArray() << "{tmp}/home/.wine/drive_c";
    QTest::newRow("empty: the home folder's .wine") << QByteArray("") << "{tmp}/home/.wine/drive_c";
    QTest::newRow("trailing slash") << QByteArray("{tmp}/pfx/") << "{tmp}/pfx/drive_c";
    // The expected path is absolute: a relative prefix is resolved against the working folder,
    // which the test sets to {tmp}/work.
    QTest::newRow("relative, like an option") << QByteArray("-pfx") << "{tmp}/work/-pfx/drive_c";
}

void TestPlatform::hostPathFindsThePrefix()
{
    QFETCH(QByteArray, winePrefix);
    QFETCH(QString, driveC);
    QTemporaryDir dir;
    // All the candidate prefixes exist at once, so the result depends on which one is chosen and
    // not on which one is there.
    makeTree(dir.path(), {"home/.wine/drive_c/", "pfx/drive_c/", "work/-pfx/drive_c/"});
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
    QDir::setCurrent(dir.filePath(QStringLiteral("work")));
    if (winePrefix.isNull())
        qunsetenv("WINEPREFIX");
    else
        qputenv("WINEPREFIX", expand(QString::fromLocal8Bit(winePrefix), dir).toLocal8Bit());

    QCOMPARE(platform::hostPath(R"(C:\)"), expand(driveC, dir));
}

// A path counts as absolute when it has a letter, a colon and a separator of either kind. "c:" and
// "c:x.txt" lack the separator, and "/p" has no drive, so a switch is not mistaken for a file.
void TestPlatform::absoluteWindowsPaths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("absolute");

    QTest::newRow("backslash") << R"(c:\windows\zarvolt.txt)" << true;
    QTest::newRow("slash, capital drive") << "Z:/x" << true;
    QTest::newRow("drive root") << R"(c:\)" << true;
    QTest::newRow("drive alone") << "c:" << false;
    QTest::newRow("drive-relative") << "c:x.txt" << false;
    QTest::newRow("rooted without drive") << R"(\windows\x)" << false;
    QTest::newRow("not a letter") << R"(1:\x)" << false;
    QTest::newRow("switch") << "/p" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPlatform::absoluteWindowsPaths()
{
    QFETCH(QString, text);
    QFETCH(bool, absolute);
    QCOMPARE(platform::isAbsoluteWindowsPath(text), absolute);
}

// The first word follows simpler rules than the rest. In the program's name a backslash is an
// ordinary character and a quote matters only at the start; in later words, backslashes before a
// quote are paired up and quotes may open and close inside a word.
void TestPlatform::splitCommandLine_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("the about command")
        << aboutCommand << QStringList{"notepad", R"(c:\windows\zarvolt.txt)"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blanks only") << " \t " << QStringList{};
    QTest::newRow("spaces and tabs around")
        << " \tnotepad \t a  b\t" << QStringList{"notepad", "a", "b"};
    QTest::newRow("quoted program with spaces")
        << R"("C:\Program Files\ed.exe" x)" << QStringList{R"(C:\Program Files\ed.exe)", "x"};
    QTest::newRow("program takes no backslash escapes")
        << R"("a\"b c)" << QStringList{R"(a\)", "b", "c"};
    QTest::newRow("quote inside an unquoted program")
        << R"(no"te pad)" << QStringList{R"(no"te)", "pad"};
    // No blank is needed after the closing quote: x becomes an argument of its own and is not
    // joined to "ed".
    QTest::newRow("closing quote ends the program") << R"("ed"x y)" << QStringList{"ed", "x", "y"};
    QTest::newRow("unterminated quoted program") << R"("my ed)" << QStringList{"my ed"};
    QTest::newRow("quoted argument") << R"(ed "a b" c)" << QStringList{"ed", "a b", "c"};
    QTest::newRow("quotes inside a word") << R"(ed a"b c"d)" << QStringList{"ed", "ab cd"};
    QTest::newRow("empty quoted argument") << R"(ed "" x "")" << QStringList{"ed", "", "x", ""};
    QTest::newRow("unterminated quote") << R"(ed "a  b)" << QStringList{"ed", "a  b"};
    // Backslashes are halved only in front of a quote, so the doubled ones here stay doubled.
    QTest::newRow("lone backslashes are literal")
        << R"(ed c:\\dir\\ a\b \)" << QStringList{"ed", R"(c:\\dir\\)", R"(a\b)", R"(\)"};
    QTest::newRow("one backslash escapes the quote")
        << R"(ed \"x\")" << QStringList{"ed", R"("x")"};
    // The pair gives one backslash and the quote then opens a quoted stretch, so the blank between
    // b and c belongs to the word.
    QTest::newRow("two backslashes before a quote")
        << R"(ed a\\"b c")" << QStringList{"ed", R"(a\b c)"};
    // Two of the three backslashes give one, and the third makes the quote literal. No quoted
    // stretch is open, so the blank ends the word and c stands alone.
    QTest::newRow("three backslashes before a quote")
        << R"(ed a\\\"b c)" << QStringList{"ed", R"(a\"b)", "c"};
    // Four backslashes give two, and the quote is left to open the stretch that holds the blank.
    QTest::newRow("four backslashes before a quote")
        << R"(ed \\\\"a b")" << QStringList{"ed", R"(\\a b)"};
    QTest::newRow("backslash before the closing quote")
        << R"(ed "c:\dir\\" b)" << QStringList{"ed", R"(c:\dir\)", "b"};
}

void TestPlatform::splitCommandLine()
{
    QFETCH(QString, commandLine);
    QFETCH(QStringList, words);
    QCOMPARE(platform::splitCommandLine(commandLine), words);
}

// The rows describe a search over the small tree that the test builds. An empty result stands for
// "not found".
void TestPlatform::findOnPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("found");

    QTest::newRow("found") << "{tmp}/exec"
                           << "notepad"
                           << "{tmp}/exec/notepad";
    QTest::newRow("first of two") << "{tmp}/exec:{tmp}/second"
                                  << "notepad"
                                  << "{tmp}/exec/notepad";
    QTest::newRow("not executable skipped") << "{tmp}/noexec:{tmp}/second"
                                            << "notepad"
                                            << "{tmp}/second/notepad";
    QTest::newRow("folder skipped") << "{tmp}/folder:{tmp}/second"
                                    << "notepad"
                                    << "{tmp}/second/notepad";
    QTest::newRow("symbolic link followed") << "{tmp}/link"
                                            << "notepad"
                                            << "{tmp}/link/notepad";
    QTest::newRow("only not executable") << "{tmp}/noexec"
                                         << "notepad"
                                         << "";
    QTest::newRow("missing") << "{tmp}/exec"
                             << "vi"
                             << "";
    // Shells take an empty entry as the working folder. The test's working folder does hold an
    // executable notepad, so following that custom would return it and fail the row.
    QTest::newRow("empty entry is not the working folder") << ":"
                                                           << "notepad"
                                                           << "";
    // Relative to the working folder this entry does lead to exec/notepad, so an empty result
    // shows that the entry itself was passed over.
    QTest::newRow("relative entry skipped") << "exec"
                                            << "notepad"
                                            << "";
    QTest::newRow("empty path") << ""
                                << "notepad"
                                << "";
    QTest::newRow("name with a slash") << ""
                                       << "{tmp}/exec/notepad"
                                       << "{tmp}/exec/notepad";
    // A name with a slash bypasses PATH, so second/notepad is not considered, and the result is
    // made absolute against the working folder.
    QTest::newRow("relative name with a slash") << "{tmp}/second"
                                                << "./notepad"
                                                << "{tmp}/notepad";
    QTest::newRow("name with a slash, not executable") << "{tmp}/exec"
                                                       << "{tmp}/noexec/notepad"
                                                       << "";
    QTest::newRow("empty name") << "{tmp}/exec"
                                << ""
                                << "";
}

void TestPlatform::findOnPath()
{
    QFETCH(QString, path);
    QFETCH(QString, program);
    QFETCH(QString, found);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("notepad")), "#!/bin/sh\n", true);
    writeFile(dir.filePath(QStringLiteral("exec/notepad")), "#!/bin/sh\n", true);
    writeFile(dir.filePath(QStringLiteral("second/notepad")), "#!/bin/sh\n", true);
    writeFile(dir.filePath(QStringLiteral("noexec/notepad")), "#!/bin/sh\n", false);
    // A folder normally carries execute permission too, so checking that permission alone would
    // accept this one.
    QDir().mkpath(dir.filePath(QStringLiteral("folder/notepad")));
    QDir().mkpath(dir.filePath(QStringLiteral("link")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("exec/notepad")),
                        dir.filePath(QStringLiteral("link/notepad"))));
    QDir::setCurrent(dir.path());
    qputenv("PATH", expand(path, dir).toLocal8Bit());

    QCOMPARE(platform::findOnPath(expand(program, dir)), expand(found, dir));
}

// The stored file differs in case from the command, so the recorded argument also shows that
// WinExec maps the path before passing it on.
void TestPlatform::winExecPassesTheHostPathWithoutWaiting()
{
    StandIns standIns;
    standIns.addRecorder(QStringLiteral("bin"), QStringLiteral("notepad"));
    standIns.setPath({QStringLiteral("bin")});
    const QString prefix = standIns.path(QStringLiteral("prefix"));
    makeTree(prefix, {"drive_c/Windows/ZARVOLT.TXT"});
    qputenv("WINEPREFIX", prefix.toLocal8Bit());

    QElapsedTimer timer;
    timer.start();
    const unsigned result = platform::WinExec(aboutCommand, platform::SW_SHOWMAXIMIZED);
    // The recorder lingers for thirty seconds, so a call that waited for it would go far past this
    // bound.
    QVERIFY2(timer.elapsed() < 2000, "the editor was waited for");
    // By the convention of the Windows function, results above 31 mean success and lower ones are
    // error codes.
    QVERIFY(result > 31);
    // The script writes its record some time after WinExec returns, so the log is polled. The
    // nested braces stand for one call with one argument.
    QTRY_COMPARE(standIns.argumentLists(),
                 (QList<QStringList>{{prefix + QStringLiteral("/drive_c/Windows/ZARVOLT.TXT")}}));
}

void TestPlatform::winExecStartsAProcessPerCall()
{
    StandIns standIns;
    standIns.addRecorder(QStringLiteral("bin"), QStringLiteral("notepad"));
    standIns.setPath({QStringLiteral("bin")});
    qputenv("WINEPREFIX", standIns.path(QStringLiteral("prefix")).toLocal8Bit());

    QVERIFY(platform::WinExec(aboutCommand, platform::SW_SHOWMAXIMIZED) > 31);
    QVERIFY(platform::WinExec(aboutCommand, platform::SW_SHOWMAXIMIZED) > 31);
    QTRY_COMPARE(standIns.calls().size(), 2);
    const QList<Call> calls = standIns.calls();
    QVERIFY(calls[0].pid != calls[1].pid);
}

void TestPlatform::winExecLeavesNoZombie()
{
    // The check below must see a child that nobody reaped.
    const pid_t unreaped = ::fork();
    // Uses _exit so that the forked copy of the test program ends without running exit handlers or
    // flushing buffers it shares with the original.
    if (unreaped == 0)
        ::_exit(0);
    QTRY_COMPARE(processState(unreaped), 'Z');
    // Proves that zombieChildren reports such a child, as the empty list expected at the end would
    // otherwise show little. The child is reaped next, so that it does not count there.
    QVERIFY(std::ranges::count(testsupport::zombieChildren(getpid()), long(unreaped)) == 1);
    ::waitpid(unreaped, nullptr, 0);

    StandIns standIns;
    // With no lingering the editor ends right after recording itself, so its end falls within the
    // polling time.
    standIns.addRecorder(QStringLiteral("bin"), QStringLiteral("notepad"), 0);
    standIns.setPath({QStringLiteral("bin")});
    qputenv("WINEPREFIX", standIns.path(QStringLiteral("prefix")).toLocal8Bit());

    QVERIFY(platform::WinExec(aboutCommand, platform::SW_SHOWMAXIMIZED) > 31);
    QTRY_COMPARE(standIns.calls().size(), 1);
    const qint64 editor = standIns.calls().constFirst().pid;
    // Waits for the editor to end. A 'Z' is accepted here because the editor may have another
    // parent that has yet to reap it; if it were a zombie child of this process, the next check
    // would fail.
    QTRY_VERIFY(processState(editor) == 0 || processState(editor) == 'Z');
    QVERIFY(testsupport::zombieChildren(getpid()).empty());
}

void TestPlatform::winExecPassesAHostilePrefixAsOneArgument()
{
    StandIns standIns;
    standIns.addRecorder(QStringLiteral("bin"), QStringLiteral("notepad"));
    standIns.setPath({QStringLiteral("bin")});
    const QString work = standIns.path(QStringLiteral("work"));
    QDir().mkpath(work);
    // The commands hidden in the prefix's name create "pwned" in the working folder, so that
    // folder starts empty and is listed at the end.
    QDir::setCurrent(work);
    // The name combines blanks, quotes, command substitutions, a line break and a wildcard. Passed
    // through a shell or split at blanks, it would not arrive as the single argument expected
    // below.
    const QString prefix = standIns.path(
        QStringLiteral("-rf $(touch pwned); touch pwned `touch pwned` \"q\" 'q' & x|y\nz *"));
    makeTree(prefix, {"drive_c/windows/"});
    qputenv("WINEPREFIX", prefix.toLocal8Bit());

    QVERIFY(platform::WinExec(aboutCommand, platform::SW_SHOWMAXIMIZED) > 31);
    QTRY_COMPARE(standIns.argumentLists(),
                 (QList<QStringList>{{prefix + QStringLiteral("/drive_c/windows/zarvolt.txt")}}));
    // Nothing signals that an unwanted command did not run, so a short pause gives one the chance
    // to leave its file or a second record.
    QTest::qWait(200);
    QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    QCOMPARE(standIns.calls().size(), 1);
}

void TestPlatform::winExecFallsBackToTheOpener_data()
{
    QTest::addColumn<bool>("unusableNotepad");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("opened");

    QTest::newRow("no notepad") << false << aboutCommand
                                << QStringList{"{prefix}/drive_c/windows/zarvolt.txt"};
    QTest::newRow("notepad not executable")
        << true << aboutCommand << QStringList{"{prefix}/drive_c/windows/zarvolt.txt"};
    // The switch /p is not handed to the opener. Each remaining path is opened separately and
    // mapped to its drive, so one command line gives two starts; b.txt is passed on though it does
    // not exist.
    QTest::newRow("each file, options left out")
        << false << R"(notepad /p c:\A.txt D:\b.txt)"
        << QStringList{"{prefix}/drive_c/a.txt", "{prefix}/dosdevices/d:/b.txt"};
}

void TestPlatform::winExecFallsBackToTheOpener()
{
    QFETCH(bool, unusableNotepad);
    QFETCH(QString, commandLine);
    QFETCH(QStringList, opened);
    StandIns standIns;
    // Here notepad is present but lacks execute permission, and it comes first on PATH, so the
    // search has to pass over it before the opener is used.
    if (unusableNotepad)
        standIns.addRecorder(QStringLiteral("first"), QStringLiteral("notepad"), 30, false);
    standIns.addRecorder(QStringLiteral("desktop"), QStringLiteral("xdg-open"));
    standIns.setPath({QStringLiteral("first"), QStringLiteral("desktop")});
    const QString prefix = standIns.path(QStringLiteral("prefix"));
    makeTree(prefix, {"drive_c/windows/", "drive_c/a.txt", "dosdevices/d:/"});
    qputenv("WINEPREFIX", prefix.toLocal8Bit());

    QVERIFY(platform::WinExec(commandLine.toLocal8Bit().constData(), platform::SW_SHOWMAXIMIZED) >
            31);
    QList<QStringList> expected;
    // The prefix's folder is unknown when the table is built, so its placeholder is filled in
    // here. The loop takes copies because replace changes the string.
    for (QString file : opened)
        expected.append({file.replace(QStringLiteral("{prefix}"), prefix)});
    QTRY_COMPARE(standIns.calls().size(), expected.size());
    QList<QStringList> calls = standIns.argumentLists();
    // The log is ordered by pid as text, which need not follow the order of the files on the
    // command line, so both lists are sorted before they are compared.
    std::sort(calls.begin(), calls.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(calls, expected);
}

void TestPlatform::winExecStartsNothing_data()
{
    QTest::addColumn<QString>("notepad");
    QTest::addColumn<bool>("opener");
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<unsigned>("error");

    const QByteArray about(aboutCommand);
    const unsigned notFound = platform::ERROR_FILE_NOT_FOUND;
    QTest::newRow("neither notepad nor opener") << "none" << false << about << notFound;
    QTest::newRow("notepad not executable, no opener")
        << "not executable" << false << about << notFound;
    // The file has no drive, so it is no absolute Windows path. The opener is installed but gets
    // nothing to open, and the result is still "not found".
    QTest::newRow("opener, but no file to open")
        << "none" << true << QByteArray("notepad zarvolt.txt") << notFound;
    QTest::newRow("empty command line") << "runs" << true << QByteArray("") << notFound;
    QTest::newRow("blank command line") << "runs" << true << QByteArray(" \t") << notFound;
    // This notepad is found and executable, but its interpreter does not exist, so starting it
    // fails. That gives a different error from a missing program, and the available opener must
    // not step in.
    QTest::newRow("notepad that cannot be run")
        << "bad interpreter" << true << about << platform::ERROR_BAD_FORMAT;
}

void TestPlatform::winExecStartsNothing()
{
    QFETCH(QString, notepad);
    QFETCH(bool, opener);
    QFETCH(QByteArray, commandLine);
    QFETCH(unsigned, error);
    StandIns standIns;
    const QString bin = QStringLiteral("bin");
    if (notepad == QStringLiteral("runs") || notepad == QStringLiteral("not executable"))
        standIns.addRecorder(bin, QStringLiteral("notepad"), 30, notepad == QStringLiteral("runs"));
    // Written directly because addScript would put a working interpreter line in front.
    if (notepad == QStringLiteral("bad interpreter"))
        writeFile(standIns.path(bin + QStringLiteral("/notepad")), "#!/nonexistent/sh\n", true);
    if (opener)
        standIns.addRecorder(bin, QStringLiteral("xdg-open"));
    standIns.setPath({bin});
    qputenv("WINEPREFIX", standIns.path(QStringLiteral("prefix")).toLocal8Bit());

    // A child process is used so that messages printed on failure, by WinExec or by a program it
    // starts, are caught and can be compared with an empty output.
    const ChildRun run = runWinExecInChild(commandLine);
    QCOMPARE(unsigned(run.exitCode), error);
    QCOMPARE(run.output, QByteArray());
    // A wrongly started program would record itself a little later, so the log is read after a
    // pause rather than at once.
    QTest::qWait(200);
    QCOMPARE(standIns.calls().size(), 0);
}

void TestPlatform::winExecKeepsTheEditorAwayFromOurInputAndOutput()
{
    StandIns standIns;
    const QString told = standIns.path(QStringLiteral("told"));
    // The script prints to both outputs and then tries to read a line. If it had the child's input
    // it would hear the line typed by runWinExecInChild; at end of input it reports "nothing". The
    // rename makes the file appear only when it is complete.
    QByteArray script = R"(echo 'the editor on its stdout'
echo 'the editor on its stderr' >&2
if read -r line; then heard="$line"; else heard=nothing; fi
printf '%s' "$heard" > @TOLD@.part
@MV@ @TOLD@.part @TOLD@
)";
    script.replace("@TOLD@", '\'' + told.toLocal8Bit() + '\'').replace("@MV@", standIns.tool("mv"));
    standIns.addScript(QStringLiteral("bin"), QStringLiteral("notepad"), script);
    standIns.setPath({QStringLiteral("bin")});
    qputenv("WINEPREFIX", standIns.path(QStringLiteral("prefix")).toLocal8Bit());

    // Waiting for the file keeps the child alive until the editor has printed and read, so an
    // editor sharing its input or output would be noticed.
    const ChildRun run = runWinExecInChild(aboutCommand, told);
    QVERIFY(run.exitCode > 31);
    QFile heard(told);
    QVERIFY2(heard.open(QIODevice::ReadOnly), "the editor did not run");
    QCOMPARE(heard.readAll(), QByteArray("nothing"));
    QCOMPARE(run.output, QByteArray());
}

int main(int argc, char **argv)
{
    // This comes before Qt Test, which would reject the unknown option. The count ensures that
    // argv[2] exists for the child.
    if (argc >= 3 && qstrcmp(argv[1], childFlag) == 0)
        return winExecChildMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestPlatform test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
