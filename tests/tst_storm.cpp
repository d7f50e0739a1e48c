/*
 * Drives the application's windows with weighted random user events and compares what they show
 * with a model kept from the events alone. In the main loop pick chooses an act that a visible
 * window offers, perform carries it out and updates the model, and check looks for the first
 * mismatch. settle runs the deletes that closing leaves queued, so it has to come before a check
 * made as settled. Choices, click points, batch sizes and the time of day are all drawn from one
 * generator started from the logged seed. At the end the editor starts the model counted are
 * compared with the log of a script standing in for the editor.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <deque>
#include <random>

#include <unistd.h>

#include "app/windowset.h"
#include "forms/form1.h"
#include "forms/form2.h"
#include "forms/form3.h"
#include "forms/form5.h"
#include "forms/label.h"
#include "fortune/answertable.h"
#include "settings.h"
#include "support/processes.h"

namespace {

// Counts acts performed; starting a new run does not use one up.
constexpr int UserEvents = 100'000;
// Fifty editor starts at least, so that process start-up is stormed too.
constexpr int MinEditorStarts = 50;

// The values index both KindNames and Model::state, so a new kind needs a name at the same place.
enum Kind { Title, Ball, Answer, Help, KindCount };
constexpr std::array<const char *, KindCount> KindNames{"title", "ball", "answer", "help"};

// Hidden means the window set still has the window; Closed means it finds none.
enum class State { Closed, Hidden, Visible };

const char *stateName(State state)
{
    switch (state) {
    case State::Closed:
        return "closed";
    case State::Hidden:
        return "hidden";
    case State::Visible:
        return "visible";
    }
    return "?";
}

// The values index Actions and the tally, so the order here and the order of the rows there must
// stay the same.
enum Act {
    ClickTitleWindow,
    ClickTitle,
    ClickNotice,
    ClickVersion,
    CloseTitle,
    ClickBall,
    ClickPrompt,
    ChooseHelp,
    ChooseSound,
    CloseBall,
    ClickAnswerWindow,
    ClickAnswer,
    CloseAnswer,
    PressContact,
    PressInstructions,
    PressAbout,
    ClickHelpText,
    CloseHelp,
    ActCount
};

struct Action
{
    const char *name;
    Kind window; // the window it needs visible
    // Relative only to the other acts possible at that moment. With just the title window visible
    // the weights add up to 13, so closing it comes up about once in 13 picks.
    double weight;
};

// Weighted so that a run lasts a hundred events or so and every window is opened and closed
// often; the editor is started rarely, each start being a real process.
constexpr std::array<Action, ActCount> Actions{{
    {"click title window", Title, 3},
    {"click Form1.Label1", Title, 3},
    {"click Form1.Label2", Title, 3},
    {"click Form1.Label3", Title, 3},
    {"close title window", Title, 1},
    {"click ball", Ball, 10},
    {"click Form2.Label1", Ball, 2},
    {"Options > Help", Ball, 2},
    {"Options > Sound", Ball, 2},
    {"close ball window", Ball, 0.2},
    {"click answer window", Answer, 3},
    {"click Form5.Label1", Answer, 3},
    {"close answer window", Answer, 1},
    {"press Command1", Help, 2},
    {"press Command2", Help, 2},
    {"press Command4", Help, 0.1},
    {"click Form3.Label1", Help, 1},
    {"close help window", Help, 1},
}};

// What the user should see, kept from the events alone.
struct Model
{
    // Indexed by Kind.
    std::array<State, KindCount> state{State::Closed, State::Closed, State::Closed, State::Closed};
    // Once set, the title window may not be seen again until the next run.
    bool ballOpened = false; // in this run
    bool sound = false;
    QString answer;
    QString helpText;
    // Copied from the real count only after an ask has been checked, so a sound started at another
    // time shows up as a difference.
    int plays = 0;
    // Runs on across new runs, since it is compared with the editor's log at the very end.
    int editorStarts = 0;
};

// A QObject so that it can filter the application's events and be the receiver for the windows'
// signals.
class Storm : public QObject
{
public:
    explicit Storm(quint64 seed)
        : m_rng(seed), m_windows(fortune::Ask([this] { return m_timeOfDay(m_rng); },
                                              std::make_unique<fortune::SplitMixGenerator>(),
                                              [this](const QString &path) {
                                                  // Records the play instead of making a sound;
                                                  // perform reads the count and the path after each
                                                  // ask.
                                                  ++m_plays;
                                                  m_lastPlayed = path;
                                              }))
    {
        // Installed on the application, so it sees the Show event of any window without knowing
        // when one is created.
        qApp->installEventFilter(this);
    }
    // Taken off before the members are destroyed, so events sent while the window set is torn down
    // cannot run the filter on members already gone.
    ~Storm() override { qApp->removeEventFilter(this); }

    // Returns what went wrong, with the step and the events that led there, or nothing.
    QString run(int userEvents);

    int editorStarts() const { return m_model.editorStarts; }
    int runs() const { return m_runs; }
    const std::array<int, ActCount> &counts() const { return m_counts; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void newRun();
    Act pick();
    QString perform(Act act);
    QString clickOn(QWidget *target);
    QString check(bool settled);
    template <class Window> QString checkKind(Kind kind, const QWidgetList &windows);
    template <class Window> State stateOf() const;
    void settle();
    bool anyClosing() const;
    // A closed window lingers until its deferred delete runs; each tells of its close itself.
    template <class Window> void watchClose(QObject *object);
    bool isClosing(const QWidget *window) const { return m_closing.contains(window); }
    bool anyVisible() const;
    // Each call advances the shared generator, so adding or removing one changes everything a
    // given seed does afterwards.
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }
    void note(const QString &event)
    {
        // Adds first and then drops the oldest, so the event that failed is always among the 16
        // kept.
        m_trail.push_back(event);
        if (m_trail.size() > 16)
            m_trail.pop_front();
    }

    // Declared before the window set, as is the distribution below, because the clock handed to
    // the set draws from both.
    std::mt19937_64 m_rng;
    std::uniform_real_distribution<double> m_timeOfDay{0.0, 86400.0};
    int m_plays = 0;
    QString m_lastPlayed;
    // Before the window set: its windows tell of their end as it deletes them.
    QSet<const QObject *> m_watched;
    // Windows that have told of their close but are not yet destroyed. The pointers are only
    // compared, never followed.
    QSet<const QObject *> m_closing;
    WindowSet m_windows;
    Model m_model;
    QString m_fault; // seen by the event filter
    int m_step = 0;
    int m_runs = 0;
    std::array<int, ActCount> m_counts{};
    std::deque<QString> m_trail;
};

// Called once for each form type on every shown object; the cast lets only the matching type
// through. A window shown a second time is already in m_watched, so its signals are not connected
// twice.
template <class Window> void Storm::watchClose(QObject *object)
{
    auto *window = qobject_cast<Window *>(object);
    if (!window || m_watched.contains(window))
        return;
    m_watched.insert(window);
    connect(window, &Window::closed, this, [this, window] { m_closing.insert(window); });
    // By now the window is being destroyed, so its pointer serves only as a key. Forgetting it
    // matters because a later window may get the same address and would otherwise count as closed
    // and go unwatched.
    connect(window, &QObject::destroyed, this, [this, window] {
        m_watched.remove(window);
        m_closing.remove(window);
    });
}

// Runs before the receiver gets the event. It cannot return an error, so it leaves one in m_fault,
// which the next check reports.
bool Storm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        watchClose<Form1>(watched);
        watchClose<Form2>(watched);
        watchClose<Form3>(watched);
        watchClose<Form5>(watched);
    }
    // The title window is hidden before the ball window first shows.
    if (event->type() == QEvent::Show && qobject_cast<Form2 *>(watched) && m_fault.isEmpty()) {
        // The first fault is kept, because the condition above requires m_fault to be empty.
        if (const Form1 *title = m_windows.find<Form1>(); title && title->isVisible())
            m_fault = QStringLiteral("the ball window showed while the title window was visible");
    }
    // False passes the event on; the filter only watches.
    return false;
}

template <class Window> State Storm::stateOf() const
{
    const Window *window = m_windows.find<Window>();
    return !window ? State::Closed : window->isVisible() ? State::Visible : State::Hidden;
}

bool Storm::anyVisible() const
{
    return stateOf<Form1>() == State::Visible || stateOf<Form2>() == State::Visible ||
           stateOf<Form3>() == State::Visible || stateOf<Form5>() == State::Visible;
}

// Goes through the application's top-level widgets and not the window set, since it is after
// objects that are on their way out.
bool Storm::anyClosing() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [this](const QWidget *window) {
        return (qobject_cast<const Form1 *>(window) || qobject_cast<const Form2 *>(window) ||
                qobject_cast<const Form3 *>(window) || qobject_cast<const Form5 *>(window)) &&
               isClosing(window);
    });
}

// Brings the windows to rest after a close. The rounds are limited so that a window that never
// goes away cannot hang the test.
void Storm::settle()
{
    // Closing the ball window closes the others from its destructor, which schedules more.
    for (int round = 0; round < 5; ++round) {
        // processEvents does not run deferred deletes, so they are sent by type first; the events
        // they cause are handled after them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (!anyClosing())
            break;
    }
}

// Called only when no window is visible. Sound, help text and answer need no reset here: perform
// sets each when its window is next opened. The plays and editor starts count across all runs.
void Storm::newRun()
{
    ++m_runs;
    m_model.state = {State::Visible, State::Closed, State::Closed, State::Closed};
    m_model.ballOpened = false;
    m_windows.show<Form1>();
    note(QStringLiteral("-- new run"));
}

// Gives each act its weight if its window is visible and zero if not, then draws one. The caller
// must make sure that some window is visible, as the distribution needs at least one weight above
// zero.
Act Storm::pick()
{
    std::array<double, ActCount> weights{};
    for (int act = 0; act < ActCount; ++act) {
        const Kind kind = Actions[act].window;
        const State state = kind == Title    ? stateOf<Form1>()
                            : kind == Ball   ? stateOf<Form2>()
                            : kind == Answer ? stateOf<Form5>()
                                             : stateOf<Form3>();
        // A user reaches only what is on the screen.
        weights[act] = state == State::Visible ? Actions[act].weight : 0.0;
    }
    std::discrete_distribution<int> choose(weights.begin(), weights.end());
    return Act(choose(m_rng));
}

// Tries random points until one belongs to the target and returns an empty string once it has
// clicked, or an error after 64 misses.
QString Storm::clickOn(QWidget *target)
{
    // A point where the window itself would deliver the click to the target, so a click on
    // a background never lands on a control in front of it.
    QWidget *window = target->window();
    // Both bounds are included, so a target 40 pixels wide gives 0 to 39. The target must be at
    // least one pixel wide and high, or the range would be reversed.
    std::uniform_int_distribution<int> x(0, target->width() - 1);
    std::uniform_int_distribution<int> y(0, target->height() - 1);
    for (int tries = 0; tries < 64; ++tries) {
        const QPoint at(x(m_rng), y(m_rng));
        // childAt takes window coordinates and returns null where no visible child lies, which
        // means the window itself would get the click.
        QWidget *hit = window->childAt(target->mapTo(window, at));
        if ((hit ? hit : window) == target) {
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
            return {};
        }
    }
    return QStringLiteral("found no spot that is %1's own").arg(target->metaObject()->className());
}

// Does the act on the real window and writes into the model what the user should see next. pick
// chose an act of a visible window, so the pointer that the act uses is not null; the others may
// be. The model may be updated even when a click failed, which does no harm because run stops at
// the first error.
QString Storm::perform(Act act)
{
    Model &model = m_model;
    Form1 *title = m_windows.find<Form1>();
    Form2 *ball = m_windows.find<Form2>();
    Form3 *help = m_windows.find<Form3>();
    Form5 *answer = m_windows.find<Form5>();
    QString error;

    switch (act) {
    case ClickTitleWindow:
    case ClickTitle:
    case ClickNotice:
        // The cast gives the labels and the form one common pointer type.
        error = clickOn(act == ClickTitle    ? title->Label1
                        : act == ClickNotice ? title->Label2
                                             : static_cast<QWidget *>(title));
        // A ball window opened anew is expected to have Sound checked; the setting of the previous
        // one is not carried over.
        if (model.state[Ball] == State::Closed)
            model.sound = true;
        model.ballOpened = true;
        model.state[Ball] = State::Visible;
        model.state[Title] = State::Hidden;
        break;
    case ClickVersion:
        // The model stays as it is, so the check that follows also proves that this click changed
        // nothing it watches.
        error = clickOn(title->Label3);
        break;
    case CloseTitle:
        title->close();
        model.state[Title] = State::Closed;
        break;
    case ClickBall: {
        // Taken before the click, so that the difference counts only the sounds of this ask.
        const int playsBefore = m_plays;
        if (error = clickOn(ball->ball); !error.isEmpty())
            return error;
        model.state[Answer] = State::Visible;
        // Looked up again, because the click may have created the window after the lookup at the
        // top.
        answer = m_windows.find<Form5>();
        if (!answer)
            return QStringLiteral("the ask left no answer window");
        const QString text = answer->Label1->text();
        // Which answer comes is not predicted. The text shown is looked up in the table instead,
        // and its row then tells which sound belongs to it.
        const auto row = std::find_if(
            fortune::AnswerTable.begin(), fortune::AnswerTable.end(),
            [&](const fortune::Answer &entry) { return text == QLatin1String(entry.text); });
        if (row == fortune::AnswerTable.end())
            return QStringLiteral("the ask wrote \"%1\", which is no answer").arg(text);
        const int started = m_plays - playsBefore;
        // With Sound checked a count going from 7 to 8 is right; with it unchecked the count must
        // stay at 7.
        if (started != (model.sound ? 1 : 0))
            return QStringLiteral("the ask started %1 sounds with Sound %2")
                .arg(started)
                .arg(model.sound ? "checked" : "unchecked");
        if (started && m_lastPlayed != QLatin1String(row->soundFile))
            return QStringLiteral("the ask showed \"%1\" but played %2").arg(text, m_lastPlayed);
        // The real values are taken over only now that they have been checked against the table
        // and the Sound setting.
        model.plays = m_plays;
        model.answer = text;
        break;
    }
    case ClickPrompt:
        error = clickOn(ball->Label1);
        break;
    case ChooseHelp:
        // Only a new help window starts without text; one that is already open keeps what it
        // shows.
        if (model.state[Help] == State::Closed)
            model.helpText.clear();
        ball->Help->trigger();
        model.state[Help] = State::Visible;
        break;
    case ChooseSound:
        ball->Sound->trigger();
        model.sound = !model.sound;
        break;
    case CloseBall:
        ball->close();
        // Closing the ball window ends the run and takes the others with it, but they go only once
        // its deferred delete has run.
        model.state = {State::Closed, State::Closed, State::Closed, State::Closed};
        break;
    case ClickAnswerWindow:
    case ClickAnswer:
        error = clickOn(act == ClickAnswer ? answer->Label1 : static_cast<QWidget *>(answer));
        // Only hidden, so the model keeps the answer and check goes on comparing it with the
        // label.
        model.state[Answer] = State::Hidden;
        break;
    case CloseAnswer:
        answer->close();
        model.state[Answer] = State::Closed;
        model.answer.clear();
        break;
    case PressContact:
        error = clickOn(help->Command1);
        model.helpText = QStringLiteral("Send mail to ") + QString::fromUtf8(settings::authorEmail);
        break;
    case PressInstructions:
        error = clickOn(help->Command2);
        model.helpText = QStringLiteral(
            "All you have to do is speak and at the same time to let the Zarvolt know you are "
            "speaking you must click the Zarvolt with your mouse.");
        break;
    case PressAbout:
        error = clickOn(help->Command4);
        // The help text is left alone here: the button starts the editor and must not change the
        // label.
        ++model.editorStarts;
        break;
    case ClickHelpText:
        error = clickOn(help->Label1);
        break;
    case CloseHelp:
        help->close();
        model.state[Help] = State::Closed;
        break;
    // Not an act, and pick never returns it.
    case ActCount:
        break;
    }
    return error;
}

// Compares three views of one kind of window: the widgets that really exist, the one the window
// set knows, and the state the model expects.
template <class Window> QString Storm::checkKind(Kind kind, const QWidgetList &windows)
{
    const char *name = KindNames[kind];
    Window *open = nullptr;
    int count = 0;
    for (QWidget *widget : windows) {
        auto *window = qobject_cast<Window *>(widget);
        if (!window)
            continue;
        // A closed window waiting for its delete may exist beside its successor, so it is left out
        // of the count, but it must not be visible.
        if (isClosing(window)) {
            if (window->isVisible())
                return QStringLiteral("a closed %1 window is on the screen again").arg(name);
            continue;
        }
        open = window;
        ++count;
    }
    if (count > 1)
        return QStringLiteral("%1 %2 windows are open").arg(count).arg(name);
    // Both are null when no window of this kind is open, which also counts as agreement.
    if (open != m_windows.find<Window>())
        return QStringLiteral("the %1 window open is not the one the window set knows").arg(name);
    if (const State state = stateOf<Window>(); state != m_model.state[kind])
        return QStringLiteral("the %1 window is %2, expected %3")
            .arg(name, stateName(state), stateName(m_model.state[kind]));
    return {};
}

// Returns the first mismatch, or an empty string. Pass true only after settle: with deletes still
// queued, closed windows would be reported as left open.
QString Storm::check(bool settled)
{
    if (!m_fault.isEmpty())
        return m_fault;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // All four kinds are checked while the list is built; the first error in list order is
    // returned.
    for (const QString &error :
         {checkKind<Form1>(Title, windows), checkKind<Form2>(Ball, windows),
          checkKind<Form5>(Answer, windows), checkKind<Form3>(Help, windows)}) {
        if (!error.isEmpty())
            return error;
    }
    if (m_model.ballOpened && stateOf<Form1>() == State::Visible)
        return QStringLiteral("the title window is visible again");
    if (const Form2 *ball = m_windows.find<Form2>();
        ball && ball->Sound->isChecked() != m_model.sound)
        return QStringLiteral("Sound is %1")
            .arg(ball->Sound->isChecked() ? "checked" : "unchecked");
    // Catches sounds started by anything but an ask.
    if (m_plays != m_model.plays)
        return QStringLiteral("%1 sounds started, expected %2").arg(m_plays).arg(m_model.plays);
    if (const Form5 *answer = m_windows.find<Form5>(); answer) {
        const QString text = answer->Label1->text();
        const bool known =
            text.isEmpty() || std::any_of(fortune::AnswerTable.begin(), fortune::AnswerTable.end(),
                                          [&](const fortune::Answer &row) {
                                              return text == QLatin1String(row.text);
                                          });
        if (!known || text != m_model.answer)
            return QStringLiteral("the answer reads \"%1\", expected \"%2\"")
                .arg(text, m_model.answer);
    }
    if (const Form3 *help = m_windows.find<Form3>();
        help && help->Label1->text() != m_model.helpText)
        return QStringLiteral("the help text reads \"%1\"").arg(help->Label1->text());
    // Closing windows are not excused here as they are in checkKind, since settle should have
    // removed them.
    if (settled && !anyVisible()) {
        // Nothing to see, so nothing may be left open, not even on its way out.
        for (const QWidget *window : windows) {
            if (qobject_cast<const Form1 *>(window) || qobject_cast<const Form2 *>(window) ||
                qobject_cast<const Form3 *>(window) || qobject_cast<const Form5 *>(window))
                return QStringLiteral("no window is visible, but a %1 is still open")
                    .arg(window->metaObject()->className());
        }
    }
    return {};
}

// Each pass either starts a new run or performs a batch of acts, then settles and checks. An empty
// string means that all steps were done without a mismatch.
QString Storm::run(int userEvents)
{
    // Reads the step and the trail when called, so the report describes the moment of failure.
    const auto failed = [this](const QString &error) {
        QString trail;
        for (const QString &event : m_trail)
            trail += QStringLiteral("\n    ") + event;
        return QStringLiteral("step %1: %2\n  last events:%3").arg(m_step).arg(error, trail);
    };
    while (m_step < userEvents) {
        if (!anyVisible()) {
            newRun();
            settle();
            if (const QString error = check(true); !error.isEmpty())
                return failed(error);
            // Goes back to the loop condition without counting a step.
            continue;
        }
        // Now and then events come in one batch, before the deletes that closing schedules.
        const int batch = chance(0.08) ? std::uniform_int_distribution<int>(2, 4)(m_rng) : 1;
        for (int i = 0; i < batch && m_step < userEvents; ++i) {
            // An earlier act of the same batch may have hidden or closed the last visible window,
            // leaving pick nothing to choose.
            if (!anyVisible())
                break;
            const Act act = pick();
            ++m_step;
            ++m_counts[act];
            note(QStringLiteral("%1: %2%3")
                     .arg(m_step)
                     .arg(QLatin1String(Actions[act].name))
                     .arg(batch > 1 ? QStringLiteral(" (batch)") : QString()));
            // The others close once the ball window is gone, so end the batch with it.
            if (act == CloseBall) {
                if (const QString error = perform(act); !error.isEmpty())
                    return failed(error);
                // Leaves without the unsettled check, because the model already has every window
                // closed while the others are still there until settle has run.
                break;
            }
            QString error = perform(act);
            // Inside a batch no posted event runs, just as a window system delivers a batch.
            if (error.isEmpty() && batch == 1)
                QCoreApplication::processEvents();
            // Unsettled, as windows closed by this act may still be waiting for their delete.
            if (error.isEmpty())
                error = check(false);
            if (!error.isEmpty())
                return failed(error);
        }
        settle();
        if (const QString error = check(true); !error.isEmpty())
            return failed(error);
    }
    return {};
}

} // namespace

class TestStorm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stormKeepsTheWindowFlowWhole();

private:
    QTemporaryDir m_dir;
};

// Qt Test runs this before the test function, so the environment is in place before any editor can
// be started.
void TestStorm::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The only editor on the search path: it notes each start and exits at once.
    const QString editor = m_dir.filePath(QStringLiteral("bin/notepad"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("bin")));
    QFile script(editor);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Each start adds one line with all its arguments, so the number of lines is the number of
    // starts. The path stands in single quotes so that spaces in it do no harm.
    script.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexit 0\n")
                     .arg(m_dir.filePath(QStringLiteral("editor.log")))
                     .toUtf8());
    // Writes out what is still buffered, so that the whole script is on disk before anything runs
    // it.
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Replaces the search path instead of adding to it, so a real editor on the machine cannot be
    // found. The script still works, because it names its shell by full path.
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))));
    qputenv("WINEPREFIX", QFile::encodeName(m_dir.filePath(QStringLiteral("prefix"))));
}

// Runs the storm, then checks that each act occurred, that the editor was started as often as the
// model says, and that no ended child process is left behind.
void TestStorm::stormKeepsTheWindowFlowWhole()
{
    bool given = false;
    // A variable that is unset or not a plain number leaves given false, and a random seed is
    // used.
    quint64 seed = qEnvironmentVariable("ZARVOLT_STORM_SEED").toULongLong(&given);
    if (!given)
        seed = QRandomGenerator::system()->generate64();
    // Printed before the storm starts, so the seed is known even if the program crashes during it.
    qInfo("storm seed %llu (replay with ZARVOLT_STORM_SEED=%llu)", seed, seed);

    QElapsedTimer clock;
    clock.start();
    QString error;
    int editorStarts = 0;
    {
        // The inner scope destroys the storm and its windows before the editor log and the child
        // processes are looked at.
        Storm storm(seed);
        error = storm.run(UserEvents);
        editorStarts = storm.editorStarts();
        QString tally;
        for (int act = 0; act < ActCount; ++act)
            tally += QStringLiteral("\n  %1: %2")
                         .arg(QLatin1String(Actions[act].name))
                         .arg(storm.counts()[act]);
        qInfo("%d runs, %lld ms:%s", storm.runs(), clock.elapsed(), qPrintable(tally));
        if (error.isEmpty()) {
            for (int act = 0; act < ActCount; ++act) {
                // An act that never came up would leave its part of the flow untested, so that
                // fails the test too.
                if (storm.counts()[act] == 0)
                    error = QStringLiteral("the storm never did \"%1\"").arg(Actions[act].name);
            }
        }
    }
    if (!error.isEmpty())
        QFAIL(qPrintable(QStringLiteral("seed %1, %2").arg(seed).arg(error)));

    QVERIFY2(editorStarts >= MinEditorStarts, qPrintable(QString::number(editorStarts)));
    const auto logged = [this] {
        QFile log(m_dir.filePath(QStringLiteral("editor.log")));
        // Gives -1 while the log cannot be opened, which can never equal the expected count.
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : -1;
    };
    // The editors are processes of their own and may write their line late, so the count is polled
    // for up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(logged(), qsizetype(editorStarts), 20'000);
    QVERIFY(testsupport::zombieChildren(getpid()).empty());
}

int main(int argc, char *argv[])
{
    // Widgets need an application object, so it is created first and outlives the test object.
    QApplication app(argc, argv);
    // The storm closes every window again and again; the test must not end with them.
    QApplication::setQuitOnLastWindowClosed(false);
    TestStorm test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_storm.moc"
