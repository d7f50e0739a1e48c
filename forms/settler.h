#pragma once

#include <QAccessible>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

class QWidget;

namespace accessible {

// Tells assistive tools which window is active and what has the focus once that has settled.
// A click on the ball while the answer window is in front makes the window manager activate
// the ball window for as long as the click lasts, and the ask then brings the answer window
// back: told as they come, the two changes are read out in full, the ball window's between two
// readings of the answer. So a change of the active window is held until no mouse button is
// down, a window that the program is bringing to the front has come, and nothing has changed
// for a moment. Meanwhile the windows say that the window told last is still the active one,
// for a screen reader asks them as it reads a click. Other events pass at once.
//
// It takes the events as Qt sends them out, through Qt's update handler; what it tells goes to
// its sink, which passes it on to Qt's bridge to the screen readers.
class Settler : public QObject
{
public:
    // Where what is told goes.
    using Sink = std::function<void(QAccessibleEvent *event)>;
    // Has the text read out as news of the window, now.
    using Teller = void (*)(QWidget *window, const QString &text);

    // A hand's click, and the window manager's answer to a window that asks to be active.
    static constexpr std::chrono::milliseconds settleTime{150};
    // A held button, or a window that the window manager does not activate, holds back no
    // longer than this.
    static constexpr std::chrono::milliseconds holdTime{2000};

    // Takes every accessibility event Qt sends out from now on, for as long as the application
    // lives, and reads news out with the teller. Idempotent.
    static void install(Teller tell);
    // The installed settler, or nullptr.
    static Settler *get();
    // Sends what is told to the sink instead of Qt's bridge, or with an empty one, to the bridge
    // again: a test's way to hear what a screen reader would.
    static void setSink(Sink sink);

    // Whether the window is to be said to be the active one, which it is as far as Qt knows.
    static bool saysActive(const QWidget *window, bool active);

    // The text is read out once the window in front has been told: with the window, as its
    // description, where the window comes to the front with that text; by itself otherwise.
    void announce(QWidget *window, const QString &text);

private:
    Settler(QObject *parent, Teller tell);
    ~Settler() override;

    static void update(QAccessibleEvent *event);
    static void pass(QAccessibleEvent *event);
    static void toBridge(QAccessibleEvent *event);

    // Held back from the screen readers: the settle timer runs until the change is told.
    bool unsettled() const { return m_timer.isActive(); }
    bool hold(QAccessibleEvent *event);
    void unsettle();
    bool settling() const;
    void settle();
    bool tellActiveWindow();
    void tellFocus();

    using News = std::pair<QPointer<QWidget>, QString>;

    static inline QPointer<Settler> s_settler;
    static inline Sink s_sink;
    const Teller m_tell;
    QTimer m_timer;
    QPointer<QWidget> m_told;
    QPointer<QWidget> m_awaited;
    QElapsedTimer m_unsettledFor;
    QAccessible::Id m_focus = 0;
    QList<News> m_news;
};

} // namespace accessible
