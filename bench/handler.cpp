#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include "forms/form5.h"
#include "fortune/answertable.h"
#include "fortune/ask.h"
#include "fortune/generator.h"
#include "platform/winpath.h"
#include "sound/playwave.h"

namespace {

// What the window set does with the answer window on every ask.
Form5 *bringUp(Form5 &window)
{
    window.show();
    window.raise();
    window.activateWindow();
    return &window;
}

// Asks pile up repaints and whatever the sound layer posts back; a real event loop would run
// them between clicks, so they are run here too, outside the timed part.
void drainEventsEvery(benchmark::State &state, int &count)
{
    if (++count % 64 == 0) {
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The very first ask of a process, when PlayWave has to bring the sound system up. Registered
// first so that nothing has played before it.
void firstAsk(benchmark::State &state)
{
    Form5 answerWindow;
    QAction sound;
    sound.setCheckable(true);
    sound.setChecked(true);
    fortune::Ask ask;
    for (auto _ : state)
        ask([&answerWindow] { return bringUp(answerWindow); }, sound);
    QCoreApplication::processEvents();
}
BENCHMARK(firstAsk)->Iterations(1)->Repetitions(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void ask(benchmark::State &state)
{
    Form5 answerWindow;
    bringUp(answerWindow);
    QCoreApplication::processEvents();
    QAction sound;
    sound.setCheckable(true);
    sound.setChecked(state.range(0) != 0);
    fortune::Ask ask;
    const fortune::Ask::AnswerWindow show = [&answerWindow] { return bringUp(answerWindow); };
    int count = 0;
    for (auto _ : state) {
        ask(show, sound);
        drainEventsEvery(state, count);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(ask)->ArgName("sound")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The parts of an ask, to see where its time goes.
void playWave(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        PlayWave(QString::fromLatin1(fortune::AnswerTable[count % 8].soundFile));
        drainEventsEvery(state, count);
    }
}
BENCHMARK(playWave)->UseRealTime()->Unit(benchmark::kMicrosecond);

void hostPath(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            platform::hostPath(QString::fromLatin1(fortune::AnswerTable[count++ % 8].soundFile)));
}
BENCHMARK(hostPath)->UseRealTime()->Unit(benchmark::kMicrosecond);

void reseedAndDraw(benchmark::State &state)
{
    fortune::SplitMixGenerator generator;
    for (auto _ : state) {
        generator.reseed(fortune::secondsSinceMidnight());
        benchmark::DoNotOptimize(fortune::drawFromUnit(generator.next()));
    }
}
BENCHMARK(reseedAndDraw)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The least any ask can cost: bring a window up and put one of eight texts into its label.
void bareAsk(benchmark::State &state)
{
    QWidget window;
    QLabel label(&window);
    label.setGeometry(56, 128, 65, 65);
    label.setWordWrap(true);
    window.show();
    QCoreApplication::processEvents();
    int count = 0;
    for (auto _ : state) {
        window.show();
        window.raise();
        window.activateWindow();
        const auto &row = fortune::AnswerTable[QRandomGenerator::global()->bounded(8)];
        label.setText(QString::fromLatin1(row.text));
        drainEventsEvery(state, count);
    }
}
BENCHMARK(bareAsk)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

// The offscreen platform cannot raise a window and says so on every raise(); written out, that
// would be timed along with the ask.
void dropRaiseWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("This plugin does not support raise()"))
        return;
    qt_message_output(type, context, message);
}

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    qInstallMessageHandler(dropRaiseWarnings);
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
