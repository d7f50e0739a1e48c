#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "forms/form3.h"
#include "forms/label.h"
#include "help/helpactions.h"
#include "settings.h"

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

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void buttonsReplaceTheText_data();
    void buttonsReplaceTheText();
    void aboutStartsTheEditorWithoutWaiting();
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
    help::openAboutText();
    help::openAboutText();
    QVERIFY2(timer.elapsed() < 2000, "the editor was waited for");
    QTRY_COMPARE(editor.calls(), (QStringList{aboutFile, aboutFile}));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
