#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QVector>

namespace soundtest {

// Records what the sound server's default sink plays, from its monitor, as mono floats.
class SinkRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr int Rate = 48000;

    explicit SinkRecorder(QObject *parent = nullptr);
    ~SinkRecorder() override;

    // The default sink of the server the environment names, or empty if none answers.
    static QString defaultSink();

    // Starts recording and waits for the first samples; false (with why in error()) if it can't.
    bool start();
    QString error() const { return m_error; }
    // The index of the next sample to arrive.
    qint64 mark() const { return m_data.size() / qint64(sizeof(qint16)); }
    // Waits until count samples from index first have arrived and gives them, or what came in
    // timeoutMs.
    QVector<float> samples(qint64 first, qint64 count, int timeoutMs = 5000);

private:
    QProcess m_parec;
    QByteArray m_data;
    QString m_error;
};

} // namespace soundtest
