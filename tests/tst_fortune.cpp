#include <QAction>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "forms/form5.h"
#include "forms/label.h"
#include "fortune/answertable.h"
#include "fortune/ask.h"

using namespace fortune;

namespace {

const float largestBelowOne = std::nextafter(1.0f, 0.0f);

// Hands out fixed values and remembers every seed it was given.
class ScriptedGenerator final : public Generator
{
public:
    explicit ScriptedGenerator(float value, QList<double> *seeds) : m_value(value), m_seeds(seeds)
    {
    }
    void reseed(double seed) override { m_seeds->append(seed); }
    float next() override { return m_value; }

private:
    float m_value;
    QList<double> *m_seeds;
};

struct AskFixture
{
    explicit AskFixture(float r, double now = 4711.25)
        : ask([now] { return now; }, std::make_unique<ScriptedGenerator>(r, &seeds),
              [this](const QString &path) { played.append(path); })
    {
        sound.setCheckable(true);
        sound.setChecked(true);
    }
    void run()
    {
        ask([this] { return &answerWindow; }, sound);
    }

    QList<double> seeds;
    QStringList played;
    QAction sound;
    Form5 answerWindow;
    Ask ask;
};

// The clock a user reads: the time of day in this process's zone, in seconds since midnight,
// and the zone's offset east of UTC in seconds; read from the system, not through Qt.
struct LocalClock
{
    double seconds = 0;
    int offset = 0;
};

LocalClock readLocalClock()
{
#ifdef Q_OS_WIN
    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    GetSystemTime(&utc);
    const auto ofDay = [](const SYSTEMTIME &t) {
        return t.wHour * 3600 + t.wMinute * 60 + t.wSecond + t.wMilliseconds / 1000.0;
    };
    // Whole minutes apart, the date taken into account.
    const auto ticks = [](const SYSTEMTIME &t) {
        FILETIME file;
        SystemTimeToFileTime(&t, &file);
        return (static_cast<qint64>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    };
    const int offset =
        static_cast<int>(std::llround((ticks(local) - ticks(utc)) / 600000000.0)) * 60;
    return {ofDay(local), offset};
#else
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + now.tv_nsec / 1e9,
            static_cast<int>(local.tm_gmtoff)};
#endif
}

QString clockText(double seconds)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(seconds * 1000))
        .toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString offsetText(int offset)
{
    return QStringLiteral("UTC%1%2:%3")
        .arg(offset < 0 ? '-' : '+')
        .arg(std::abs(offset) / 3600)
        .arg(std::abs(offset) / 60 % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

class TestFortune : public QObject
{
    Q_OBJECT
private slots:
    void drawCoversEightWholeNumbers_data();
    void drawCoversEightWholeNumbers();
    void unitFromBitsStaysBelowOne();
    void everyDrawShowsItsRowAndPlaysItsSound_data();
    void everyDrawShowsItsRowAndPlaysItsSound();
    void soundUncheckedStillAnswersButPlaysNothing();
    void eachAskReseedsFromTheClock();
    void answerWindowIsShownBeforeTheTextChanges();
    void realGeneratorIsRoughlyUniform();
    void asksWithinOneSecondDiffer();
    void seedIsTheLocalTimeOfDay_data();
    void seedIsTheLocalTimeOfDay();
};

void TestFortune::drawCoversEightWholeNumbers_data()
{
    QTest::addColumn<float>("r");
    QTest::addColumn<float>("draw");
    QTest::newRow("zero") << 0.0f << 1.0f;
    QTest::newRow("just below an eighth") << std::nextafter(0.125f, 0.0f) << 1.0f;
    QTest::newRow("an eighth") << 0.125f << 2.0f;
    QTest::newRow("a half") << 0.5f << 5.0f;
    QTest::newRow("seven eighths") << 0.875f << 8.0f;
    QTest::newRow("largest float below one") << largestBelowOne << 8.0f;
}

void TestFortune::drawCoversEightWholeNumbers()
{
    QFETCH(float, r);
    QFETCH(float, draw);
    QCOMPARE(drawFromUnit(r), draw);
}

void TestFortune::unitFromBitsStaysBelowOne()
{
    QCOMPARE(unitFromBits(0), 0.0f);
    QCOMPARE(unitFromBits(std::numeric_limits<std::uint32_t>::max()), largestBelowOne);
    QCOMPARE(drawFromUnit(unitFromBits(std::numeric_limits<std::uint32_t>::max())), 8.0f);
}

void TestFortune::everyDrawShowsItsRowAndPlaysItsSound_data()
{
    QTest::addColumn<float>("r");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("soundFile");
    // One r from the middle of each eighth, and the two edges of the range.
    QTest::newRow("r = 0") << 0.0f << "YES"
                           << R"(c:\windows\1.wav)";
    QTest::newRow("draw 2") << 0.19f << "Signs point to yes"
                            << R"(c:\windows\2.wav)";
    QTest::newRow("draw 3") << 0.31f << "It is decidedly so"
                            << R"(c:\windows\3.wav)";
    QTest::newRow("draw 4") << 0.44f << "Ask again later"
                            << R"(c:\windows\4.wav)";
    QTest::newRow("draw 5") << 0.56f << "Outlook not so good"
                            << R"(C:\windows\5.wav)";
    QTest::newRow("draw 6") << 0.69f << "My sources say no"
                            << R"(c:\windows\6.wav)";
    QTest::newRow("draw 7") << 0.81f << "Don't count on it"
                            << R"(c:\windows\7.wav)";
    QTest::newRow("largest r") << largestBelowOne << "As I see it, yes"
                               << R"(c:\windows\8.wav)";
}

void TestFortune::everyDrawShowsItsRowAndPlaysItsSound()
{
    QFETCH(float, r);
    QFETCH(QString, text);
    QFETCH(QString, soundFile);
    AskFixture fixture(r);
    fixture.run();
    QCOMPARE(fixture.answerWindow.Label1->text(), text);
    QCOMPARE(fixture.played, QStringList{soundFile});
}

void TestFortune::soundUncheckedStillAnswersButPlaysNothing()
{
    AskFixture fixture(0.3f);
    fixture.sound.setChecked(false);
    fixture.run();
    QCOMPARE(fixture.answerWindow.Label1->text(), QStringLiteral("It is decidedly so"));
    QVERIFY(fixture.played.isEmpty());

    fixture.sound.setChecked(true);
    fixture.run();
    QCOMPARE(fixture.played, QStringList{QStringLiteral(R"(c:\windows\3.wav)")});
}

void TestFortune::eachAskReseedsFromTheClock()
{
    double now = 100.5;
    QList<double> seeds;
    Ask ask([&now] { return now; }, std::make_unique<ScriptedGenerator>(0.0f, &seeds),
            [](const QString &) {});
    Form5 answerWindow;
    QAction sound;
    for (double time : {100.5, 100.75, 86399.999}) {
        now = time;
        ask([&] { return &answerWindow; }, sound);
    }
    QCOMPARE(seeds, (QList<double>{100.5, 100.75, 86399.999}));
}

void TestFortune::answerWindowIsShownBeforeTheTextChanges()
{
    AskFixture fixture(0.0f);
    fixture.answerWindow.Label1->setText(QStringLiteral("Ask again later"));
    QString textWhenShown;
    fixture.ask(
        [&] {
            textWhenShown = fixture.answerWindow.Label1->text();
            return &fixture.answerWindow;
        },
        fixture.sound);
    QCOMPARE(textWhenShown, QStringLiteral("Ask again later"));
    QCOMPARE(fixture.answerWindow.Label1->text(), QStringLiteral("YES"));
}

void TestFortune::realGeneratorIsRoughlyUniform()
{
    // Reseeded from consecutive milliseconds, as quick asks would be.
    SplitMixGenerator generator;
    constexpr int asks = 80000;
    std::array<int, 8> counts{};
    for (int i = 0; i < asks; ++i) {
        generator.reseed(36000.0 + i / 1000.0);
        const float n = drawFromUnit(generator.next());
        QVERIFY2(n >= 1 && n <= 8 && n == std::floor(n), qPrintable(QString::number(n)));
        ++counts[static_cast<int>(n) - 1];
    }
    // Each of the eight expects 10000; five standard deviations is about 470.
    for (int count : counts)
        QVERIFY2(std::abs(count - asks / 8) < 500, qPrintable(QString::number(count)));
}

void TestFortune::asksWithinOneSecondDiffer()
{
    // The program's own clock and generator. Inside one second a clock of whole seconds takes
    // at most two values, so it can give at most two answers.
    Ask ask;
    Form5 answerWindow;
    QAction sound;
    QSet<QString> answers;
    int asks = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 900) {
        ask([&] { return &answerWindow; }, sound);
        answers.insert(answerWindow.Label1->text());
        ++asks;
        QTest::qSleep(15);
    }
    QVERIFY2(asks >= 20, qPrintable(QStringLiteral("only %1 asks in the second").arg(asks)));
    QVERIFY2(answers.size() > 2, qPrintable(QStringLiteral("%1 asks gave only %2")
                                                .arg(asks)
                                                .arg(QStringList(answers.values()).join(", "))));
}

void TestFortune::seedIsTheLocalTimeOfDay_data()
{
    // The tag is the zone as TZ gives it; the offset is east of UTC, in minutes.
    QTest::addColumn<int>("offset");
    QTest::newRow("UTC0") << 0;
    QTest::newRow("JST-9") << 9 * 60;             // Tokyo
    QTest::newRow("NPT-5:45") << 5 * 60 + 45;     // Kathmandu
    QTest::newRow("CHAST-12:45") << 12 * 60 + 45; // the Chatham Islands, in their winter
    QTest::newRow("NST3:30") << -(3 * 60 + 30);   // Newfoundland, in its winter
    QTest::newRow("HST10") << -10 * 60;           // Honolulu
}

// The ask's seed is the time of day on the user's clock, as the design reseeds from it, in
// every zone: one that differs from UTC, and by a part of an hour, included.
void TestFortune::seedIsTheLocalTimeOfDay()
{
    QFETCH(int, offset);
    const QByteArray zone = QTest::currentDataTag();
#ifdef Q_OS_WIN
    // Windows reads its zone from the system; Wine takes it from TZ as a process starts, so
    // each zone is a run of its own, started with it (tests/windows/CMakeLists.txt).
    if (qgetenv("TZ") != zone)
        QSKIP("the zone of a run of its own, started with TZ set to it");
#else
    const QByteArray before = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    });
    qputenv("TZ", zone);
    tzset();
#endif
    const LocalClock first = readLocalClock();
    const double seed = secondsSinceMidnight();
    const LocalClock last = readLocalClock();
    QVERIFY2(first.offset == offset * 60,
             qPrintable(QStringLiteral("the system's clock runs at %1 with TZ=%2, not at %3: the "
                                       "zone was not taken")
                            .arg(offsetText(first.offset), QString::fromLatin1(zone),
                                 offsetText(offset * 60))));
    // Qt counts whole milliseconds; midnight may pass between the readings.
    const double from = std::floor(first.seconds * 1000) / 1000;
    const double to = last.seconds;
    const bool within = from <= to ? seed >= from && seed <= to : seed >= from || seed <= to;
    QVERIFY2(within, qPrintable(QStringLiteral("the ask is seeded with the time of day %1, not the "
                                               "user's: the clock at %2 reads %3 to %4")
                                    .arg(clockText(seed), offsetText(offset * 60),
                                         clockText(first.seconds), clockText(last.seconds))));
}

QTEST_MAIN(TestFortune)
#include "tst_fortune.moc"
