/*
 * Drives the program's windows with simulated clicks, keys and menu actions, and checks which
 * windows open, hide or close, what the answer says and which sounds would play. Each test builds
 * its own Flow, so no window or setting carries over to the next. The test sets Flow::r before a
 * click to choose the answer, and reads Flow::played afterwards instead of listening for sound.
 * Functions ending in _data() supply the rows that the test of the same name runs through.
 */
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <optional>

#include "app/windowset.h"
#include "forms/form1.h"
#include "forms/form2.h"
#include "forms/form3.h"
#include "forms/form5.h"
#include "forms/label.h"

namespace {

// Holds a pointer, not a number, so a test can change the value between two asks and the next draw
// sees it. Reseeding is ignored, which keeps the draw independent of the seed. The float must
// outlive the generator.
class FixedGenerator final : public fortune::Generator
{
public:
    explicit FixedGenerator(const float *value) : m_value(value) {}
    void reseed(double) override {}
    float next() override { return *m_value; }

private:
    const float *m_value;
};

// A window set whose asks draw whatever `r` holds and record what they would play.
struct Flow
{
    // The generator keeps the address of r and the play callback keeps this, so a Flow has to stay
    // where it was built and must not be copied or moved.
    Flow()
        : windows(fortune::Ask([] { return 0.0; }, std::make_unique<FixedGenerator>(&r),
                               [this](const QString &path) { played.append(path); }))
    {
    }

    float r = 0.0f;
    QStringList played;
    // Declared last, so it is built after r and played and destroyed before them. Both therefore
    // exist for as long as the windows can use them.
    WindowSet windows;
};

void click(QWidget *widget, QPoint at = {})
{
    // QPoint() counts as null and stands for the widget's centre. As QPoint(0, 0) is the same
    // value, the exact corner can't be clicked this way.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// Somewhere on the ball, clear of the prompt line.
void clickBall(Form2 *form)
{
    click(form->ball, QPoint(form->ball->width() / 2, 40));
}

// Takes null for a window that find() did not come up with, so a window that isn't open counts as
// not visible.
bool isVisible(QWidget *window)
{
    return window && window->isVisible();
}

// Hands every widget to a callback as it is shown.
class ShowWatch : public QObject
{
public:
    explicit ShowWatch(std::function<void(QObject *)> shown) : m_shown(std::move(shown))
    {
        // A filter on the application object sees events before the widgets they are meant for,
        // including widgets created after the watch. That is how a window that doesn't exist yet
        // can be caught at its first showing.
        qApp->installEventFilter(this);
    }
    ~ShowWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_shown(watched);
        // Lets the event go on to the widget, so that watching doesn't change what is shown.
        return false;
    }

private:
    std::function<void(QObject *)> m_shown;
};

// Lets deleteLater() from closed windows run.
void settle()
{
    // processEvents() doesn't run deferred deletes when no event loop is running, as in a test
    // function, so they are sent by name first. The null receiver means those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestFlow : public QObject
{
    Q_OBJECT
private slots:
    void titleWindowClicks_data();
    void titleWindowClicks();
    void promptLineDoesNotAsk();
    void onlyALeftClickEndingWhereItBeganCounts_data();
    void onlyALeftClickEndingWhereItBeganCounts();
    void doubleClickOnTheBallAsksTwice();
    void askShowsOneAnswerWindowAndBringsItToFront();
    void answerWindowHidesOnClickAndKeepsItsAnswer_data();
    void answerWindowHidesOnClickAndKeepsItsAnswer();
    void closedAnswerWindowComesBackFresh();
    void askInTheBatchThatClosesTheAnswerWindow();
    void soundItemSwitchesTheSound();
    void helpMenuShowsOneHelpWindow();
    void menuStaysInTheWindow();
    void keysDoWhatClicksDo_data();
    void keysDoWhatClicksDo();
    void closingTheBallWindowClosesEveryWindow_data();
    void closingTheBallWindowClosesEveryWindow();
    void reopenedBallWindowStartsWithSoundChecked();
};

void TestFlow::titleWindowClicks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opensBall");
    QTest::newRow("background") << "background" << true;
    QTest::newRow("title") << "Label1" << true;
    QTest::newRow("maker's notice") << "Label2" << true;
    QTest::newRow("version line") << "Label3" << false;
}

void TestFlow::titleWindowClicks()
{
    QFETCH(QString, target);
    QFETCH(bool, opensBall);
    Flow flow;
    Form1 *title = flow.windows.show<Form1>();
    QVERIFY(QTest::qWaitForWindowExposed(title));

    // The cast on the last branch gives the whole choice the type QWidget *, as the branches are
    // otherwise pointers to different classes.
    QWidget *widget = target == "background" ? title
                      : target == "Label1"   ? title->Label1
                      : target == "Label2"   ? title->Label2
                                             : static_cast<QWidget *>(title->Label3);
    // The background is pressed near its corner; the labels get a null point and so are clicked at
    // their centre.
    click(widget, target == "background" ? QPoint(5, 5) : QPoint());

    // The ball opening and the title hiding go together: a click on the version line must do
    // neither.
    QCOMPARE(isVisible(flow.windows.find<Form2>()), opensBall);
    QCOMPARE(title->isVisible(), !opensBall);
    QCOMPARE(flow.windows.find<Form1>(), title); // hidden, still open
}

// The label lies on the ball window, so a click on it must not pass through as an ask, which would
// open the answer window and record a sound.
void TestFlow::promptLineDoesNotAsk()
{
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    click(ball->Label1);
    QVERIFY(!flow.windows.find<Form5>());
    QVERIFY(flow.played.isEmpty());
}

void TestFlow::onlyALeftClickEndingWhereItBeganCounts_data()
{
    // Where the button goes down, which button, where it comes up, and whether that clicks.
    QTest::addColumn<QString>("target");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("releaseOn");
    QTest::addColumn<bool>("clicks");
    // Kept as a table so that the row names below are made from the same fields as the data and
    // can't drift from them.
    const struct
    {
        const char *target;
        Qt::MouseButton button;
        const char *releaseOn;
        bool clicks;
    } rows[] = {
        {"title window", Qt::LeftButton, "same place", true},
        {"title window", Qt::RightButton, "same place", false},
        {"title window", Qt::MiddleButton, "same place", false},
        {"title window", Qt::LeftButton, "its label", false},
        {"title window", Qt::LeftButton, "outside", false},
        {"title", Qt::LeftButton, "same place", true},
        {"title", Qt::RightButton, "same place", false},
        {"title", Qt::LeftButton, "the window", false},
        {"title", Qt::LeftButton, "outside", false},
        {"ball", Qt::LeftButton, "same place", true},
        {"ball", Qt::RightButton, "same place", false},
        {"ball", Qt::MiddleButton, "same place", false},
        {"ball", Qt::LeftButton, "its label", false},
        {"ball", Qt::LeftButton, "outside", false},
        {"answer window", Qt::LeftButton, "same place", true},
        {"answer window", Qt::RightButton, "same place", false},
        {"answer window", Qt::LeftButton, "its label", false},
        {"answer window", Qt::LeftButton, "outside", false},
        {"answer", Qt::LeftButton, "same place", true},
        {"answer", Qt::MiddleButton, "same place", false},
        {"answer", Qt::LeftButton, "the window", false},
    };
    for (const auto &row : rows) {
        const char *button = row.button == Qt::LeftButton    ? "left"
                             : row.button == Qt::RightButton ? "right"
                                                             : "middle";
        // Gives names such as "ball, left, up over outside". The plain C strings go into QString
        // columns because QTest converts them as they are streamed.
        QTest::addRow("%s, %s, up over %s", row.target, button, row.releaseOn)
            << row.target << row.button << row.releaseOn << row.clicks;
    }
}

void TestFlow::onlyALeftClickEndingWhereItBeganCounts()
{
    QFETCH(QString, target);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, releaseOn);
    QFETCH(bool, clicks);
    Flow flow;
    // The window pressed, its background, its label, and what the click would do.
    QWidget *window = nullptr;
    QWidget *background = nullptr;
    QWidget *label = nullptr;
    // Asks whether the click had its effect, which differs by window: the title opens the ball,
    // the ball opens the answer, and the answer hides itself.
    std::function<bool()> clicked;
    if (target.startsWith("title")) {
        Form1 *title = flow.windows.show<Form1>();
        window = background = title;
        label = title->Label1;
        clicked = [&flow] { return isVisible(flow.windows.find<Form2>()); };
    } else {
        Form2 *ball = flow.windows.show<Form2>();
        window = ball;
        background = ball->ball;
        label = ball->Label1;
        clicked = [&flow] { return flow.windows.find<Form5>() != nullptr; };
        // The answer window appears through an ask, so the ball is clicked first and the test then
        // turns to the new window.
        if (target.startsWith("answer")) {
            clickBall(ball);
            Form5 *answer = flow.windows.find<Form5>();
            window = background = answer;
            label = answer->Label1;
            clicked = [answer] { return !answer->isVisible(); };
        }
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The effect must not be there yet, or a row that expects a click would pass without one.
    QVERIFY(!clicked());
    const bool onLabel = target == "title" || target == "answer";
    // Through the window, as the window system sends them: the release goes to the widget
    // the button went down on, wherever the pointer is by then.
    const auto inWindow = [window](QWidget *widget, QPoint at) {
        return widget->mapTo(window, at);
    };
    const QPoint onBackground = inWindow(background, QPoint(background->width() / 2, 30));
    // Makes sure that the point taken for background has no child widget under it; otherwise the
    // press would land on that child and the row would test something else.
    QVERIFY(!background->childAt(background->mapFrom(window, onBackground)));
    const QPoint pressAt = onLabel ? inWindow(label, label->rect().center()) : onBackground;
    // The last case lies 20 pixels left of the window and 20 below it, so the button comes up
    // outside.
    const QPoint releaseAt = releaseOn == "same place"   ? pressAt
                             : releaseOn == "its label"  ? inWindow(label, label->rect().center())
                             : releaseOn == "the window" ? onBackground
                                                         : QPoint(-20, window->height() + 20);
    QTest::mousePress(window->windowHandle(), button, {}, pressAt);
    QTest::mouseRelease(window->windowHandle(), button, {}, releaseAt);
    QCOMPARE(clicked(), clicks);
}

void TestFlow::doubleClickOnTheBallAsksTwice()
{
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    QVERIFY(QTest::qWaitForWindowExposed(ball));
    // Qt delivers the second press of a double click as a double-click event, so the ball has to
    // count it like a plain press to reach two sounds.
    QTest::mouseDClick(ball->windowHandle(), Qt::LeftButton, {},
                       ball->ball->mapTo(ball, QPoint(ball->ball->width() / 2, 40)));
    // Each of its clicks is one, as quick clicks ask again and again.
    QCOMPARE(flow.played.size(), 2);
}

void TestFlow::askShowsOneAnswerWindowAndBringsItToFront()
{
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    QVERIFY(QTest::qWaitForWindowExposed(ball));
    clickBall(ball);
    Form5 *answer = flow.windows.find<Form5>();
    QVERIFY(isVisible(answer));
    QCOMPARE(answer->Label1->text(), QStringLiteral("YES"));
    QVERIFY(QTest::qWaitForWindowActive(answer));

    // Brings the ball to the front first, so that the answer window becoming active again can be
    // put down to the second ask. Activation goes through the window system and takes time, hence
    // the retrying comparisons.
    ball->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), ball);
    flow.r = 0.9f;
    clickBall(ball);
    // The same pointer shows that the second ask reused the open window and changed its text
    // instead of adding another window.
    QCOMPARE(flow.windows.find<Form5>(), answer);
    QCOMPARE(answer->Label1->text(), QStringLiteral("As I see it, yes"));
    QTRY_COMPARE(QApplication::activeWindow(), answer);
    // One sound per ask, in order: a draw of 0 gives YES with 1.wav, and 0.9 gives the other
    // answer with 8.wav.
    QCOMPARE(flow.played, (QStringList{R"(c:\windows\1.wav)", R"(c:\windows\8.wav)"}));
}

void TestFlow::answerWindowHidesOnClickAndKeepsItsAnswer_data()
{
    QTest::addColumn<bool>("onLabel");
    QTest::newRow("background") << false;
    QTest::newRow("answer label") << true;
}

void TestFlow::answerWindowHidesOnClickAndKeepsItsAnswer()
{
    QFETCH(bool, onLabel);
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    clickBall(ball);
    Form5 *answer = flow.windows.find<Form5>();
    // Noted before the click, to check later that the window comes back in the same place.
    const QPoint placed = answer->pos();
    // The background point is (3, 3) because a null point would make click() use the centre of the
    // window.
    click(onLabel ? static_cast<QWidget *>(answer->Label1) : answer,
          onLabel ? QPoint() : QPoint(3, 3));
    QVERIFY(!answer->isVisible());
    // Hidden, not closed: the window set still finds the same object, with its last answer in it.
    QCOMPARE(flow.windows.find<Form5>(), answer);
    QCOMPARE(answer->Label1->text(), QStringLiteral("YES"));

    // A different draw, so that the new text can't be mistaken for the one kept while hidden.
    flow.r = 0.5f;
    clickBall(ball);
    QVERIFY(answer->isVisible());
    QCOMPARE(answer->pos(), placed);
    QCOMPARE(answer->Label1->text(), QStringLiteral("Outlook not so good"));
}

void TestFlow::closedAnswerWindowComesBackFresh()
{
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    clickBall(ball);
    // QPointer turns null when its object is destroyed, so the check after settle() proves that
    // the window was deleted and not just hidden.
    QPointer<Form5> first = flow.windows.find<Form5>();
    first->close();
    settle();
    QVERIFY(!first);
    QVERIFY(!flow.windows.find<Form5>());

    // The ask sets the new text after the window is shown, so look at it as it is shown.
    std::optional<QString> textWhenShown;
    flow.r = 0.3f;
    {
        // Keeps the text from the first showing alone. The optional tells a window shown with
        // empty text from one that was not shown at all, which the test reports separately.
        const ShowWatch watch([&textWhenShown](QObject *shown) {
            if (auto *answer = qobject_cast<Form5 *>(shown); answer && !textWhenShown)
                textWhenShown = answer->Label1->text();
        });
        clickBall(ball);
    }
    Form5 *second = flow.windows.find<Form5>();
    QVERIFY(isVisible(second));
    QCOMPARE(second->Label1->text(), QStringLiteral("It is decidedly so"));
    QVERIFY2(textWhenShown, "the answer window was not shown by the ask");
    // The closed window last said YES. Finding that here would mean the old window, or its text,
    // had come back.
    QCOMPARE(*textWhenShown, QString());
}

void TestFlow::askInTheBatchThatClosesTheAnswerWindow()
{
    // The window system can deliver a close and the next click before the closed window's
    // deferred delete runs.
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    clickBall(ball);
    flow.windows.find<Form5>()->close();
    // There is no settle() before this, so the closed window must drop out of the set at close()
    // and not wait for its deletion.
    QVERIFY(!flow.windows.find<Form5>());
    clickBall(ball);
    // The old window's deletion runs now, after the new one is open, and must not take the new one
    // out of the set.
    settle();
    QVERIFY(isVisible(flow.windows.find<Form5>()));
    QCOMPARE(flow.windows.find<Form5>()->Label1->text(), QStringLiteral("YES"));
}

void TestFlow::soundItemSwitchesTheSound()
{
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    QVERIFY(ball->Sound->isChecked());
    ball->Sound->trigger();
    QVERIFY(!ball->Sound->isChecked());
    // With the sound off an ask still gives its answer; just the playing is left out.
    clickBall(ball);
    QCOMPARE(flow.windows.find<Form5>()->Label1->text(), QStringLiteral("YES"));
    QVERIFY(flow.played.isEmpty());

    ball->Sound->trigger();
    QVERIFY(ball->Sound->isChecked());
    clickBall(ball);
    // Exactly one entry: the ask made while the sound was off is not played later.
    QCOMPARE(flow.played, QStringList{R"(c:\windows\1.wav)"});
}

void TestFlow::helpMenuShowsOneHelpWindow()
{
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    ball->Help->trigger();
    Form3 *help = flow.windows.find<Form3>();
    QVERIFY(isVisible(help));
    QVERIFY(help->Label1->text().isEmpty());
    // The label starts empty and this button fills it. The text then serves as a mark that the
    // later trigger found the same window in the same state.
    help->Command2->click();
    const QString instructions = help->Label1->text();
    QVERIFY(!instructions.isEmpty());

    QVERIFY(QTest::qWaitForWindowActive(help));
    // Puts the ball in front, so that the second trigger has to raise the help window for the last
    // comparison to hold.
    ball->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), ball);
    ball->Help->trigger();
    QCOMPARE(flow.windows.find<Form3>(), help);
    QCOMPARE(help->Label1->text(), instructions);
    QTRY_COMPARE(QApplication::activeWindow(), help);

    help->close();
    settle();
    ball->Help->trigger();
    // After a real close the help window starts over with an empty label, unlike the second
    // trigger above, which kept the text.
    QVERIFY(flow.windows.find<Form3>()->Label1->text().isEmpty());
}

void TestFlow::menuStaysInTheWindow()
{
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    // On platforms with a shared menu bar Qt would otherwise move the menu out of the window.
    QVERIFY(!ball->menuBar()->isNativeMenuBar());
    QCOMPARE(ball->About->title(), QStringLiteral("Options"));
    const QList<QAction *> items = ball->About->actions();
    // Compares the whole list, so an extra item or a changed order fails too.
    QCOMPARE(items, (QList<QAction *>{ball->Help, ball->Sound}));
    QCOMPARE(ball->Help->text(), QStringLiteral("Help"));
    QCOMPARE(ball->Sound->text(), QStringLiteral("Sound"));
}

void TestFlow::keysDoWhatClicksDo_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("acts");
    // Streamed data must match its column's type exactly. The bare enumerator is not a
    // Qt::KeyboardModifiers, and for the same reason the keys are cast to int.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const struct
    {
        const char *window;
        bool escapeActs;
    } windows[] = {{"title", false}, {"ball", false}, {"answer", true}};
    // Gives seven rows for each of three windows. Escape is the one key whose result depends on
    // the window: it acts on the answer and on neither of the others.
    for (const auto &[window, escapeActs] : windows) {
        // Returns a pointer because a lambda's deduced return type drops the reference, and the
        // values must go into the row that QTest holds, not into a copy.
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(window, name)));
        };
        *row("Return") << window << int(Qt::Key_Return) << none << false << true;
        *row("keypad Enter") << window << int(Qt::Key_Enter)
                             << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << true;
        *row("Space") << window << int(Qt::Key_Space) << none << false << true;
        *row("Escape") << window << int(Qt::Key_Escape) << none << false << escapeActs;
        *row("Ctrl+Return") << window << int(Qt::Key_Return)
                            << Qt::KeyboardModifiers(Qt::ControlModifier) << false << false;
        *row("a letter") << window << int(Qt::Key_A) << none << false << false;
        // A held key repeats; it is one press, as a held button is one click.
        *row("repeated Space") << window << int(Qt::Key_Space) << none << true << false;
    }
}

void TestFlow::keysDoWhatClicksDo()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, repeat);
    QFETCH(bool, acts);
    Flow flow;
    QWidget *target = nullptr;
    std::function<bool()> acted;
    if (window == "title") {
        target = flow.windows.show<Form1>();
        acted = [&] { return isVisible(flow.windows.find<Form2>()); };
    } else if (window == "ball") {
        // The key goes to the ball widget, not to the window around it.
        target = flow.windows.show<Form2>()->ball;
        acted = [&] { return flow.windows.find<Form5>() != nullptr; };
    } else {
        Form2 *ball = flow.windows.show<Form2>();
        clickBall(ball);
        target = flow.windows.find<Form5>();
        acted = [&] { return !flow.windows.find<Form5>()->isVisible(); };
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
    // Sent straight to the widget, so the test doesn't depend on which window has the focus.
    // sendEvent() returns after the event is handled, so the effect can be checked at once.
    QApplication::sendEvent(target, &press);
    QCOMPARE(acted(), acts);
}

void TestFlow::closingTheBallWindowClosesEveryWindow_data()
{
    QTest::addColumn<bool>("answerVisible");
    QTest::addColumn<bool>("helpOpen");
    // The test asks in every row, so an answer window exists even where it isn't visible; there it
    // is hidden before the ball closes.
    QTest::newRow("ball alone") << false << false;
    QTest::newRow("answer visible") << true << false;
    QTest::newRow("answer hidden, help open") << false << true;
    QTest::newRow("answer and help visible") << true << true;
}

void TestFlow::closingTheBallWindowClosesEveryWindow()
{
    QFETCH(bool, answerVisible);
    QFETCH(bool, helpOpen);
    Flow flow;
    // The title window is opened as well, so that closing the ball has one more window to take
    // with it.
    flow.windows.show<Form1>();
    Form2 *ball = flow.windows.show<Form2>();
    clickBall(ball);
    // Hides the answer through the window set and leaves it open, to check that closing the ball
    // reaches hidden windows too.
    if (!answerVisible)
        flow.windows.hide<Form5>();
    if (helpOpen)
        ball->Help->trigger();
    ball->close();
    // Closed windows are deleted later, so the deletions run before the set is searched.
    settle();
    QVERIFY(!flow.windows.find<Form1>());
    QVERIFY(!flow.windows.find<Form2>());
    QVERIFY(!flow.windows.find<Form3>());
    QVERIFY(!flow.windows.find<Form5>());
}

void TestFlow::reopenedBallWindowStartsWithSoundChecked()
{
    Flow flow;
    Form2 *ball = flow.windows.show<Form2>();
    ball->Sound->trigger();
    ball->hide(); // a hidden window keeps its state
    // Showing a hidden window gives back the same object, so the sound stays off as it was left.
    QCOMPARE(flow.windows.show<Form2>(), ball);
    QVERIFY(!ball->Sound->isChecked());

    ball->close();
    settle();
    // After a close, show() makes a new window, whose sound item starts checked whatever the old
    // one was set to.
    QVERIFY(flow.windows.show<Form2>()->Sound->isChecked());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The tests close every window now and then; the run must not end with them.
    QApplication::setQuitOnLastWindowClosed(false);
    TestFlow test;
    // The result is 0 when no test failed, so it can serve as the exit status.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_flow.moc"
