/*
 * Every accessibility event comes in at update(), which either holds it back or passes it to the
 * sink or bridge. Held events are dropped, not queued: once the timer runs out undisturbed,
 * settle() reads the state as it then is and builds fresh events from it, the window before the
 * focus and the news last. Only news texts are queued. The running timer itself marks the
 * unsettled state.
 */
#include "settler.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

namespace accessible {

void Settler::install(Teller tell)
{
    if (s_settler)
        return;
    s_settler = new Settler(qApp, tell);
    QAccessible::installUpdateHandler(&Settler::update);
}

Settler *Settler::get()
{
    return s_settler;
}

void Settler::setSink(Sink sink)
{
    s_sink = std::move(sink);
}

bool Settler::saysActive(const QWidget *window, bool active)
{
    if (!s_settler || !s_settler->unsettled())
        return active;
    // Until a first window has been told, m_told is null and no window is said to be active during
    // the wait.
    return window == s_settler->m_told;
}

void Settler::announce(QWidget *window, const QString &text)
{
    if (window->isVisible() && !window->isActiveWindow()) {
        unsettle();
        m_awaited = window;
        // Restarted even when a wait is under way, so holdTime counts from the latest such
        // announcement.
        m_unsettledFor.start();
    }
    if (unsettled())
        m_news.append({window, text});
    else
        m_tell(window, text);
}

Settler::Settler(QObject *parent, Teller tell) : QObject(parent), m_tell(tell)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(settleTime);
    connect(&m_timer, &QTimer::timeout, this, &Settler::settle);
}

Settler::~Settler()
{
    QAccessible::installUpdateHandler(nullptr);
}

void Settler::update(QAccessibleEvent *event)
{
    if (s_settler && s_settler->hold(event))
        return;
    pass(event);
}

void Settler::pass(QAccessibleEvent *event)
{
    if (s_sink)
        s_sink(event);
    else
        toBridge(event);
}

void Settler::toBridge(QAccessibleEvent *event)
{
    // With update() still installed, updateAccessibility() would call it again, without end.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&Settler::update);
}

bool Settler::hold(QAccessibleEvent *event)
{
    QAccessible::State changed;
    if (event->type() == QAccessible::StateChanged)
        changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    if (changed.active) {
        unsettle();
        return true;
    }
    if (!unsettled())
        return false;
    // The id is kept, not the interface, which may be gone by the time it is told; a later focus
    // replaces it.
    if (event->type() == QAccessible::Focus)
        m_focus = QAccessible::uniqueId(event->accessibleInterface());
    return event->type() == QAccessible::Focus || changed.focused;
}

void Settler::unsettle()
{
    if (!unsettled()) {
        m_unsettledFor.start();
        m_focus = 0;
    }
    m_timer.start();
}

bool Settler::settling() const
{
    // With a button held and no further change, the timer fires every 150 ms: at 1950 ms it is
    // started again, at 2100 ms the wait ends.
    if (m_unsettledFor.elapsed() >= holdTime.count())
        return false;
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return true;
    return m_awaited && m_awaited->isVisible() && !m_awaited->isActiveWindow();
}

void Settler::settle()
{
    if (settling()) {
        m_timer.start();
        return;
    }
    m_awaited = nullptr;
    const bool activated = tellActiveWindow();
    tellFocus();
    // The queue is emptied before the teller runs, so news added meanwhile cannot disturb the
    // loop.
    for (const auto &[window, text] : std::exchange(m_news, {})) {
        // A window read as it comes up is read with its description.
        const bool readWithWindow =
            activated && window == m_told && window->accessibleDescription() == text;
        if (window && !readWithWindow)
            m_tell(window, text);
    }
}

// Whether another window than the one told before is told to be active. A window that went and
// came back in the meantime, as the answer window does on a click on the ball, is still the one
// told.
bool Settler::tellActiveWindow()
{
    QWidget *const told = std::exchange(m_told, QApplication::activeWindow());
    if (m_told == told)
        return false;
    // Qt's bridge says whether each is active now.
    for (QWidget *window : {told, m_told.data()}) {
        if (!window)
            continue;
        QAccessible::State changed;
        changed.active = true;
        QAccessibleStateChangeEvent event(window, changed);
        pass(&event);
    }
    // False when no window of the program is active now, so that the news is read by itself.
    return m_told;
}

void Settler::tellFocus()
{
    QAccessibleInterface *focus = m_focus ? QAccessible::accessibleInterface(m_focus) : nullptr;
    // The focus may have moved on without being noted here.
    if (focus && focus->isValid() && focus->state().focused) {
        QAccessibleEvent focused(focus, QAccessible::Focus);
        pass(&focused);
    }
}

} // namespace accessible
