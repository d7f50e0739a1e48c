/*
 * Plays WAV files through the program's sound call and judges the result by what reaches the sound
 * server's sink, as a SinkRecorder takes it in. A test marks a position in the recording, plays,
 * fetches the samples from that mark on and hands them to the wrongWith helpers, which return a
 * description of the problem or an empty string. Where a test needs a fresh process, another
 * environment or a program that quits, this same executable is started again with --child, and
 * childMain picks a short scenario that reports by exit code and output. The tests share one
 * recorder and the tone files made in initTestCase, so those that record wait for silence before
 * they mark. Without a sound server the recording tests skip, or initTestCase fails where a
 * desktop is required. The restart test runs a PrivateServer, so that stopping it leaves the
 * shared server alone.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <memory>

#include <linux/capability.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sound.h"
#include "sound/playwave.h"
#include "support/commands.h"
#include "support/desktop.h"
#include "support/processes.h"
#include "support/sinkrecorder.h"
#include "support/tones.h"

using namespace testsupport;

namespace {

constexpr int Rate = SinkRecorder::Rate;
// Samples in 10 ms, the step in which loudness is measured: a result counted in these windows
// times 10 gives milliseconds.
constexpr int TenMs = Rate / 100;
// Windows of 50 ms hold whole cycles of every tone the tests play.
constexpr int Window = Rate / 20;
constexpr qint64 FastMs = 50;
// Levels in full scale: what counts as heard, as silence, and as a tone that has gone.
constexpr double Heard = 0.05;
constexpr double Quiet = 0.005;
// Held against the amplitude of one frequency, while Quiet is held against the rms of everything
// in a window. The test tones have amplitude 0.5, so a tone counts as gone below 2% of that.
constexpr double Gone = 0.01;

// The four pitches make 22, 11, 88 and 44 whole cycles in a 50 ms Window, which lets toneAmplitude
// tell one from another in a single window. A new tone should keep to whole cycles too, that is,
// to multiples of 20 Hz.
constexpr Tone Answer{440.0, 0.5, 0.5};
// Three seconds long, so that it is still playing when a test cuts it off or quits in the middle
// of it.
constexpr Tone Low{220.0, 3.0, 0.5};
constexpr Tone High{1760.0, 0.5, 0.5};
constexpr Tone Last{880.0, 0.5, 0.5};

// The program names its sounds by Windows paths, in the Windows folder of drive C:.
QString windowsPath(const QString &name)
{
    return QStringLiteral("C:\\WINDOWS\\") + name;
}

// Makes the call with the flags most tests need: return at once, and no default sound for a
// missing file. The time taken includes the conversion of the path. The converted bytes are a
// temporary that lives until the call returns.
bool play(const QString &windowsPath, qint64 *elapsedMs = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    const bool accepted = platform::sndPlaySoundA(windowsPath.toLocal8Bit().constData(),
                                                  platform::SND_ASYNC | platform::SND_NODEFAULT);
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    return accepted;
}

// What is wrong with a recording that should hold tone, from its start to its end; empty if
// nothing is.
QString wrongWithTone(const Samples &recording, const Tone &tone)
{
    const Loudness heard = loudness(recording, TenMs, Heard);
    if (heard.firstLoud < 0)
        return QStringLiteral("nothing reached the sink");
    const int spanMs = (heard.lastLoud - heard.firstLoud + 1) * 10;
    const int expectedMs = int(tone.seconds * 1000);
    // A tone of 500 ms passes when heard for 450 to 560 ms: its edges may fall below the
    // threshold, and the first and last windows may be only partly filled.
    if (spanMs < expectedMs - 50 || spanMs > expectedMs + 60)
        return QStringLiteral("heard for %1 ms instead of %2 ms").arg(spanMs).arg(expectedMs);
    // Windows inside the span that were not loud. With firstLoud 10, lastLoud 59 and 48 loud
    // windows, 50 - 48 leaves 2 windows, or 20 ms of dropouts.
    const int gaps = heard.lastLoud - heard.firstLoud + 1 - heard.loudWindows;
    if (gaps > 0)
        return QStringLiteral("%1 ms of dropouts").arg(gaps * 10);
    // 100 ms from the middle of the sound, a whole number of cycles.
    const int middle = (heard.firstLoud + heard.lastLoud) / 2 * TenMs - Rate / 20;
    const double amplitude = toneAmplitude(recording, middle, Rate / 10, tone.frequency, Rate);
    // The rms of a pure sine times the square root of two is its amplitude. If the expected pitch
    // carries less than 90% of that level, something else sounds along with it. The other bound,
    // 60% of the tone's own amplitude, catches a tone played too softly.
    const double level = rms(recording, middle, Rate / 10) * M_SQRT2;
    if (amplitude < 0.6 * tone.amplitude || amplitude < 0.9 * level)
        return QStringLiteral("%1 Hz has amplitude %2 in a sound of amplitude %3")
            .arg(tone.frequency)
            .arg(amplitude)
            .arg(level);
    return {};
}

// What is wrong with a recording in which a tone should stop for good after its first skipMs.
QString wrongWithCutOff(const Samples &recording, const Tone &tone, int skipMs)
{
    for (int first = skipMs * Rate / 1000; first + Window <= long(recording.size());
         first += Window) {
        const double amplitude = toneAmplitude(recording, first, Window, tone.frequency, Rate);
        if (amplitude > Gone)
            return QStringLiteral("%1 Hz still plays %2 ms in, at amplitude %3")
                .arg(tone.frequency)
                .arg(first * 1000 / Rate)
                .arg(amplitude);
    }
    return {};
}

// Like wrongWithCutOff, but for sound of any pitch: the rms of each window must stay at or below
// Quiet. Here too a recording shorter than skipMs plus one Window passes unexamined.
QString wrongWithSilence(const Samples &recording, int skipMs)
{
    for (int first = skipMs * Rate / 1000; first + Window <= long(recording.size());
         first += Window) {
        const double level = rms(recording, first, Window);
        if (level > Quiet)
            return QStringLiteral("sound of rms %1 %2 ms in").arg(level).arg(first * 1000 / Rate);
    }
    return {};
}

qint64 samplesFor(double seconds)
{
    return qint64(seconds * Rate);
}

// The connections of a process to the sound server: what its sound system holds open there.
int pulseClientsOf(qint64 pid)
{
    return soundServerObjectsOf(pid, "clients");
}

int sinkInputsOf(qint64 pid)
{
    return soundServerObjectsOf(pid, "sink-inputs");
}

int openFiles()
{
    return testsupport::openFiles(getpid());
}

// Where samples[first, first + count) lies; count -1 runs to the end.
Samples slice(const Samples &samples, long first, long count = -1)
{
    first = qBound(0L, first, long(samples.size()));
    const long last = count < 0 ? long(samples.size()) : qMin(long(samples.size()), first + count);
    return Samples(samples.begin() + first, samples.begin() + last);
}

std::string local(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// A short write counts as failure, so a bad file made for a test has exactly the bytes the test
// means it to have.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The modes the test program runs in as a child of itself, each as a short program of its own.

// Reports the pulse connection and the threads before the first sound, after a first call that
// gives silence, and after the first sound.
int childStartUp(const QString &missing, const QString &wav)
{
    const qint64 pid = QCoreApplication::applicationPid();
    const auto report = [pid](const char *when) {
        const int clients = pulseClientsOf(pid);
        const std::vector<std::string> threads = threadNames(pid);
        // PulseAudio's client library names the thread of its threaded main loop threaded-ml, so
        // finding that name shows the library is running in this process.
        printf("%s clients=%d threads=%lld pulse-thread=%d\n", when, clients,
               qlonglong(threads.size()),
               int(std::find(threads.begin(), threads.end(), "threaded-ml") != threads.end()));
    };
    report("before");
    printf("missing=%d\n", int(play(missing)));
    // Gives a connection or thread started by the refused call time to show up; reporting at once
    // could miss it.
    QTest::qWait(300);
    report("silence");
    printf("wav=%d\n", int(play(wav)));
    // The sound is started on another thread, so the connection appears some time after the call.
    // The report is printed after three seconds even if none came, and the parent then sees
    // clients=0.
    QDeadlineTimer deadline(3000);
    while (pulseClientsOf(pid) == 0 && !deadline.hasExpired())
        QTest::qWait(50);
    report("sound");
    fflush(stdout);
    // A quit asked for before the event loop runs has no effect, so it is queued and takes effect
    // once exec has started. The other scenarios end the same way.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// Plays with no sound server to be had; says nothing and ends 0 when every call was prompt and
// answered as expected.
int childNoServer(const QString &missing, const QString &wav)
{
    bool ok = true;
    for (const auto &[path, expected] :
         {std::pair{wav, true}, std::pair{wav, true}, std::pair{missing, false}}) {
        qint64 ms = 0;
        // The call stands first in the condition, so it is made on each round even after an
        // earlier one failed; ok comes last and keeps the earlier failure.
        ok = play(path, &ms) == expected && ms < FastMs && ok;
        QTest::qWait(200);
    }
    QTimer::singleShot(500, QCoreApplication::instance(), &QCoreApplication::quit);
    const int code = QCoreApplication::exec();
    // Exit code 3 means a call was slow or gave the wrong answer, as distinct from 2 for an
    // unknown mode.
    return ok ? code : 3;
}

// Leaves the event loop 300 ms after the call, so with a longer sound the program's shutdown has
// to deal with a stream in the middle of playing. A refused file ends it with 3, so that the test
// cannot pass without a sound.
int childQuitWhilePlaying(const QString &wav)
{
    if (!play(wav))
        return 3;
    QTimer::singleShot(300, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// Reports the answer and the time taken instead of judging them; the parent matches the line
// accepted=0 ms=N.
int childPlayOnce(const QString &path)
{
    qint64 ms = 0;
    const bool accepted = play(path, &ms);
    printf("accepted=%d ms=%lld\n", int(accepted), ms);
    fflush(stdout);
    QTimer::singleShot(100, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// Whether the parent has closed this child's standard input.
bool toldToStop()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    char byte;
    return poll(&in, 1, 0) == 1 && read(STDIN_FILENO, &byte, 1) <= 0;
}

// Plays a sound every periodMs, count times or until its standard input is closed.
int childPlayEvery(const QString &wav, int periodMs, int count)
{
    for (int i = 0; i < count && !toldToStop(); ++i) {
        play(wav);
        QTest::qWait(periodMs);
    }
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// Takes the arguments after --child, the mode first. QStringList::value gives an empty string for
// an argument that is not there, so a missing mode falls through to exit code 2.
int childMain(const QStringList &args)
{
    const QString mode = args.value(0);
    if (mode == QLatin1String("start-up"))
        return childStartUp(args.value(1), args.value(2));
    if (mode == QLatin1String("no-server"))
        return childNoServer(args.value(1), args.value(2));
    if (mode == QLatin1String("quit-while-playing"))
        return childQuitWhilePlaying(args.value(1));
    if (mode == QLatin1String("play-once"))
        return childPlayOnce(args.value(1));
    if (mode == QLatin1String("play-every"))
        return childPlayEvery(args.value(1), args.value(2).toInt(), args.value(3).toInt());
    return 2;
}

// A sound server of the test's own, which it can stop and start again.
class PrivateServer
{
public:
    explicit PrivateServer(const QString &directory) : m_directory(directory) {}
    ~PrivateServer() { stop(); }

    QString address() const
    {
        return QStringLiteral("unix:") + m_directory + QStringLiteral("/native");
    }
    // Returns true once the server answers and its null sink is the default. May be called again
    // after stop: the configuration is written anew, and the log then holds the newest run only,
    // as QProcess truncates the file it sends errors to.
    bool start()
    {
        QFile config(m_directory + QStringLiteral("/server.pa"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // The socket path must match address(). The line that sets the default sink comes last, so
        // when that sink is reported as the default, the socket and the sink are in place as well.
        config.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                     QFile::encodeName(m_directory) +
                     "/native\n"
                     "load-module module-null-sink sink_name=zarvolt_private\n"
                     "set-default-sink zarvolt_private\n");
        config.close();
        m_server.setProgram(QStringLiteral("pulseaudio"));
        // With -n the system's own start-up script is not loaded, and -F names the one written
        // above. An idle time of -1 keeps the server from ending while no client is connected, and
        // without daemonizing it stays the process that m_server can stop.
        m_server.setArguments({QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                               QStringLiteral("--exit-idle-time=-1"),
                               QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"),
                               QStringLiteral("--high-priority=no"), QStringLiteral("-F"),
                               config.fileName()});
        // A home and runtime folder of its own keep it apart from the server the tests run on...
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nor may it take the session bus name, or the display to start a bus of its own.
        for (const char *name : {"PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("HOME"), m_directory);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_directory);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_directory);
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_directory);
        m_server.setProcessEnvironment(environment);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(m_directory + QStringLiteral("/server.log"));
        m_server.start();
        if (!m_server.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        // A started process does not yet accept clients, so it is asked until it answers in full.
        // The loop also ends as soon as the server has exited, rather than waiting out the ten
        // seconds.
        while (!deadline.hasExpired() && m_server.state() == QProcess::Running) {
            if (info().contains("Default Sink: zarvolt_private"))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Does nothing when the server is not running, so the destructor may follow an explicit stop.
    // With kill the server gets no chance to say goodbye to its clients; without it, it is asked
    // to end and killed only after five seconds.
    void stop(bool kill = false)
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        if (kill)
            m_server.kill();
        else
            m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    QString log() const
    {
        QFile log(m_directory + QStringLiteral("/server.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }
    int sinkInputsOf(qint64 pid) const
    {
        return soundServerObjectsOf(pid, "sink-inputs", address().toStdString());
    }

private:
    // Empty when pactl does not finish in time; when the server refuses it, the output lacks the
    // sink's name. Either way start() asks again.
    QByteArray info() const
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("--server=") + address(), QStringLiteral("info")});
        return pactl.waitForFinished(5000) ? pactl.readAllStandardOutput() : QByteArray();
    }

    QString m_directory;
    QProcess m_server;
};

// What came of a child: exitCode stays -1 when it crashed or was killed, so comparing with 0
// covers that too, and ms runs from before the start until the end or until the wait was given up.
struct ChildRun
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
};

// Root reads a file whatever its mode: a child run without the capabilities that let it does
// not. It stays root, so that it may still start the test program wherever that lies.
ChildRun runChild(const QStringList &args, const QProcessEnvironment &environment,
                  bool withoutReadingAnyFile = false)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    if (withoutReadingAnyFile) {
        // Runs in the child between fork and exec, where little more than plain system calls may
        // be used; hence _exit. Dropping from the bounding set needs privilege itself, so this is
        // asked for only when the tests run as root. If it fails, the child ends with 126 and the
        // caller's check for 0 catches it.
        child.setChildProcessModifier([] {
            // Taken out of the bounding set, they are not given back when the program starts.
            if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
                _exit(126);
        });
    }
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + args);
    ChildRun run;
    run.finished = child.waitForFinished(15000);
    run.ms = timer.elapsed();
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.out = QString::fromLocal8Bit(child.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(child.readAllStandardError());
    return run;
}

} // namespace

class TestSound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void playsEveryKindOfWav_data();
    void playsEveryKindOfWav();
    void shortSoundsPlayInFull_data();
    void shortSoundsPlayInFull();
    void badFilesGiveSilenceAndDoNoHarm_data();
    void badFilesGiveSilenceAndDoNoHarm();
    void newSoundCutsOffThePlayingOne();
    void burstPlaysOnlyTheLast();
    void waitsForTheSoundOnlyWithoutAsync_data();
    void waitsForTheSoundOnlyWithoutAsync();
    void manyPlaysLeaveNothingBehind();
    void startUpPaysNothing();
    void noSoundServerIsSilence();
    void quitsCleanlyWhilePlaying();
    void comesBackAfterTheServerRestarts_data();
    void comesBackAfterTheServerRestarts();
    void cleanupTestCase();

private:
    // Where the file the program knows by windowsPath(name) lies on this host.
    QString hostFile(const QString &name) const { return m_windows + u'/' + name; }
    QString toneFile(const QString &name, const Tone &tone);
    // Lets the remains of an earlier test fade before the next one marks its start; otherwise they
    // would count as part of the new sound.
    bool waitForSilence();
    // from is a position given by the recorder's mark(), counted in samples, not a time.
    Samples record(qint64 from, double seconds) const
    {
        return m_recorder->samples(from, samplesFor(seconds));
    }

    // Declared before the recorder and the paths, so it is destroyed after them; the prefix with
    // all the sound files goes with it.
    QTemporaryDir m_dir;
    QString m_windows;
    // Null when there is no sound server to record. Tests that need it check this first and skip
    // with m_noServer as the reason.
    std::unique_ptr<SinkRecorder> m_recorder;
    QString m_noServer;
    // Windows paths of the tones made in initTestCase, as the call under test takes them; hostFile
    // gives the place of the same files on this host.
    QString m_answer;
    QString m_low;
    QString m_high;
    QString m_last;
};

// Empty when the file could not be written, so callers check the path before they play it.
QString TestSound::toneFile(const QString &name, const Tone &tone)
{
    return writeTone(local(hostFile(name)), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, tone)
               ? windowsPath(name)
               : QString();
}

bool TestSound::waitForSilence()
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        const Samples tail = record(m_recorder->mark(), 0.1);
        // A recording cut short does not count as silence: all of the 100 ms must be there and be
        // quiet. Otherwise the next stretch is tried, for five seconds at most.
        if (long(tail.size()) == samplesFor(0.1) && rms(tail, 0, long(tail.size())) < Quiet)
            return true;
    }
    return false;
}

void TestSound::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString prefix = m_dir.filePath(QStringLiteral("prefix"));
    m_windows = prefix + QStringLiteral("/drive_c/windows");
    QVERIFY(QDir().mkpath(m_windows));
    // The C: drive of the Windows paths is sought under this prefix, so it must be set before the
    // first play. Child processes inherit it.
    qputenv("WINEPREFIX", QFile::encodeName(prefix));
    m_answer = toneFile(QStringLiteral("answer.wav"), Answer);
    m_low = toneFile(QStringLiteral("low.wav"), Low);
    m_high = toneFile(QStringLiteral("high.wav"), High);
    m_last = toneFile(QStringLiteral("last.wav"), Last);
    QVERIFY(!m_answer.isEmpty() && !m_low.isEmpty() && !m_high.isEmpty() && !m_last.isEmpty());

    std::string error;
    // A missing server is not a failure by itself, as noSoundServerIsSilence and
    // comesBackAfterTheServerRestarts do not use the recorder.
    m_recorder = SinkRecorder::start(&error);
    if (!m_recorder) {
        m_noServer = QStringLiteral("No sound server to record (PULSE_SERVER=%1): %2")
                         .arg(qEnvironmentVariable("PULSE_SERVER"), QString::fromStdString(error));
        // Inside the test desktop that is a fault of the desktop, never a reason to pass.
        if (mustHaveDesktop())
            QFAIL(qPrintable(m_noServer));
    }
}

// Each row writes the same Answer tone in another encoding, rate or number of channels, so one
// check fits them all: whatever the file is like, the sink must receive the same pitch, length and
// level.
void TestSound::playsEveryKindOfWav_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    const int wav = SF_FORMAT_WAV;
    const int wavex = SF_FORMAT_WAVEX;
    QTest::newRow("8-bit PCM, mono, 11025 Hz") << (wav | SF_FORMAT_PCM_U8) << 11025 << 1;
    QTest::newRow("8-bit PCM, stereo, 22050 Hz") << (wav | SF_FORMAT_PCM_U8) << 22050 << 2;
    QTest::newRow("16-bit PCM, mono, 8000 Hz") << (wav | SF_FORMAT_PCM_16) << 8000 << 1;
    QTest::newRow("16-bit PCM, stereo, 44100 Hz") << (wav | SF_FORMAT_PCM_16) << 44100 << 2;
    QTest::newRow("24-bit PCM, stereo, 48000 Hz") << (wav | SF_FORMAT_PCM_24) << 48000 << 2;
    QTest::newRow("32-bit PCM, mono, 96000 Hz") << (wav | SF_FORMAT_PCM_32) << 96000 << 1;
    QTest::newRow("32-bit float, stereo, 44100 Hz") << (wav | SF_FORMAT_FLOAT) << 44100 << 2;
    QTest::newRow("extensible 16-bit PCM, stereo, 48000 Hz")
        << (wavex | SF_FORMAT_PCM_16) << 48000 << 2;
    QTest::newRow("extensible 32-bit float, mono, 22050 Hz")
        << (wavex | SF_FORMAT_FLOAT) << 22050 << 1;
    QTest::newRow("mu-law, mono, 8000 Hz") << (wav | SF_FORMAT_ULAW) << 8000 << 1;
    QTest::newRow("A-law, stereo, 8000 Hz") << (wav | SF_FORMAT_ALAW) << 8000 << 2;
    QTest::newRow("IMA ADPCM, mono, 22050 Hz") << (wav | SF_FORMAT_IMA_ADPCM) << 22050 << 1;
    QTest::newRow("IMA ADPCM, stereo, 44100 Hz") << (wav | SF_FORMAT_IMA_ADPCM) << 44100 << 2;
    QTest::newRow("MS ADPCM, mono, 11025 Hz") << (wav | SF_FORMAT_MS_ADPCM) << 11025 << 1;
    QTest::newRow("MS ADPCM, stereo, 22050 Hz") << (wav | SF_FORMAT_MS_ADPCM) << 22050 << 2;
}

void TestSound::playsEveryKindOfWav()
{
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    if (!m_recorder)
        QSKIP(qPrintable(m_noServer));
    // The format is written in hexadecimal and joined with rate and channels, so each row has a
    // file of its own: 16-bit PCM WAV, mono, at 8000 Hz becomes kind-10002-8000-1.wav.
    const QString name =
        QStringLiteral("kind-%1-%2-%3.wav").arg(format, 0, 16).arg(rate).arg(channels);
    QVERIFY(writeTone(local(hostFile(name)), format, rate, channels, Answer));
    QVERIFY(waitForSilence());

    const qint64 from = m_recorder->mark();
    qint64 ms = 0;
    QVERIFY(play(windowsPath(name), &ms));
    QVERIFY2(ms < FastMs, qPrintable(QStringLiteral("the call took %1 ms").arg(ms)));
    // One and a half seconds leave a second beyond the tone of 0.5 s, for a late start and to show
    // that it ends when it should.
    const QString wrong = wrongWithTone(record(from, 1.5), Answer);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestSound::shortSoundsPlayInFull_data()
{
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    // Both shorter than what the player hands the server at once.
    QTest::newRow("40 ms, mono, 44100 Hz") << 40 << 44100 << 1;
    QTest::newRow("150 ms, stereo, 48000 Hz") << 150 << 48000 << 2;
}

void TestSound::shortSoundsPlayInFull()
{
    QFETCH(int, milliseconds);
    QFETCH(int, rate);
    QFETCH(int, channels);
    if (!m_recorder)
        QSKIP(qPrintable(m_noServer));
    // At 1000 Hz even the 40 ms sound has 40 whole cycles, enough to reach its full peak.
    const Tone tone{1000.0, milliseconds / 1000.0, 0.5};
    const QString name =
        QStringLiteral("short-%1-%2-%3.wav").arg(milliseconds).arg(rate).arg(channels);
    QVERIFY(
        writeTone(local(hostFile(name)), SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels, tone));
    QVERIFY(waitForSilence());

    const qint64 from = m_recorder->mark();
    QVERIFY(play(windowsPath(name)));
    const Samples recording = record(from, 1.0);
    const Loudness heard = loudness(recording, TenMs, Heard);
    QVERIFY2(heard.firstLoud >= 0, "nothing reached the sink");
    // Windows of 10 ms that the tone's edges only touch may stay below the threshold.
    const int spanMs = (heard.lastLoud - heard.firstLoud + 1) * 10;
    // A sound of 40 ms must be heard for 20 to 60 ms. The margin is tighter than in wrongWithTone,
    // whose 50 ms would let a sound this short go missing.
    QVERIFY2(spanMs >= milliseconds - 20 && spanMs <= milliseconds + 20,
             qPrintable(QStringLiteral("heard for %1 ms").arg(spanMs)));
    // Equal when every window between the first and the last loud one is loud too, that is, when
    // there is no hole.
    QCOMPARE(heard.loudWindows, heard.lastLoud - heard.firstLoud + 1);
    const int first = heard.firstLoud * TenMs;
    const int count = (heard.lastLoud + 1) * TenMs - first;
    // Compares by magnitude but returns the sample with its sign, so the peak may be negative;
    // that is why qAbs is applied again below.
    const double peak =
        *std::max_element(recording.begin() + first, recording.begin() + first + count,
                          [](float a, float b) { return qAbs(a) < qAbs(b); });
    QVERIFY2(qAbs(qAbs(peak) - tone.amplitude) < 0.1,
             qPrintable(QStringLiteral("peak %1 instead of %2").arg(peak).arg(tone.amplitude)));
}

void TestSound::badFilesGiveSilenceAndDoNoHarm_data()
{
    QTest::addColumn<QString>("name");
    // Whether the call takes the file: one it finds at the path is handed to the sound system,
    // which reads it on its own thread.
    QTest::addColumn<bool>("accepted");
    // Whether a sound may follow the call. When false, the recording must be silent once the low
    // tone has stopped.
    QTest::addColumn<bool>("plays");
    // Made afresh, as the table is made again for each run of the test's rows.
    const auto file = [this](const char *name) {
        const QString path = hostFile(QLatin1String(name));
        QFile::remove(path);
        QDir().rmdir(path);
        return path;
    };
    const QByteArray wav = QByteArray::fromStdString(toneWavBytes(44100, Answer));
    const qsizetype data = wav.indexOf("data");
    QVERIFY(data > 0);
    // Past the data tag and its size, four bytes each, lies the first sample. So wav.left(header)
    // is a complete header with no sound after it.
    const qsizetype header = data + 8;
    // Keeps both sizes in step. The one at offset 4 counts everything after its own field: with
    // the data tag at offset 36, that is 36 + dataSize, since the 8 bytes of tag and size in the
    // data chunk make up for the first 8 of the file.
    const auto withSizes = [](QByteArray bytes, qsizetype data, quint32 dataSize) {
        qToLittleEndian<quint32>(quint32(data) + dataSize, bytes.data() + 4);
        qToLittleEndian<quint32>(dataSize, bytes.data() + data + 4);
        return bytes;
    };

    QTest::newRow("missing") << "missing.wav" << false << false;

    QVERIFY(writeBytes(file("text.wav"), "Not a sound, only some words.\n"));
    QTest::newRow("text") << "text.wav" << true << false;

    QByteArray noise(64 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator seeded(20261222);
    seeded.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QVERIFY(writeBytes(file("random.wav"), noise));
    QTest::newRow("random bytes") << "random.wav" << true << false;

    QVERIFY(
        writeTone(local(file("aiff.wav")), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 1, Answer));
    QTest::newRow("AIFF named .wav") << "aiff.wav" << true << false;

    QVERIFY(writeBytes(file("empty.wav"), {}));
    QTest::newRow("empty") << "empty.wav" << true << false;

    QVERIFY(writeBytes(file("cut-in-header.wav"), wav.left(30)));
    QTest::newRow("cut in the header") << "cut-in-header.wav" << true << false;

    QVERIFY(writeBytes(file("header-only.wav"), wav.left(header)));
    QTest::newRow("header and no samples") << "header-only.wav" << true << false;

    QByteArray unknownCodec = wav;
    // Offset 20 holds the codec's number when the fmt chunk comes first: 12 bytes of RIFF header,
    // then 8 of the chunk's id and size. The rest of the file stays as it was.
    qToLittleEndian<quint16>(0x7777, unknownCodec.data() + 20);
    QVERIFY(writeBytes(file("unknown-codec.wav"), unknownCodec));
    QTest::newRow("unknown codec") << "unknown-codec.wav" << true << false;

    // The sizes claim gigabytes, the file holds half a second: that half second plays.
    QVERIFY(writeBytes(file("claims-gigabytes.wav"), withSizes(wav, data, 0xfffff000u)));
    QTest::newRow("header claims gigabytes") << "claims-gigabytes.wav" << true << true;

    // A gigabyte of silence, sparse on disk: it plays, and must be streamed, not decoded first.
    const quint32 gigabyte = 1u << 30;
    QFile huge(file("huge.wav"));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.write(withSizes(wav.left(header), data, gigabyte)) == header);
    // Extending the file leaves a hole that reads as zeros, so the samples take next to no disk
    // space.
    QVERIFY(huge.resize(header + gigabyte));
    huge.close();
    QTest::newRow("a gigabyte of samples") << "huge.wav" << true << true;

    QVERIFY(QDir().mkdir(file("directory.wav")));
    QTest::newRow("directory") << "directory.wav" << false << false;

    // Opening a FIFO with no writer blocks by default, so a call that simply opened it would hang.
    // This row expects it to be refused within FastMs.
    QVERIFY(mkfifo(QFile::encodeName(file("fifo.wav")).constData(), 0600) == 0);
    QTest::newRow("FIFO") << "fifo.wav" << false << false;

    const QString unreadable = file("unreadable.wav");
    QVERIFY(writeBytes(unreadable, wav));
    QVERIFY(QFile::setPermissions(unreadable, {}));
    QTest::newRow("unreadable") << "unreadable.wav" << false << false;
}

void TestSound::badFilesGiveSilenceAndDoNoHarm()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(bool, plays);
    if (!m_recorder)
        QSKIP(qPrintable(m_noServer));
    QVERIFY(waitForSilence());

    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // Root could read the unreadable file after all, so this one row is played by a child without
    // that power. The recorder does not hear what the child does for the low tone, so here only
    // the answer and its promptness are checked.
    if (geteuid() == 0 && QFile::exists(hostFile(name)) &&
        !(QFile::permissions(hostFile(name)) & readable)) {
        const ChildRun run = runChild({QStringLiteral("play-once"), windowsPath(name)},
                                      QProcessEnvironment::systemEnvironment(), true);
        QVERIFY2(run.finished && run.exitCode == 0,
                 qPrintable(QStringLiteral("exit code %1: %2").arg(run.exitCode).arg(run.err)));
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^accepted=0 ms=(\\d+)$"),
                               QRegularExpression::MultilineOption)
                .match(run.out);
        QVERIFY2(match.hasMatch(), qPrintable(run.out + run.err));
        QVERIFY2(match.captured(1).toInt() < FastMs, qPrintable(run.out));
    } else {
        QVERIFY(play(m_low));
        // Until the low tone is heard, so that there is a sound for the call to cut off.
        const auto lowPlays = [this] {
            const qint64 now = m_recorder->mark();
            // The last 50 ms are examined, so that much must have been recorded first, or the
            // start would be negative.
            return now >= Window &&
                   toneAmplitude(m_recorder->samples(now - Window, Window), 0, Window,
                                 Low.frequency, Rate) > 0.6 * Low.amplitude;
        };
        QVERIFY2(QTest::qWaitFor(lowPlays, 3000), "the low tone never plays");
        const qint64 call = m_recorder->mark();
        qint64 ms = 0;
        // A refused file also stops the sound that is playing, which is why the low tone must be
        // running before this call, for refused and accepted files alike.
        QCOMPARE(play(windowsPath(name), &ms), accepted);
        QVERIFY2(ms < FastMs, qPrintable(QStringLiteral("the call took %1 ms").arg(ms)));
        // The low tone played up to the call, and stops with it even when nothing replaces it.
        const Samples before = m_recorder->samples(call - Window, Window);
        QVERIFY(toneAmplitude(before, 0, Window, Low.frequency, Rate) > 0.6 * Low.amplitude);
        const Samples after = record(call, 1.0);
        // Up to where a sound that replaces it begins to end: the fade of its end leaks a
        // little into every frequency.
        QString wrong =
            wrongWithCutOff(slice(after, 0, samplesFor(Answer.seconds - 0.1)), Low, 150);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (!plays) {
            wrong = wrongWithSilence(after, 150);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
    }

    // Whatever the bad file did, the player must still work. In the row with a gigabyte of samples
    // this also cuts off a sound that is far from its end.
    const qint64 from = m_recorder->mark();
    QVERIFY(play(m_answer));
    const QString wrong = wrongWithTone(record(from, 1.5), Answer);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("the good file after it: ") + wrong));
}

void TestSound::newSoundCutsOffThePlayingOne()
{
    if (!m_recorder)
        QSKIP(qPrintable(m_noServer));
    QVERIFY(waitForSilence());
    const qint64 from = m_recorder->mark();
    QVERIFY(play(m_low));
    QTest::qWait(700);
    const qint64 call = m_recorder->mark();
    QVERIFY(play(m_high));
    // Two seconds from the start reach well past the end of the high tone, while the low one would
    // by itself go on for three. So the recording also shows that the low tone does not come back
    // afterwards.
    const Samples recording = record(from, 2.0);

    // Find where the high tone starts: the low one must have played up to it, and not after.
    int onset = -1;
    // Steps by whole windows, so the onset is known to within about 50 ms.
    for (int first = 0; first + Window <= long(recording.size()) && onset < 0; first += Window) {
        if (toneAmplitude(recording, first, Window, High.frequency, Rate) > 0.6 * High.amplitude)
            onset = first;
    }
    QVERIFY2(onset >= 0, "the second sound never plays");
    // onset counts from the start of the recording and call is a position in the recorder, so from
    // is taken off first. If the call came 33600 samples in and the onset is at 36000, the delay
    // is 2400 samples.
    QVERIFY2(onset - (call - from) < samplesFor(0.2),
             qPrintable(QStringLiteral("the second sound starts %1 ms after the call")
                            .arg((onset - (call - from)) * 1000 / Rate)));
    // The window just before the onset may hold the change itself, so the one before that is
    // examined. In the same way the check for the low tone's absence starts one window after the
    // onset.
    QVERIFY(toneAmplitude(recording, onset - 2 * Window, Window, Low.frequency, Rate) >
            0.6 * Low.amplitude);
    const Samples afterOnset = slice(recording, onset + Window);
    const QString wrong = wrongWithCutOff(afterOnset, Low, 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestSound::burstPlaysOnlyTheLast()
{
    if (!m_recorder)
        QSKIP(qPrintable(m_noServer));
    QVERIFY(waitForSilence());
    const qint64 from = m_recorder->mark();
    QElapsedTimer burst;
    burst.start();
    // Even rounds play the high tone and odd ones the low, so each call interrupts a different
    // sound. The last sound is a third pitch, which tells it from both.
    for (int i = 0; i < 50; ++i)
        QVERIFY(play(i % 2 ? m_low : m_high));
    QVERIFY(play(m_last));
    // The bound is 50 times 50 ms, so 2.5 s for the 51 calls together; a call that waited for its
    // sound would soon exceed it.
    QVERIFY2(burst.elapsed() < 50 * FastMs, qPrintable(QString::number(burst.elapsed())));

    const Samples recording = record(from, 1.5);
    QString wrong = wrongWithTone(recording, Last);
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("the last sound: ") + wrong));
    for (const Tone &earlier : {Low, High}) {
        // The first 100 ms are forgiven, as one of the earlier sounds may start before the burst
        // is over. After that neither pitch may be heard.
        wrong = wrongWithCutOff(recording, earlier, 100);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
}

void TestSound::waitsForTheSoundOnlyWithoutAsync_data()
{
    QTest::addColumn<bool>("playWave");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("waits");
    const unsigned async = platform::SND_ASYNC;
    const unsigned noDefault = platform::SND_NODEFAULT;
    // PlayWave takes no flags, so the 0 in this row is not used; the row shows that it returns at
    // once, like a call with SND_ASYNC.
    QTest::newRow("PlayWave") << true << 0u << "answer.wav" << false;
    QTest::newRow("SND_ASYNC | SND_NODEFAULT")
        << false << (async | noDefault) << "answer.wav" << false;
    QTest::newRow("SND_ASYNC") << false << async << "answer.wav" << false;
    QTest::newRow("SND_NODEFAULT") << false << noDefault << "answer.wav" << true;
    QTest::newRow("no flags") << false << 0u << "answer.wav" << true;
    // Even a call that would wait returns at once when there is no sound to wait for.
    QTest::newRow("no flags, missing file") << false << 0u << "missing.wav" << false;
}

void TestSound::waitsForTheSoundOnlyWithoutAsync()
{
    QFETCH(bool, playWave);
    QFETCH(unsigned, flags);
    QFETCH(QString, name);
    QFETCH(bool, waits);
    if (!m_recorder)
        QSKIP(qPrintable(m_noServer));
    QVERIFY(waitForSilence());
    const QString path = windowsPath(name);
    // Decides both the answer expected from the call and whether the recording should hold the
    // tone or silence. It rests on no test making a file called missing.wav.
    const bool exists = QFile::exists(hostFile(name));
    const qint64 from = m_recorder->mark();
    QElapsedTimer timer;
    timer.start();
    if (playWave)
        PlayWave(path);
    else
        QCOMPARE(platform::sndPlaySoundA(path.toLocal8Bit().constData(), flags), exists);
    const qint64 ms = timer.elapsed();
    const Samples recording = record(from, Answer.seconds + 1.0);

    const qint64 soundMs = qint64(Answer.seconds * 1000);
    if (waits) {
        // Over once the server has played it out, which takes the sound's length at least.
        QVERIFY2(
            ms >= soundMs - 20 && ms < soundMs + 1000,
            qPrintable(
                QStringLiteral("returned after %1 ms, for a sound of %2 ms").arg(ms).arg(soundMs)));
    } else {
        QVERIFY2(ms < FastMs, qPrintable(QStringLiteral("the call took %1 ms").arg(ms)));
    }
    const QString wrong =
        exists ? wrongWithTone(recording, Answer) : wrongWithSilence(recording, 0);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestSound::manyPlaysLeaveNothingBehind()
{
    if (!m_recorder)
        QSKIP(qPrintable(m_noServer));
    const QString blip = toneFile(QStringLiteral("blip.wav"), Tone{440.0, 0.02, 0.5});
    QVERIFY(!blip.isEmpty());
    // Waits 3 ms between calls for a sound of 20 ms, so most plays cut off the one before, and the
    // path that ends a sound early is used as much as the path that starts one.
    const auto playMany = [&blip](int count) {
        for (int i = 0; i < count; ++i) {
            if (!play(blip))
                return false;
            QTest::qWait(3);
        }
        return true;
    };
    // A played sound's stream and file are let go a little after it ends.
    const int settleMs = 2500;
    // These plays come before the first reading, so that what the sound system and its caches take
    // up once is not counted as growth.
    QVERIFY(playMany(1000));
    QTest::qWait(settleMs);
    const int files = openFiles();
    const qint64 held = memoryHeldBytes();
    const qint64 recorded = m_recorder->mark();
    const int streams = sinkInputsOf(QCoreApplication::applicationPid());

    QVERIFY(playMany(2000));
    QTest::qWait(settleMs);
    // Files and streams must match exactly, as a single one kept for each play would add 2000.
    // Memory is allowed some drift.
    QCOMPARE(openFiles(), files);
    QCOMPARE(sinkInputsOf(QCoreApplication::applicationPid()), streams);
    // What the recorder took in meanwhile is the test's own, not the player's.
    const qint64 recording = (m_recorder->mark() - recorded) * qint64(sizeof(qint16));
    const qint64 growth = memoryHeldBytes() - held - recording;
    // Four MiB over 2000 plays is about 2 KiB for each play, so a sound's samples or its stream
    // kept behind would show.
    QVERIFY2(growth < 4 * 1024 * 1024,
             qPrintable(QStringLiteral("%1 grew by %2 KiB over 2000 plays")
                            .arg(QLatin1String(memoryHeldName()))
                            .arg(growth / 1024)));
}

void TestSound::startUpPaysNothing()
{
    if (!m_recorder)
        QSKIP(qPrintable(m_noServer));
    const ChildRun run =
        runChild({QStringLiteral("start-up"), windowsPath(QStringLiteral("missing.wav")), m_answer},
                 QProcessEnvironment::systemEnvironment());
    QVERIFY2(run.finished && run.exitCode == 0,
             qPrintable(QStringLiteral("exit code %1 after %2 ms: %3%4")
                            .arg(run.exitCode)
                            .arg(run.ms)
                            .arg(run.out, run.err)));
    // Reads a number from the line that begins with the given stage; -1 when the line or the field
    // is missing, which no comparison below accepts.
    const auto field = [&run](const QString &line, const QString &name) {
        const QRegularExpression pattern(QStringLiteral("^%1 .*\\b%2=(\\d+)").arg(line, name),
                                         QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = pattern.match(run.out);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    const int threadsBefore = field("before", "threads");
    QVERIFY2(threadsBefore > 0, qPrintable(run.out));
    // Nothing of the sound system exists before a sound plays, nor for a first file that is
    // silence; the first sound brings it up.
    QCOMPARE(field("before", "clients"), 0);
    QCOMPARE(field("before", "pulse-thread"), 0);
    QVERIFY2(run.out.contains(QLatin1String("missing=0\n")), qPrintable(run.out));
    QCOMPARE(field("silence", "clients"), 0);
    QCOMPARE(field("silence", "pulse-thread"), 0);
    QCOMPARE(field("silence", "threads"), threadsBefore);
    QVERIFY2(run.out.contains(QLatin1String("wav=1\n")), qPrintable(run.out));
    QVERIFY(field("sound", "clients") > 0);
    QCOMPARE(field("sound", "pulse-thread"), 1);
    QVERIFY(field("sound", "threads") > threadsBefore);
}

void TestSound::noSoundServerIsSilence()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An address where no socket exists, so connecting fails whether or not a sound server runs on
    // this machine.
    environment.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("no-server")));
    const ChildRun run = runChild(
        {QStringLiteral("no-server"), windowsPath(QStringLiteral("missing.wav")), m_answer},
        environment);
    QVERIFY2(run.finished, "the program hangs");
    QVERIFY2(run.exitCode == 0,
             qPrintable(QStringLiteral("exit code %1: %2").arg(run.exitCode).arg(run.err)));
    // The child prints nothing in this mode, so any output, on either channel, comes from the code
    // it calls. A program without sound should not fill the user's terminal.
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
}

void TestSound::quitsCleanlyWhilePlaying()
{
    if (!m_recorder)
        QSKIP(qPrintable(m_noServer));
    const ChildRun run = runChild({QStringLiteral("quit-while-playing"), m_low},
                                  QProcessEnvironment::systemEnvironment());
    QVERIFY2(run.finished, "the program hangs at its end");
    QVERIFY2(run.exitCode == 0,
             qPrintable(QStringLiteral("exit code %1: %2").arg(run.exitCode).arg(run.err)));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    // The three-second sound does not hold up the end.
    QVERIFY2(run.ms < 2000, qPrintable(QStringLiteral("took %1 ms").arg(run.ms)));
}

void TestSound::comesBackAfterTheServerRestarts_data()
{
    QTest::addColumn<bool>("killed");
    QTest::addColumn<int>("awayMs");
    QTest::newRow("stopped, back at once") << false << 500;
    QTest::newRow("killed, back after five seconds") << true << 5000;
}

void TestSound::comesBackAfterTheServerRestarts()
{
    QFETCH(bool, killed);
    QFETCH(int, awayMs);
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
        const char *why = "No pulseaudio to run a sound server of the test's own";
        if (mustHaveDesktop())
            QFAIL(why);
        QSKIP(why);
    }
    // The order of these declarations matters at an early return: the child is destroyed first,
    // then the server is stopped, and its directory is removed last.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    PrivateServer server(directory.path());
    QVERIFY2(
        server.start(),
        qPrintable(QStringLiteral("the test's own sound server does not start: ") + server.log()));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), server.address());
    child.setProcessEnvironment(environment);
    const int periodMs = 250;
    // Told to stop once it is heard again; the count only bounds a child left on its own.
    const int count = (awayMs + 8000) / periodMs;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("play-every"), m_answer,
                 QString::number(periodMs), QString::number(count)});
    QVERIFY(child.waitForStarted(5000));
    // The sound lasts 500 ms and is played every 250 ms, so a child that works has a stream open
    // at nearly every look.
    QTRY_VERIFY_WITH_TIMEOUT(server.sinkInputsOf(child.processId()) > 0, 5000);

    // Asks go on meanwhile, each into a server that is not there.
    server.stop(killed);
    QTest::qWait(awayMs);
    // The new server listens at the same address, so the child, which runs on with its first
    // PULSE_SERVER, has to find it without being told.
    QVERIFY2(server.start(),
             qPrintable(QStringLiteral("the test's own sound server does not start again: ") +
                        server.log()));
    QTRY_VERIFY_WITH_TIMEOUT(server.sinkInputsOf(child.processId()) > 0, 3000);

    // Closes the child's standard input, which toldToStop notices before the next play. The child
    // then ends by itself, and its exit code and error output show whether the break left any
    // trace.
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardError(), QByteArray());
}

void TestSound::cleanupTestCase()
{
    // Ends the recording while the application object still exists and before the temporary
    // directory goes.
    m_recorder.reset();
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Looked at before Qt Test sees the arguments, as a child is to run one scenario and no tests.
    // mid(2) drops the program's name and --child, leaving the mode as the first argument.
    if (args.value(1) == QLatin1String("--child"))
        return childMain(args.mid(2));
    TestSound test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sound.moc"
