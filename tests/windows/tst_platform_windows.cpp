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

#include <cstring>

#include "platform/process.h"
#include "platform/sound.h"
#include "platform/sound_windows.h"

namespace {

// Taken before windows.h, whose macros of the same names would replace them.
constexpr unsigned ShowMaximised = platform::SW_SHOWMAXIMIZED;
constexpr unsigned SoundFlags = platform::SND_ASYNC | platform::SND_NODEFAULT;

} // namespace

#include <windows.h>

namespace {

constexpr const char *PlayOnceArgument = "--play-once";
constexpr int NothingBound = 2;

QString fakeWinmm()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fakewinmm.dll");
}

// The visible top-level windows of every notepad.
QList<HWND> notepadWindows()
{
    QList<HWND> found;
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
    void startsTheEditorWithTheWindowStyle_data();
    void startsTheEditorWithTheWindowStyle();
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
    const auto place = [](const QString &to) {
        return QFile::copy(fakeWinmm(), to) &&
               QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    };
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("designed")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("text")));
    QVERIFY(place(dir.filePath(QStringLiteral("designed/WINMM.DLL"))));
    QFile text(dir.filePath(QStringLiteral("text/WINMM.DLL")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a library\r\n");
    text.close();
    // Planted where a search by bare name would find it first.
    QVERIFY(place(dir.filePath(QStringLiteral("winmm.dll"))));

    const QString log = dir.filePath(QStringLiteral("calls.txt"));
    const QString sound = QDir::toNativeSeparators(dir.filePath(QStringLiteral("answer.wav")));
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(PlayOnceArgument),
                        designed.isEmpty()
                            ? QString::fromLatin1(platform::winmm::DesignedLibraryPath)
                            : QDir::toNativeSeparators(dir.filePath(designed)),
                        sound});
    child.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZARVOLT_FAKE_WINMM_LOG"), QDir::toNativeSeparators(log));
    child.setProcessEnvironment(environment);
    child.start();
    QVERIFY(child.waitForFinished(15000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() != NothingBound, "no sndPlaySoundA was bound");

    QFile calls(log);
    if (fakeCalled) {
        QVERIFY(calls.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(calls.readAll()), sound + QStringLiteral(" 3\r\n"));
    } else {
        QVERIFY2(!calls.exists(), "a winmm other than the system's was loaded");
    }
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
    QElapsedTimer clock;
    clock.start();
    const unsigned result =
        platform::WinExec(("notepad " + file.toLocal8Bit()).constData(), showCommand);
    QVERIFY2(clock.elapsed() < 2000, "WinExec waited for the editor");
    QVERIFY(result > 31);

    HWND editor = waitForNewNotepad(before);
    QVERIFY2(editor, "no notepad window came up");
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

void TestPlatformWindows::failsQuietlyWithoutTheProgram_data()
{
    QTest::addColumn<QByteArray>("commandLine");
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
    QVERIFY(platform::findOnPath(QStringLiteral("notepad"))
                .endsWith(QStringLiteral("/notepad.exe"), Qt::CaseInsensitive));
    QVERIFY(platform::findOnPath(QStringLiteral("zarvolt-no-such-editor")).isEmpty());
    QVERIFY(platform::findOnPath(QString()).isEmpty());
}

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
