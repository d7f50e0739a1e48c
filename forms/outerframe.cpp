#include "outerframe.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>
#include <QWindow>

namespace {

// The frame of the window mapped last. Windows of one program get the same decoration, so a
// new window that starts from this guess is mostly right before the window manager says so.
QMargins lastFrame;

} // namespace

OuterFrame::OuterFrame(QWidget *window, const QRect &outer, const QList<QWidget *> &held)
    : QObject(window), m_window(window), m_outer(outer)
{
    for (QWidget *control : held)
        m_held.append(control);
    window->installEventFilter(this);
    fit(lastFrame);
}

bool OuterFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show && m_window->windowHandle())
            m_window->windowHandle()->installEventFilter(this);
        else if (event->type() == QEvent::Move)
            refit();
    } else if (event->type() == QEvent::Expose) {
        refit();
    }
    return false;
}

void OuterFrame::refit()
{
    // Before the window is exposed the window manager may not have framed it yet. A
    // maximised or full-screen window has another frame, and its size is the manager's.
    const QWindow *handle = m_window->windowHandle();
    constexpr auto managed = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!handle || !handle->isExposed() || (m_window->windowState() & managed))
        return;
    const QMargins frame = handle->frameMargins();
    if (frame != m_frame)
        fit(frame);
}

void OuterFrame::fit(const QMargins &frame)
{
    m_frame = frame;
    lastFrame = frame;
    m_window->resize(clientSize(frame));
    // Moving a top-level widget places its frame, not its client area.
    m_window->move(m_outer.topLeft());
}

QSize OuterFrame::clientSize(const QMargins &frame) const
{
    // A layout (a main window's, with its menu bar) must have placed the controls' parents.
    if (QLayout *layout = m_window->layout())
        layout->activate();
    QSize client = m_outer.size().shrunkBy(frame);
    for (const QWidget *control : m_held) {
        if (!control)
            continue;
        const QPoint bottomRight =
            control->mapTo(m_window, QPoint(control->width(), control->height()));
        client = client.expandedTo(QSize(bottomRight.x(), bottomRight.y()));
    }
    return client;
}
