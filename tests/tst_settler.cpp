#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>

#include "forms/form2.h"
#include "forms/form5.h"
#include "forms/label.h"
#include "forms/settler.h"

using accessible::Settler;

namespace {

// What a screen reader would be told, as the settler tells it.
struct Told
{
    QAccessible::Event type = QAccessible::InvalidEvent;
    // The object told of; for news, the window it is news of.
    QPointer<QObject> object;
    QAccessible::State changed;
    // Whether the object says it is active as it is told, and whether it is.
    bool active = false;
    bool inFront = false;
    // The news, as it reads.
    QString text;
    qint64 at = 0;
    bool pressed = false;
};

QObject *objectOf(QAccessibleInterface *iface)
{
    while (iface && !iface->object())
        iface = iface->parent();
    return iface ? iface->object() : nullptr;
}

class Recorder
{
public:
    Recorder()
    {
        m_clock.start();
        Settler::setSink([this](QAccessibleEvent *event) { record(event); });
    }
    ~Recorder() { Settler::setSink({}); }

    qint64 now() const { return m_clock.elapsed(); }
    void clear() { m_told.clear(); }

    // Every change of the window's active state told, whichever way.
    QList<Told> activations(const QObject *window) const
    {
        return matching([window](const Told &told) {
            return told.type == QAccessible::StateChanged && told.changed.active &&
                   told.object == window;
        });
    }
    bool toldActive(const QObject *window) const
    {
        const QList<Told> told = activations(window);
        return !told.isEmpty() && told.last().active;
    }
    QList<Told> activationsOfAny() const
    {
        return matching([](const Told &told) {
            return told.type == QAccessible::StateChanged && told.changed.active;
        });
    }
    QList<Told> news() const
    {
        return matching([](const Told &told) { return !told.text.isEmpty(); });
    }
    QList<Told> of(const QObject *object, QAccessible::Event type) const
    {
        return matching(
            [=](const Told &told) { return told.object == object && told.type == type; });
    }

private:
    void record(QAccessibleEvent *event)
    {
        Told told;
        told.type = event->type();
        told.at = now();
        told.pressed = QGuiApplication::mouseButtons() != Qt::NoButton;
        QAccessibleInterface *iface = event->accessibleInterface();
        told.object = objectOf(iface);
        if (iface)
            told.active = iface->state().active;
        told.inFront = told.object && told.object == QApplication::activeWindow();
        if (told.type == QAccessible::StateChanged)
            told.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        if (told.type == QAccessible::ObjectShow && iface &&
            iface->role() == QAccessible::Notification)
            told.text = iface->text(QAccessible::Name);
        m_told.append(told);
    }

    template <class Test> QList<Told> matching(Test test) const
    {
        QList<Told> found;
        for (const Told &told : m_told) {
            if (test(told))
                found.append(told);
        }
        return found;
    }

    QElapsedTimer m_clock;
    QList<Told> m_told;
};

// What the program does to bring a window to the front on openbox.
void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// An ask, as the program makes it: the answer window is brought to the front, then gets its
// answer. Mapped again, it comes back as the program brings it on a manager that raises a
// window only as it maps it.
void ask(Form5 *answer, const QString &text, bool mapAgain)
{
    if (mapAgain)
        answer->hide();
    bringToFront(answer);
    answer->Label1->setText(text);
}

bool saysActive(QWidget *window)
{
    return QAccessible::queryAccessibleInterface(window)->state().active;
}

constexpr int waitMs = 10000;

// What a held button or a window the manager never activates may hold back, as the user is
// promised it: written here, so that a longer hold in the settler fails.
constexpr int holdLimitMs = 2000;
// How much later than the limit it may be told: one settle tick, and a busy machine's lateness.
constexpr int holdSlackMs = 500;

} // namespace

class TestSettler : public QObject
{
    Q_OBJECT
public:
    enum class Act {
        // The other window asks to be active.
        Activate,
        // A press on the other window, which the manager activates, held a while.
        Press,
        // As Press, held until the change is told.
        HoldPress,
        // With the answer window in front, a click on the ball: the manager activates the ball
        // window for the click, and the ask brings the answer window back.
        ClickBall,
        // As ClickBall, the answer window mapped again as it comes back.
        ClickBallMappedAgain,
        // As ClickBall, with a manager that is slow to activate the answer window.
        ClickBallSlowManager,
        // As ClickBall, with no manager to activate the answer window, ever.
        ClickBallNeverActivated,
        // An ask with the answer window hidden.
        AskHidden,
        // An ask with the answer window in front, as a screen reader's press of the ball.
        AskInFront,
    };
    Q_ENUM(Act)
    // A window; none where no change of the active window is told.
    enum class Which { None, Ball, Answer };
    Q_ENUM(Which)
    // The earliest a change may be told; at the hold limit, also the latest.
    enum class Bound { None, Settled, Released, HoldLimit, AwaitLimit };
    Q_ENUM(Bound)

private slots:
    void initTestCase();
    void eventsComeThroughQt();
    void tells_data();
    void tells();

private:
    std::optional<Recorder> m_recorder;
};

void TestSettler::initTestCase()
{
    // As with a screen reader listening: the windows announce only then.
    QAccessible::setActive(true);
    m_recorder.emplace();
}

// The settler hears what Qt sends out only while Qt's update handler leads to it, and passes
// what it does not hold back at once.
void TestSettler::eventsComeThroughQt()
{
    Form2 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    m_recorder->clear();
    window.Label1->hide();
    QCOMPARE(m_recorder->of(window.Label1, QAccessible::ObjectHide).size(), 1);
    window.Label1->setText(QStringLiteral("Speak."));
    QCOMPARE(m_recorder->of(window.Label1, QAccessible::TextUpdated).size(), 1);
}

void TestSettler::tells_data()
{
    QTest::addColumn<Act>("act");
    // The window told active before, and the one told active after it.
    QTest::addColumn<Which>("start");
    QTest::addColumn<Which>("told");
    // Told once as news of the answer window; none: no news.
    QTest::addColumn<QString>("news");
    QTest::addColumn<Bound>("bound");

    const QString none;
    const QString yes = QStringLiteral("YES");
    QTest::newRow("an activation")
        << Act::Activate << Which::Ball << Which::Answer << none << Bound::Settled;
    QTest::newRow("a held press") << Act::Press << Which::Ball << Which::Answer << none
                                  << Bound::Released;
    QTest::newRow("a press held past the limit")
        << Act::HoldPress << Which::Ball << Which::Answer << none << Bound::HoldLimit;
    QTest::newRow("a click on the ball, the answer window raised again")
        << Act::ClickBall << Which::Answer << Which::None << yes << Bound::None;
    QTest::newRow("a click on the ball, the answer window mapped again")
        << Act::ClickBallMappedAgain << Which::Answer << Which::None << yes << Bound::None;
    QTest::newRow("a click on the ball, the answer window activated late")
        << Act::ClickBallSlowManager << Which::Answer << Which::None << yes << Bound::None;
    // The ball window stays active; the answer is told by itself, once the wait is given up.
    QTest::newRow("a click on the ball, the answer window never activated")
        << Act::ClickBallNeverActivated << Which::Answer << Which::Ball << yes << Bound::AwaitLimit;
    // Read as the window's description.
    QTest::newRow("an ask with the answer window hidden")
        << Act::AskHidden << Which::Ball << Which::Answer << none << Bound::Settled;
    QTest::newRow("an ask with the answer window in front")
        << Act::AskInFront << Which::Answer << Which::None << yes << Bound::None;
}

void TestSettler::tells()
{
    QFETCH(Act, act);
    QFETCH(Which, start);
    QFETCH(Which, told);
    QFETCH(QString, news);
    QFETCH(Bound, bound);

    Form2 ball;
    Form5 answer;
    const auto window = [&](Which which) -> QWidget * {
        return which == Which::Ball     ? static_cast<QWidget *>(&ball)
               : which == Which::Answer ? &answer
                                        : nullptr;
    };
    QWidget *const started = window(start);
    QWidget *const other = started == &ball ? static_cast<QWidget *>(&answer) : &ball;

    // The other window shown first, where the act finds it open.
    const bool otherOpen = act != Act::AskHidden;
    if (otherOpen) {
        bringToFront(other);
        QVERIFY(QTest::qWaitForWindowExposed(other));
    }
    bringToFront(started);
    QTRY_VERIFY_WITH_TIMEOUT(
        QApplication::activeWindow() == started && m_recorder->toldActive(started), waitMs);
    m_recorder->clear();

    QWindow *pressed = nullptr;
    const auto release = qScopeGuard([&] {
        if (pressed && QGuiApplication::mouseButtons() != Qt::NoButton)
            QTest::mouseRelease(pressed, Qt::LeftButton);
    });
    const auto press = [&](QWidget *on, QPoint at) {
        pressed = on->windowHandle();
        QTest::mousePress(pressed, Qt::LeftButton, {}, at);
        // As the window manager does on a press.
        on->raise();
        on->activateWindow();
    };
    bool asked = false;
    connect(&ball, &Form2::clicked, this, [&] {
        asked = true;
        if (act == Act::ClickBallSlowManager || act == Act::ClickBallNeverActivated) {
            answer.raise();
            answer.Label1->setText(QStringLiteral("YES"));
        } else {
            ask(&answer, QStringLiteral("YES"), act == Act::ClickBallMappedAgain);
        }
    });

    const qint64 began = m_recorder->now();
    qint64 released = -1;
    // From when the hold limit runs, and when a timer of that length started then fired: the
    // program's own timers are as late as that on a busy machine.
    qint64 limitFrom = -1;
    qint64 limitTimerAt = -1;
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    connect(&limitTimer, &QTimer::timeout, this, [&] { limitTimerAt = m_recorder->now(); });
    const auto startLimit = [&] {
        limitFrom = m_recorder->now();
        limitTimer.start(holdLimitMs);
    };
    switch (act) {
    case Act::Activate:
        bringToFront(other);
        break;
    case Act::Press:
    case Act::HoldPress:
        startLimit();
        press(other, other->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), other, waitMs);
        // Meanwhile the window told last is said to be the active one.
        QVERIFY(saysActive(started));
        QVERIFY(!saysActive(other));
        if (act == Act::HoldPress) {
            QVERIFY2(QTest::qWaitFor([&] { return m_recorder->toldActive(other); }, waitMs),
                     qPrintable(QStringLiteral("a button held past %1 ms: after %2 ms the screen "
                                               "reader is still not told which window is active")
                                    .arg(holdLimitMs)
                                    .arg(m_recorder->now() - began)));
        } else {
            // The button is held as a hand holds it, a while longer than a change takes to
            // settle.
            QTest::qWait(3 * Settler::settleTime.count());
            QVERIFY2(m_recorder->activationsOfAny().isEmpty(), "told while the button is held");
        }
        released = m_recorder->now();
        QTest::mouseRelease(pressed, Qt::LeftButton);
        break;
    case Act::ClickBall:
    case Act::ClickBallMappedAgain:
    case Act::ClickBallSlowManager:
    case Act::ClickBallNeverActivated:
        press(&ball, ball.ball->mapTo(&ball, QPoint(ball.ball->width() / 2, 40)));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &ball, waitMs);
        QVERIFY(saysActive(&answer));
        QVERIFY(!saysActive(&ball));
        released = m_recorder->now();
        if (act == Act::ClickBallNeverActivated)
            startLimit();
        QTest::mouseRelease(pressed, Qt::LeftButton, {},
                            ball.ball->mapTo(&ball, QPoint(ball.ball->width() / 2, 40)));
        QVERIFY(asked);
        if (act == Act::ClickBallSlowManager) {
            // The manager answers a while after the change would have settled.
            QTest::qWait(3 * Settler::settleTime.count());
            QVERIFY2(m_recorder->activationsOfAny().isEmpty(), "told before the window came");
            answer.activateWindow();
        }
        break;
    case Act::AskHidden:
    case Act::AskInFront:
        ask(&answer, QStringLiteral("YES"), false);
        break;
    }

    // Whatever is told of the act, the active window and the news, is told at once when it has
    // settled.
    if (told != Which::None)
        QVERIFY2(QTest::qWaitFor([&] { return m_recorder->toldActive(window(told)); }, waitMs),
                 qPrintable(QStringLiteral("after %1 ms the screen reader is still not told "
                                           "which window is active%2")
                                .arg(m_recorder->now() - began)
                                .arg(news.isEmpty() ? QString()
                                                    : ", nor has it heard the answer " + news)));
    else
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_recorder->news().isEmpty() || !m_recorder->activationsOfAny().isEmpty(), waitMs);

    if (told == Which::None) {
        QVERIFY2(m_recorder->activationsOfAny().isEmpty(), "a change of the active window told");
    } else {
        // Once each: the window left and the window come.
        const QList<Told> left = m_recorder->activations(started);
        QCOMPARE(left.size(), 1);
        QVERIFY(!left.first().active);
        const QList<Told> came = m_recorder->activations(window(told));
        QCOMPARE(came.size(), 1);
        const Told &change = came.first();
        switch (bound) {
        case Bound::None:
            break;
        case Bound::Settled:
            // Qt's timers may be as much as 5% early.
            QVERIFY2(change.at - began >= Settler::settleTime.count() * 95 / 100,
                     qPrintable(QStringLiteral("told after %1 ms").arg(change.at - began)));
            break;
        case Bound::Released:
            QVERIFY2(!change.pressed && change.at >= released, "told before the release");
            break;
        case Bound::HoldLimit:
            QVERIFY2(change.pressed, "not told while the button is held");
            QVERIFY2(change.at - began >= holdLimitMs,
                     qPrintable(QStringLiteral("told after %1 ms").arg(change.at - began)));
            break;
        case Bound::AwaitLimit:
            QVERIFY2(change.at - limitFrom >= holdLimitMs,
                     qPrintable(QStringLiteral("told after %1 ms, before the wait for the answer "
                                               "window was given up")
                                    .arg(change.at - limitFrom)));
            break;
        }
    }

    const QList<Told> toldNews = m_recorder->news();
    if (news.isEmpty()) {
        QVERIFY2(toldNews.isEmpty(), qPrintable("news told: " + toldNews.value(0).text));
    } else {
        QCOMPARE(toldNews.size(), 1);
        QCOMPARE(toldNews.first().text, news);
        QCOMPARE(toldNews.first().object, &answer);
        if (act != Act::ClickBallNeverActivated)
            QVERIFY2(toldNews.first().inFront, "news told before its window is back in front");
    }

    // Whatever holds it back, the screen reader hears of it once the limit is past.
    if (limitFrom >= 0 && (bound == Bound::HoldLimit || bound == Bound::AwaitLimit)) {
        const qint64 heard = bound == Bound::AwaitLimit ? toldNews.first().at
                                                        : m_recorder->activations(other).first().at;
        const qint64 latest = std::max(limitFrom + holdLimitMs, limitTimerAt) + holdSlackMs;
        QVERIFY2(
            heard <= latest,
            qPrintable(QStringLiteral("%1 held back from the screen reader for %2 ms: "
                                      "it may be held back %3 ms at most (allowed until %4 ms, "
                                      "a timer of %3 ms having fired after %5)")
                           .arg(bound == Bound::AwaitLimit
                                    ? QStringLiteral("the answer, its window never "
                                                     "activated, was")
                                    : QStringLiteral("the window a held button activated "
                                                     "was"))
                           .arg(heard - limitFrom)
                           .arg(holdLimitMs)
                           .arg(latest - limitFrom)
                           .arg(limitTimerAt - limitFrom)));
    }
}

QTEST_MAIN(TestSettler)

#include "tst_settler.moc"
