#include <QAction>
#include <QElapsedTimer>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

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

QTEST_MAIN(TestFortune)
#include "tst_fortune.moc"
