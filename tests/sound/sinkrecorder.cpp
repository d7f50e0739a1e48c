/*
 * Runs parec as a child process on the default sink's monitor and gathers its raw output in one
 * growing buffer. start() has to succeed first; after that mark() gives a position in the
 * recording and samples() reads from such a position. Output is collected only while events are
 * processed, so the waits here go through QTest::qWait.
 */
#include "sinkrecorder.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

namespace soundtest {

SinkRecorder::SinkRecorder(QObject *parent) : QObject(parent)
{
    // A chunk may end in the middle of a sample: with 4801 bytes held, mark() gives 2400 and the
    // odd byte waits for its other half.
    connect(&m_parec, &QProcess::readyReadStandardOutput, this,
            [this] { m_data += m_parec.readAllStandardOutput(); });
}

SinkRecorder::~SinkRecorder()
{
    if (m_parec.state() != QProcess::NotRunning) {
        m_parec.terminate();
        if (!m_parec.waitForFinished(2000))
            m_parec.kill();
        m_parec.waitForFinished(2000);
    }
}

QString SinkRecorder::defaultSink()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0)
        return {};
    // Without a match captured(1) is empty, which is also the answer for no server.
    static const QRegularExpression line(QStringLiteral("^Default Sink: (\\S+)$"),
                                         QRegularExpression::MultilineOption);
    return line.match(QString::fromLocal8Bit(pactl.readAllStandardOutput())).captured(1);
}

bool SinkRecorder::start()
{
    const QString sink = defaultSink();
    if (sink.isEmpty()) {
        m_error = QStringLiteral("no sound server answers pactl info");
        return false;
    }
    m_parec.start(QStringLiteral("parec"),
                  {QStringLiteral("--device=") + sink + QStringLiteral(".monitor"),
                   QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(Rate),
                   QStringLiteral("--latency-msec=10")});
    if (!m_parec.waitForStarted(5000)) {
        m_error = QStringLiteral("parec does not start: ") + m_parec.errorString();
        return false;
    }
    // A started parec may still fail to reach the sink, so only arriving data counts as success.
    QDeadlineTimer deadline(5000);
    while (m_data.isEmpty() && !deadline.hasExpired() && m_parec.state() == QProcess::Running)
        QTest::qWait(5);
    if (m_data.isEmpty()) {
        m_error = QStringLiteral("parec records nothing from ") + sink +
                  QStringLiteral(".monitor: ") +
                  QString::fromLocal8Bit(m_parec.readAllStandardError());
        return false;
    }
    return true;
}

QVector<float> SinkRecorder::samples(qint64 first, qint64 count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Indexes count from the start of the recording: first 48000 and count 4800 wait for 52800
    // samples, 105600 bytes. A timeout or the end of parec gives a shorter result.
    while (mark() < first + count && !deadline.hasExpired() && m_parec.state() == QProcess::Running)
        QTest::qWait(5);
    QVector<float> out;
    const qint64 last = qMin(mark(), first + count);
    // Taken after the last wait, since data arriving during one can move the buffer.
    const auto *raw = reinterpret_cast<const qint16 *>(m_data.constData());
    for (qint64 i = first; i < last; ++i)
        out.append(float(raw[i]) / 32768.0f);
    return out;
}

} // namespace soundtest
