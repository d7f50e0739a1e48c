// The Windows host layer, on Windows (or Wine): which winmm plays the sounds, and how the
// editor is started.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "platform/process.h"
#include "platform/sound.h"
#include "platform/sound_windows.h"

namespace {

// Taken before windows.h, whose macros of the same names would replace them.
constexpr unsigned ShowMaximised = platform::SW_SHOWMAXIMIZED;
// SND_ASYNC is 1 and SND_NODEFAULT is 2, so the child plays with 3, the number
// bindsWinmmFromTheSystemOnly expects after the path in the log. Change both together.
constexpr unsigned SoundFlags = platform::SND_ASYNC | platform::SND_NODEFAULT;

} // namespace

#include <windows.h>

#include <tlhelp32.h>

namespace {

constexpr const char *PlayOnceArgument = "--play-once";
// An exit code apart from 0 and 1, which the child keeps for a sound played or refused, so the
// parent can tell a failed binding from a failed playback.
constexpr int NothingBound = 2;
// How long WinExec may take: starting a process under Wine takes a few tenths of a second.
constexpr int StartLimitMs = 2000;

// Beside the test program.
QString helper(const char *name)
{
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name);
}

QString fakeWinmm()
{
    return helper("fakewinmm.dll");
}

// QFile::copy never overwrites, so this returns false when the target exists. The copy would take
// over the source's permissions; setting them keeps it writable even if the source is read-only.
bool place(const QString &from, const QString &to)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Runs the child to its end, with the stand-in winmm, wherever it is loaded, writing its calls
// to log.
bool runLoggingWinmmCalls(QProcess &child, const QString &log)
{
    // setProcessEnvironment replaces the whole environment, so the variable is added to a copy of
    // this process's own rather than to an empty one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZARVOLT_FAKE_WINMM_LOG"), QDir::toNativeSeparators(log));
    child.setProcessEnvironment(environment);
    child.start();
    // False if the child does not start, crashes or runs past 15 seconds. The exit code is left to
    // the caller, since its meaning differs between the two children.
    return child.waitForFinished(15000) && child.exitStatus() == QProcess::NormalExit;
}

// The processes that this one started and that still run, under that name.
QList<DWORD> childrenNamed(const wchar_t *name)
{
    QList<DWORD> found;
    // The list is of one moment: a process in it may have ended by the time the caller uses its
    // id.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        // The parent's id keeps out programs of the same name that someone else started, which
        // matters because endChildrenNamed terminates whatever is returned here. szExeFile is
        // compared as a bare file name, without regard to case.
        if (entry.th32ParentProcessID == GetCurrentProcessId() &&
            _wcsicmp(entry.szExeFile, name) == 0)
            found.append(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return found;
}

void endChildrenNamed(const wchar_t *name)
{
    for (DWORD id : childrenNamed(name)) {
        // SYNCHRONIZE is what allows the wait below; PROCESS_TERMINATE alone would not. A child
        // that has ended since the snapshot may fail to open and is passed over.
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (!process)
            continue;
        TerminateProcess(process, 1);
        // TerminateProcess only asks for the end and returns at once, so wait until the process is
        // really gone, for at most 5 seconds.
        WaitForSingleObject(process, 5000);
        CloseHandle(process);
    }
}

// A result left at 0 reads as a failed start, because callers take only values above 31 as
// success.
struct Start
{
    bool inTime = false;
    unsigned result = 0;
};

// WinExec on a thread of its own, so that a WinExec that waits for the program it started
// fails the test within seconds instead of hanging it: past the limit the program is ended,
// which lets WinExec come back.
Start startWithin(const QByteArray &commandLine, unsigned showCommand, const wchar_t *program)
{
    // Shared with the thread, which is detached and may outlive this function if WinExec never
    // comes back. A promise on the stack would then be written to after its end; the command line
    // is captured by value for the same reason.
    auto promise = std::make_shared<std::promise<unsigned>>();
    std::future<unsigned> done = promise->get_future();
    std::thread([promise, commandLine, showCommand] {
        promise->set_value(platform::WinExec(commandLine.constData(), showCommand));
    }).detach();
    Start start;
    // Settled before the program is ended below, so a WinExec that comes back only because of that
    // still counts as late.
    start.inTime =
        done.wait_for(std::chrono::milliseconds(StartLimitMs)) == std::future_status::ready;
    if (!start.inTime)
        endChildrenNamed(program);
    // Returns at once when WinExec was in time. get() would block without limit on an unready
    // future, so after 10 more seconds the result stays 0.
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        start.result = done.get();
    return start;
}

// The visible top-level windows of every notepad.
QList<HWND> notepadWindows()
{
    QList<HWND> found;
    // The callback has to be a plain function, so the lambda captures nothing and receives the
    // list's address through LPARAM. Returning TRUE keeps the enumeration going past the first
    // match.
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (IsWindowVisible(window) && std::wcscmp(name, L"Notepad") == 0)
                reinterpret_cast<QList<HWND> *>(list)->append(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Tells the new window by its handle not being in before, so that list has to be taken before the
// start. Gives null after 15 seconds.
HWND waitForNewNotepad(const QList<HWND> &before)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        for (HWND window : notepadWindows()) {
            if (!before.contains(window))
                return window;
        }
        QTest::qWait(50);
    }
    return nullptr;
}

} // namespace

class TestPlatformWindows : public QObject
{
    Q_OBJECT

private slots:
    void bindsWinmmFromTheSystemOnly_data();
    void bindsWinmmFromTheSystemOnly();
    void fallsBackToTheSystemsWinmmInAProgramWithoutOne();
    void startsTheEditorWithTheWindowStyle_data();
    void startsTheEditorWithTheWindowStyle();
    void returnsWhateverTheEditorDoes_data();
    void returnsWhateverTheEditorDoes();
    void failsQuietlyWithoutTheProgram_data();
    void failsQuietlyWithoutTheProgram();
    void findsProgramsAsWindowsDoes();
};

// Each row binds winmm afresh in a child of its own, as the program does at its first sound.
void TestPlatformWindows::bindsWinmmFromTheSystemOnly_data()
{
    QTest::addColumn<QString>("designed");
    QTest::addColumn<bool>("fakeCalled");

    QTest::newRow("the designed library first") << QStringLiteral("designed/WINMM.DLL") << true;
    // No folder called missing is made, so the first choice cannot load and the winmm.dll planted
    // in the working directory becomes the bait.
    QTest::newRow("the system's, not one in the working directory")
        << QStringLiteral("missing/WINMM.DLL") << false;
    QTest::newRow("the system's, when the designed one is no library")
        << QStringLiteral("text/WINMM.DLL") << false;
    QTest::newRow("the system's, with nothing at the designed path") << QString() << false;
}

void TestPlatformWindows::bindsWinmmFromTheSystemOnly()
{
    QFETCH(QString, designed);
    QFETCH(bool, fakeCalled);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::exists(fakeWinmm()));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("designed")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("text")));
    QVERIFY(place(fakeWinmm(), dir.filePath(QStringLiteral("designed/WINMM.DLL"))));
    QFile text(dir.filePath(QStringLiteral("text/WINMM.DLL")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a library\r\n");
    text.close();
    // Planted where a search by bare name would find it first.
    QVERIFY(place(fakeWinmm(), dir.filePath(QStringLiteral("winmm.dll"))));

    const QString log = dir.filePath(QStringLiteral("calls.txt"));
    // The log is compared with this text letter for letter, so it must be the very spelling handed
    // to the child.
    const QString sound = QDir::toNativeSeparators(dir.filePath(QStringLiteral("answer.wav")));
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    // An empty designed stands for the program's real first choice; other rows are resolved inside
    // the temporary folder.
    child.setArguments({QString::fromLatin1(PlayOnceArgument),
                        designed.isEmpty()
                            ? QString::fromLatin1(platform::winmm::DesignedLibraryPath)
                            : QDir::toNativeSeparators(dir.filePath(designed)),
                        sound});
    child.setWorkingDirectory(dir.path());
    QVERIFY(runLoggingWinmmCalls(child, log));
    // Exit code 1 is let through on purpose of the check: only the binding matters here, and the
    // system's winmm may be unable to play a file that was not written.
    QVERIFY2(child.exitCode() != NothingBound, "no sndPlaySoundA was bound");

    QFile calls(log);
    if (fakeCalled) {
        QVERIFY(calls.open(QIODevice::ReadOnly));
        // The whole log is compared, so a second call would fail the test as well as a wrong path
        // or flag.
        QCOMPARE(QString::fromLocal8Bit(calls.readAll()), sound + QStringLiteral(" 3\r\n"));
    } else {
        QVERIFY2(!calls.exists(), "a winmm other than the system's was loaded");
    }
}

// In a program that has no winmm loaded yet, where a search by bare name would look in the
// program's folder and the working directory. The test's own Wine prefix has nothing at the
// designed path, so the search for the system's winmm runs.
void TestPlatformWindows::fallsBackToTheSystemsWinmmInAProgramWithoutOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("program")) && root.mkpath(QStringLiteral("work")));
    const QString program = dir.filePath(QStringLiteral("program/sound-child.exe"));
    QVERIFY(place(helper("sound-child.exe"), program));
    QVERIFY(place(fakeWinmm(), dir.filePath(QStringLiteral("program/winmm.dll"))));
    QVERIFY(place(fakeWinmm(), dir.filePath(QStringLiteral("work/winmm.dll"))));

    const QString log = dir.filePath(QStringLiteral("calls.txt"));
    QProcess child;
    child.setProgram(program);
    child.setArguments({QDir::toNativeSeparators(dir.filePath(QStringLiteral("answer.wav")))});
    child.setWorkingDirectory(dir.filePath(QStringLiteral("work")));
    QVERIFY(runLoggingWinmmCalls(child, log));
    // Indexed by the child's exit code. Codes 3 and 4 say that the conditions for the test did not
    // hold, not that the search went wrong; anything outside 0 to 4 reads "nothing known".
    const char *outcomes[] = {"the system's winmm", "a winmm from outside the system folder",
                              "no winmm", "a winmm loaded before the first sound",
                              "a file at the designed path"};
    const int code = child.exitCode();
    QVERIFY2(code == 0, qPrintable(QStringLiteral("the child bound %1 (exit code %2): %3")
                                       .arg(QLatin1String(code >= 0 && code < 5 ? outcomes[code]
                                                                                : "nothing known"))
                                       .arg(code)
                                       .arg(QString::fromLocal8Bit(child.readAll()).trimmed())));
    QVERIFY2(!QFile::exists(log), "a planted winmm.dll was loaded");
}

void TestPlatformWindows::startsTheEditorWithTheWindowStyle_data()
{
    QTest::addColumn<unsigned>("showCommand");
    QTest::addColumn<bool>("maximised");

    QTest::newRow("maximised and active") << ShowMaximised << true;
    QTest::newRow("normal") << unsigned(SW_SHOWNORMAL) << false;
}

void TestPlatformWindows::startsTheEditorWithTheWindowStyle()
{
    QFETCH(unsigned, showCommand);
    QFETCH(bool, maximised);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = QDir::toNativeSeparators(dir.filePath(QStringLiteral("about.txt")));
    QFile about(file);
    QVERIFY(about.open(QIODevice::WriteOnly));
    about.write("Written by the test.\r\n");
    about.close();

    const QList<HWND> before = notepadWindows();
    const Start start = startWithin("notepad " + file.toLocal8Bit(), showCommand, L"notepad.exe");
    QVERIFY2(start.inTime, "WinExec waited for the editor");
    QVERIFY(start.result > 31);

    HWND editor = waitForNewNotepad(before);
    QVERIFY2(editor, "no notepad window came up");
    // A failing check returns from the function, and the guard still closes the editor then. It is
    // set only once the handle is known not to be null.
    auto closeEditor = qScopeGuard([editor] { PostMessageW(editor, WM_CLOSE, 0, 0); });
    // The caption names the file once the editor has read it.
    const auto caption = [editor] {
        wchar_t text[256] = {};
        GetWindowTextW(editor, text, 256);
        return QString::fromWCharArray(text);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(caption().contains(QStringLiteral("about.txt")),
                              qPrintable(caption()), 10000);
    QCOMPARE(bool(IsZoomed(editor)), maximised);
}

void TestPlatformWindows::returnsWhateverTheEditorDoes_data()
{
    QTest::addColumn<QByteArray>("readyAfter");
    // Five times StartLimitMs, so a WinExec that waits for the editor to be ready for input cannot
    // pass as in time.
    QTest::newRow("ready for input after 10 s") << QByteArray("10000");
    QTest::newRow("never ready for input") << QByteArray("never");
}

void TestPlatformWindows::returnsWhateverTheEditorDoes()
{
    QFETCH(QByteArray, readyAfter);
    // Set before the start, so the editor is ended however the test leaves; the one given "never"
    // would not end by itself.
    auto endEditor = qScopeGuard([] { endChildrenNamed(L"standin-editor.exe"); });
    const QByteArray editor = QDir::toNativeSeparators(helper("standin-editor.exe")).toLocal8Bit();
    const Start start =
        startWithin('"' + editor + "\" " + readyAfter, ShowMaximised, L"standin-editor.exe");
    QVERIFY2(start.inTime, "WinExec waited for the editor");
    QVERIFY(start.result > 31);
    // A result above 31 is only what WinExec claims; this shows that the program was started and
    // outlived the call.
    QVERIFY2(!childrenNamed(L"standin-editor.exe").isEmpty(), "the editor does not run");
}

void TestPlatformWindows::failsQuietlyWithoutTheProgram_data()
{
    QTest::addColumn<QByteArray>("commandLine");
    // A column of its own, because constData() of an empty QByteArray points to an empty string
    // and so cannot stand for a null pointer.
    QTest::addColumn<bool>("null");

    QTest::newRow("no such program") << QByteArray(R"(zarvolt-no-such-editor c:\x.txt)") << false;
    QTest::newRow("no such path") << QByteArray(R"(c:\no\such\folder\editor.exe a)") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("blanks") << QByteArray("   ") << false;
    QTest::newRow("null") << QByteArray() << true;
}

void TestPlatformWindows::failsQuietlyWithoutTheProgram()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(bool, null);

    QElapsedTimer clock;
    clock.start();
    const unsigned result =
        platform::WinExec(null ? nullptr : commandLine.constData(), ShowMaximised);
    QVERIFY(result < 32);
    QVERIFY2(clock.elapsed() < 2000, "a failed start should come back at once");
}

void TestPlatformWindows::findsProgramsAsWindowsDoes()
{
    // A bare name comes back as a full path, with .exe added and forward slashes; a name not
    // found, or an empty one, gives an empty string.
    QVERIFY(platform::findOnPath(QStringLiteral("notepad"))
                .endsWith(QStringLiteral("/notepad.exe"), Qt::CaseInsensitive));
    QVERIFY(platform::findOnPath(QStringLiteral("zarvolt-no-such-editor")).isEmpty());
    QVERIFY(platform::findOnPath(QString()).isEmpty());
}

// The child's branch comes before QCoreApplication and QTest, which would take its arguments for
// their own. It needs exactly four: program, switch, library and sound.
int main(int argc, char *argv[])
{
    // The child of bindsWinmmFromTheSystemOnly: binds winmm from its first choice, then plays.
    if (argc == 4 && std::strcmp(argv[1], PlayOnceArgument) == 0) {
        const platform::winmm::SndPlaySound play = platform::winmm::bindSndPlaySound(argv[2]);
        return play ? (play(argv[3], SoundFlags) ? 0 : 1) : NothingBound;
    }
    QCoreApplication app(argc, argv);
    TestPlatformWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_windows.moc"
