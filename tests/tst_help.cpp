#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "app/windowset.h"
#include "forms/form3.h"
#include "forms/label.h"
#include "help/helpactions.h"
#include "settings.h"
#include "support/processes.h"

namespace {

const QString instructions = QStringLiteral(
    "All you have to do is speak and at the same time to let the Zarvolt know you are speaking "
    "you must click the Zarvolt with your mouse.");

// A stand-in "notepad" on PATH that logs each argument list and then lingers, as an editor does,
// but only while its folder exists, so that none outlives the test.
struct StandInEditor
{
    StandInEditor()
    {
        const QString script = dir.filePath(QStringLiteral("notepad"));
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$*" >> "$dir/calls.log"
i=0
while [ $i -lt 300 ] && [ -d "$dir" ]; do
    sleep 0.1
    i=$((i + 1))
done
)");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldPath = qgetenv("PATH");
        qputenv("PATH", dir.path().toLocal8Bit() + ':' + oldPath);
        qputenv("WINEPREFIX", dir.filePath(QStringLiteral("prefix")).toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("prefix/drive_c/windows")));
    }
    ~StandInEditor()
    {
        qputenv("PATH", oldPath);
        qunsetenv("WINEPREFIX");
    }
    QStringList calls() const
    {
        QFile log(dir.filePath(QStringLiteral("calls.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QByteArray oldPath;
};

// Runs an action on a thread of its own once timeoutMs have passed, unless it is destroyed
// first. A press that waited for the stand-in editor would block the test's thread for as
// long as the editor lingers; ending the editors from here makes that fault fail at once.
class Deadline
{
public:
    Deadline(int timeoutMs, std::function<void()> action)
        : m_thread([this, timeoutMs, action = std::move(action)] {
              std::unique_lock lock(m_mutex);
              if (!m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [this] { return m_cancelled; }))
                  action();
          })
    {
    }
    ~Deadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_cancelled = false;
    std::thread m_thread;
};

// The stand-in editors linger only while their folder exists.
void endEditorsIn(const QString &folder)
{
    QDir(folder).removeRecursively();
}

void writeEditor(const QString &folder, const QByteArray &script, bool executable = true)
{
    QFile file(QDir(folder).filePath(QStringLiteral("notepad")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                   : QFile::ReadOwner | QFile::WriteOwner);
}

// Fifty presses of About with only `folder` on PATH, and how long they took. A press that
// waited for the editor is cut short at boundMs, when the editors there are ended.
qint64 fiftyAboutPresses(Form3 *help, const QString &folder, qint64 boundMs)
{
    qputenv("PATH", folder.toLocal8Bit());
    QElapsedTimer timer;
    timer.start();
    const Deadline deadline(int(boundMs), [folder] { endEditorsIn(folder); });
    for (int press = 0; press < 50; ++press) {
        help->Command4->click();
        QCoreApplication::processEvents();
    }
    return timer.elapsed();
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void buttonsReplaceTheText_data();
    void buttonsReplaceTheText();
    void aboutStartsTheEditorWithoutWaiting();
    void faultyEditorsLeaveTheHelpWindowAlone_data();
    void faultyEditorsLeaveTheHelpWindowAlone();
};

void TestHelp::buttonsReplaceTheText_data()
{
    const QString contact =
        QStringLiteral("Send mail to ") + QString::fromUtf8(settings::authorEmail);
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QString>("text");
    QTest::newRow("E-Mail Author") << QStringList{"Command1"} << contact;
    QTest::newRow("Help") << QStringList{"Command2"} << instructions;
    QTest::newRow("E-Mail Author, then Help")
        << QStringList{"Command1", "Command2"} << instructions;
    QTest::newRow("Help, then E-Mail Author") << QStringList{"Command2", "Command1"} << contact;
}

void TestHelp::buttonsReplaceTheText()
{
    QFETCH(QStringList, presses);
    QFETCH(QString, text);
    Form3 form;
    QVERIFY(form.Label1->text().isEmpty());
    for (const QString &press : presses)
        press == "Command1" ? help::showContactLine(form) : help::showInstructions(form);
    QCOMPARE(form.Label1->text(), text);
}

void TestHelp::aboutStartsTheEditorWithoutWaiting()
{
    StandInEditor editor;
    const QString aboutFile =
        editor.dir.filePath(QStringLiteral("prefix/drive_c/windows/zarvolt.txt"));
    QElapsedTimer timer;
    timer.start();
    {
        const Deadline deadline(2000, [&editor] { endEditorsIn(editor.dir.path()); });
        help::openAboutText();
        help::openAboutText();
    }
    QVERIFY2(timer.elapsed() < 2000, "the editor was waited for");
    QTRY_COMPARE(editor.calls(), (QStringList{aboutFile, aboutFile}));
}

void TestHelp::faultyEditorsLeaveTheHelpWindowAlone_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("starts");
    const QByteArray log = "printf '%s\\n' \"$*\" >> \"$(/usr/bin/dirname \"$0\")/calls.log\"\n";
    // It hangs for as long as its folder exists, so that none outlives the test.
    QTest::newRow("hangs")
        << "#!/bin/sh\n" + log +
               "while [ -d \"$(/usr/bin/dirname \"$0\")\" ]; do /bin/sleep 0.2; done\n"
        << true << true;
    QTest::newRow("fails at once, loudly")
        << "#!/bin/sh\n" + log + "echo 'cannot open' >&2\necho junk\nexit 3\n"
        << true << true;
    QTest::newRow("not executable") << "#!/bin/sh\n" + log << false << false;
    QTest::newRow("none at all") << QByteArray() << false << false;
}

void TestHelp::faultyEditorsLeaveTheHelpWindowAlone()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, executable);
    QFETCH(bool, starts);
    QTemporaryDir dir;
    if (!script.isEmpty())
        writeEditor(dir.path(), script, executable);
    // Only the stand-in's folder on PATH: no other editor, and no opener to fall back on.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("WINEPREFIX", dir.filePath(QStringLiteral("prefix")).toLocal8Bit());
    const auto restore = qScopeGuard([&oldPath] {
        qputenv("PATH", oldPath);
        qunsetenv("WINEPREFIX");
    });

    WindowSet windows;
    Form3 *help = windows.show<Form3>();
    help->Command2->click();
    // Starting fifty editors takes seconds on a busy machine, so the bound is set by as many
    // presses with an editor that exits at once, taken just before.
    QTemporaryDir quickDir;
    writeEditor(quickDir.path(), "#!/bin/sh\nexit 0\n");
    const qint64 quick = fiftyAboutPresses(help, quickDir.path(), 60000);
    const qint64 bound = 2 * quick + 1000;
    const qint64 took = fiftyAboutPresses(help, dir.path(), bound);
    QVERIFY2(took < bound, qPrintable(QStringLiteral("fifty presses took %1 ms, where with an "
                                                     "editor that exits at once they took %2 ms")
                                          .arg(took)
                                          .arg(quick)));
    QCOMPARE(help->Label1->text(), instructions);
    QVERIFY(help->isVisible());
    QCOMPARE(windows.find<Form3>(), help);
    help->Command1->click();
    QVERIFY(help->Label1->text().startsWith(QStringLiteral("Send mail to ")));

    const QString calls = dir.filePath(QStringLiteral("calls.log"));
    const auto callCount = [&calls] {
        QFile log(calls);
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
    };
    if (starts)
        QTRY_COMPARE(callCount(), 50);
    else
        QVERIFY(!QFile::exists(calls));
    QTRY_VERIFY(testsupport::zombieChildren(getpid()).empty());
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
