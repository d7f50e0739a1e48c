#include "outerframe.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>
#include <QWindow>

#include "forms/frameextents.h"

using namespace std::chrono_literals;

namespace {

constexpr auto managedStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The least room below a control, as the design leaves beside the prompt line.
constexpr int marginBelow = 8;

// The frame of the window mapped last. Windows of one program get the same decoration, so a
// new window that starts from this guess is mostly right before the window manager says so.
QMargins lastFrame;

} // namespace

OuterFrame::OuterFrame(QWidget *window, const QRect &outer, const QList<QWidget *> &held,
                       Boxes boxes)
    : QObject(window), m_window(window), m_outer(outer), m_boxes(boxes)
{
    // The layout is fixed: the window can be neither resized nor maximised. On Windows that
    // takes a thin border rather than a sizing one; Wine then tells the X window manager too.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (boxes == Boxes::MinimiseAndClose)
        flags |= Qt::WindowMinimizeButtonHint;
    window->setWindowFlags(flags);
    for (QWidget *control : held) {
        m_held.append(control);
        // A label that grows for its text may need a larger window.
        control->installEventFilter(this);
    }
    window->installEventFilter(this);
    fit(lastFrame, Guessed);
}

bool OuterFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show && m_window->windowHandle()) {
            m_window->windowHandle()->installEventFilter(this);
            // A native window that lasts from one showing to the next keeps its type.
            if (m_boxes == Boxes::CloseOnly &&
                m_window->windowHandle()->winId() != m_askedForCloseBoxOnly) {
                askForCloseBoxOnly(m_window->windowHandle());
                m_askedForCloseBoxOnly = m_window->windowHandle()->winId();
            }
            if (!m_framed)
                fitBeforeMapping();
        } else if (event->type() == QEvent::Hide && m_framed && m_kind == Guessed &&
                   m_window->windowHandle()) {
            // A manager that declares no frame (weston's Xwayland) maps a window again where
            // it last had the window's frame, shadow included, and then draws the frame
            // there: each showing would be a shadow further up and left. A new native window
            // is placed where it asks, as the first one was.
            m_window->windowHandle()->destroy();
        } else if (event->type() == QEvent::Move) {
            refit();
        }
    } else if (watched == m_window->windowHandle()) {
        if (event->type() == QEvent::Expose)
            refit();
    } else if (event->type() == QEvent::Resize && clientSize(m_frame) != m_window->size()) {
        fit(m_frame, m_kind);
    }
    return false;
}

void OuterFrame::fitBeforeMapping()
{
    // A window is shown before it is mapped. Long enough for a manager that answers at once,
    // short enough not to be noticed where none does.
    if (m_window->windowState() & managedStates)
        return;
    if (const auto frame = frameExtentsBeforeMapping(m_window->windowHandle(), 50ms))
        fit(*frame, Known);
}

void OuterFrame::refit()
{
    // Before the window is exposed the window manager may not have framed it yet. A
    // maximised or full-screen window has another frame, and its size is the manager's.
    QWindow *handle = m_window->windowHandle();
    if (!handle || !handle->isExposed() || (m_window->windowState() & managedStates))
        return;
    m_framed = true;
    // A manager that declares no frame places the frame it draws where the window asked.
    const auto frame = declaredFrameExtents(handle);
    if (frame && (*frame != m_frame || m_kind != Known))
        fit(*frame, Known);
}

void OuterFrame::fit(const QMargins &frame, Frame kind)
{
    m_frame = frame;
    m_kind = kind;
    lastFrame = frame;
    const QSize client = clientSize(frame);
    m_window->setFixedSize(client);
    if (kind == Known) {
        // The client area is placed inside the frame. Left to the window manager, the place
        // of a frame that Qt learns only while mapping the window comes out a frame off.
        m_window->setGeometry(QRect(m_outer.topLeft() + QPoint(frame.left(), frame.top()), client));
    } else {
        // Moving a top-level widget places its frame, not its client area.
        m_window->move(m_outer.topLeft());
    }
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
        client.setHeight(qMax(client.height(), bottomRight.y() + marginBelow));
        client.setWidth(qMax(client.width(), bottomRight.x()));
    }
    return client;
}
