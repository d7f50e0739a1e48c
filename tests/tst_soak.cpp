#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>
#include <unistd.h>

#include "app/windowset.h"
#include "forms/form2.h"
#include "forms/form5.h"
#include "forms/label.h"
#include "support/desktop.h"
#include "support/processes.h"
#include "support/tones.h"

using namespace testsupport;

namespace {

constexpr int Asks = 10'000;
constexpr int WarmUpAsks = 500;
constexpr qint64 AllowedGrowthKiB = 2048;
// Every so often the sound is let play to its end and the player lets go of its stream: the
// longest tone is 0.4 s, so this bound is for a busy machine only.
constexpr int QuietEvery = 500;
constexpr int QuietBoundMs = 10'000;

// Watches the sound server for new playback streams. The test's desktop has a sound server of
// its own, so every stream played to it is ours. A short sound may come and go between two
// listings of the server's streams; its "new" event is never missed.
class StreamWatch
{
public:
    bool start()
    {
        QObject::connect(&m_pactl, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_pactl.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
        return m_pactl.waitForStarted(5000);
    }
    ~StreamWatch()
    {
        m_pactl.kill();
        m_pactl.waitForFinished(5000);
    }
    // The server numbers streams as they are opened, so two readings tell how many were opened
    // between; -1 before the first.
    qint64 newest() const { return m_newest; }
    // Streams opened and not yet removed.
    int live() const { return int(m_live.size()); }

private:
    void read()
    {
        while (m_pactl.canReadLine()) {
            const QByteArray line = m_pactl.readLine().trimmed();
            const QByteArray added = "Event 'new' on sink-input #";
            const QByteArray removed = "Event 'remove' on sink-input #";
            if (line.startsWith(added)) {
                const qint64 stream = line.mid(added.size()).toLongLong();
                m_newest = qMax(m_newest, stream);
                m_live.insert(stream);
            } else if (line.startsWith(removed)) {
                m_live.remove(line.mid(removed.size()).toLongLong());
            }
        }
    }

    QProcess m_pactl;
    qint64 m_newest = -1;
    QSet<qint64> m_live;
};

struct Sample
{
    qint64 heldKiB;
    qint64 threads;
    int files;
};

Sample sample()
{
    return {memoryHeldBytes() / 1024, statusField(getpid(), "Threads"), openFiles(getpid())};
}

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void asksWithSoundKeepMemoryFlat();

private:
    QTemporaryDir m_prefix;
};

void TestSoak::initTestCase()
{
    if (QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("info")}) != 0) {
        const char *why = "no sound server answers pactl info";
        if (mustHaveDesktop())
            QFAIL(why);
        QSKIP(qPrintable(QStringLiteral("%1 (run under scripts/with-desktop)").arg(why)));
    }
    QVERIFY(m_prefix.isValid());
    const QString windows = m_prefix.filePath(QStringLiteral("drive_c/windows"));
    QVERIFY(QDir().mkpath(windows));
    // Short tones of their own pitch and length, so some end and some are cut off.
    for (int row = 1; row <= 8; ++row) {
        const QString path = QStringLiteral("%1/%2.wav").arg(windows).arg(row);
        QVERIFY(writeTone(QFile::encodeName(path).toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                          44100, 1, Tone{220.0 * row, 0.05 * row, 0.25}));
    }
    qputenv("WINEPREFIX", QFile::encodeName(m_prefix.path()));
}

void TestSoak::asksWithSoundKeepMemoryFlat()
{
    WindowSet windows;
    Form2 *ball = windows.show<Form2>();
    QVERIFY(QTest::qWaitForWindowExposed(ball));
    QVERIFY(ball->Sound->isChecked());
    const QPoint onBall(ball->ball->width() / 2, 40);
    QCOMPARE(ball->childAt(ball->ball->mapTo(ball, onBall)), ball->ball);

    StreamWatch streams;
    QVERIFY(streams.start());
    QElapsedTimer clock;
    clock.start();
    Sample warm = {};
    int heard = 0;
    qint64 firstStream = -1;
    qint64 lastStream = -1;
    for (int ask = 1; ask <= Asks; ++ask) {
        QTest::mouseClick(ball->ball, Qt::LeftButton, {}, onBall);
        if (ask % 10 == 0)
            QTest::qWait(15);
        else
            QCoreApplication::processEvents();

        if (ask % QuietEvery == 0) {
            qint64 stream = -1;
            if (QTest::qWaitFor([&] { return (stream = streams.newest()) > lastStream; }, 5000)) {
                ++heard;
                lastStream = stream;
                if (firstStream < 0)
                    firstStream = stream;
            }
            QVERIFY2(QTest::qWaitFor([&] { return streams.live() == 0; }, QuietBoundMs),
                     qPrintable(QStringLiteral("ask %1: %2 streams still open after %3 ms")
                                    .arg(ask)
                                    .arg(streams.live())
                                    .arg(QuietBoundMs)));
            const Sample now = sample();
            qInfo("ask %5d: %s %lld KiB, %lld threads, %d files, stream #%lld, %lld ms", ask,
                  memoryHeldName(), now.heldKiB, now.threads, now.files, lastStream,
                  clock.elapsed());
            if (ask == WarmUpAsks)
                warm = now;
        }
    }
    const Sample end = sample();
    QVERIFY(windows.find<Form5>() && !windows.find<Form5>()->Label1->text().isEmpty());

    // Asks that never reached the sound server would make the soak prove nothing; at least
    // those given time to start a sound must have opened a stream of their own.
    QVERIFY2(
        heard == Asks / QuietEvery,
        qPrintable(
            QStringLiteral("a sound played at %1 of %2 checks").arg(heard).arg(Asks / QuietEvery)));
    QVERIFY2(lastStream - firstStream >= (Asks - WarmUpAsks) / 10,
             qPrintable(QStringLiteral("only %1 streams opened").arg(lastStream - firstStream)));
    QVERIFY2(end.heldKiB - warm.heldKiB < AllowedGrowthKiB,
             qPrintable(QStringLiteral("%1 grew from %2 KiB to %3 KiB")
                            .arg(QLatin1String(memoryHeldName()))
                            .arg(warm.heldKiB)
                            .arg(end.heldKiB)));
    // One sound file may be open at either moment.
    QVERIFY2(end.files <= warm.files + 1,
             qPrintable(
                 QStringLiteral("%1 files open, %2 after warm-up").arg(end.files).arg(warm.files)));
    QVERIFY2(
        end.threads <= warm.threads,
        qPrintable(
            QStringLiteral("%1 threads, %2 after warm-up").arg(end.threads).arg(warm.threads)));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestSoak test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_soak.moc"
