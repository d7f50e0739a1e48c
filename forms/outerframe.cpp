#include "outerframe.h"

#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QWidget>
#include <QWindow>

#include "forms/frameextents.h"

using namespace std::chrono_literals;

namespace {

constexpr auto managedStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The least room below a control, as the design leaves beside the prompt line.
constexpr int marginBelow = 8;

// The frame of the window framed last. Windows of one program get the same decoration, so a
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
    for (QMenu *popup : window->findChildren<QMenu *>()) {
        m_popups.append(popup);
        popup->installEventFilter(this);
    }
    window->installEventFilter(this);
    fit(lastFrame);
    // Moved before it is first shown, a top-level widget places its frame, not its client
    // area: the window manager puts its decoration there, whatever its size.
    window->move(outer.topLeft());
}

bool OuterFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show)
            shown();
        else if (event->type() == QEvent::Hide)
            hidden();
    } else if (m_popups.contains(watched)) {
        if (event->type() == QEvent::Show)
            popupShown(static_cast<QWidget *>(watched));
    } else if (watched == m_window->windowHandle()) {
        if (event->type() == QEvent::Expose)
            exposed();
    } else if (event->type() == QEvent::Resize && clientSize(m_frame) != m_window->size()) {
        fit(m_frame);
    }
    return false;
}

void OuterFrame::shown()
{
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    handle->installEventFilter(this);
    if (m_framed)
        return;
    // A window is shown before it is mapped. Long enough for a manager that answers at once,
    // short enough not to be noticed where none does.
    const ExpectedFrame frame = frameExtentsBeforeMapping(handle, 50ms);
    if (frame.margins)
        fit(*frame.margins);
    // Qt takes the place given before the window was made for its client area's once it has
    // read a frame off the new window, none so far: the frame is placed there, as asked. A
    // manager that takes no such request (weston's Xwayland) frames the window where it asked.
    if (frame.managerAnswers)
        handle->setFramePosition(m_outer.topLeft());
}

void OuterFrame::exposed()
{
    // The first time the window is on the screen the manager has framed it. Where the frame
    // is not the one the window was sized for, the client area is sized again, once.
    QWindow *handle = m_window->windowHandle();
    if (m_framed || !handle || !handle->isExposed() || (m_window->windowState() & managedStates))
        return;
    m_framed = true;
    const auto frame = declaredFrameExtents(handle);
    m_declared = frame.has_value();
    if (frame && clientSize(*frame) != m_window->size())
        fit(*frame);
    if (frame && m_boxes == Boxes::CloseOnly) {
        // A manager may name what it offers only a moment after it has framed the window.
        watchAllowedActions(handle, [this] { widenForCaption(); });
        widenForCaption();
    }
}

void OuterFrame::widenForCaption()
{
    // Openbox and KWin draw a minimise box (openbox a maximise box too) on a window that asked
    // for a close box only, and cut its caption short to make room: the window is made as
    // much wider, about as wide as its title bar is high for each.
    QWindow *handle = m_window->windowHandle();
    if (m_widened || !handle || !managerOffersMinimise(handle).value_or(false))
        return;
    m_widened = true;
    m_outer.setWidth(m_outer.width() + 2 * m_frame.top());
    fit(m_frame);
}

void OuterFrame::hidden()
{
    // weston's Xwayland declares no frame, and maps a window again at the place of the window
    // that held it, shadow included: further up and left at each showing. A new native window
    // is framed where it asks, as the first one was.
    if (m_framed && !m_declared && m_window->windowHandle())
        m_window->windowHandle()->destroy();
}

void OuterFrame::popupShown(QWidget *popup)
{
    // A manager that declares no frame does not tell the window where it framed it either
    // (weston's Xwayland): Qt takes the window to be where it asked its frame to be, and
    // would open its menus that much too high and left.
    QWindow *handle = m_window->windowHandle();
    if (m_declared || !handle)
        return;
    if (const auto real = clientPlace(handle))
        popup->move(popup->pos() + *real - handle->geometry().topLeft());
}

void OuterFrame::fit(const QMargins &frame)
{
    m_frame = frame;
    lastFrame = frame;
    // A resize keeps the window's top-left corner where the user or the manager put it.
    m_window->setFixedSize(clientSize(frame));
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
