#include "outerframe.h"

#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/windowframe.h"

#include <utility>

using namespace std::chrono_literals;

namespace {

constexpr auto managedStates = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The least room below a control, as the design leaves beside the prompt line.
constexpr int marginBelow = 8;

// How long a resize waits for Qt to hear where the manager framed the window.
constexpr auto placeWait = 1s;

// The frame of the window framed last. Windows of one program get the same decoration, so a
// new window that starts from this guess is mostly right before the window manager says so.
QMargins lastFrame;

// Where a manager declares no frame: how far from where a window asks its frame to be it puts
// the window's client area. The same for every window of the program.
std::optional<QPoint> frameOffset;

} // namespace

OuterFrame::OuterFrame(QWidget *window, const QRect &outer, const QList<QWidget *> &held,
                       Boxes boxes)
    : QObject(window), m_window(window), m_outer(outer), m_boxes(boxes)
{
    // The layout is fixed: the window can be neither resized nor maximised. On Windows that
    // takes a thin border rather than a sizing one; Wine then tells the X window manager too.
    // A dialog stays a dialog: the manager keeps it above the window that owns it.
    Qt::WindowFlags flags = window->windowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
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
    // Moved before it is first shown, a top-level widget places its frame, not its client
    // area: the window manager puts its decoration there, whatever its size.
    fit(lastFrame);
}

bool OuterFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show)
            shown();
        else if (event->type() == QEvent::Hide)
            hidden();
        else if (event->type() == QEvent::WindowActivate)
            learnFrameOffset();
    } else if (m_popups.contains(watched)) {
        if (event->type() == QEvent::Show)
            popupShown(static_cast<QWidget *>(watched));
    } else if (watched == m_window->windowHandle()) {
        if (event->type() == QEvent::Expose)
            exposed();
        else if (event->type() == QEvent::Move && m_fitPending && qtKnowsPlace())
            fitPending();
    } else if (event->type() == QEvent::Resize && clientSize(m_frame) != m_window->size()) {
        fit(m_frame);
    }
    return false;
}

void OuterFrame::bringToFront()
{
    // weston's Xwayland, which declares no frame, raises a window only as it maps it: one
    // already shown is mapped again, where it was.
    if (m_framed && !m_declared && m_window->isVisible())
        m_window->hide();
    m_window->show();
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
    const platform::ExpectedFrame frame = platform::frameExtentsBeforeMapping(handle, 50ms);
    if (frame.margins)
        fit(*frame.margins);
    m_declared = frame.managerDeclares;
    if (!m_declared)
        return;
    // Qt takes the place given before the window was made for its client area's once it has
    // read a frame off the new window, none so far: the frame is placed there, as asked.
    if (frame.managerAnswers)
        handle->setFramePosition(m_outer.topLeft());
    // A busy manager may declare the frame, and name what it offers, only a while after it
    // has mapped the window.
    platform::watchFrameExtents(handle, [this] { frameDeclared(); });
    if (m_boxes == Boxes::CloseOnly)
        platform::watchAllowedActions(handle, [this] { widenForCaption(); });
}

void OuterFrame::exposed()
{
    QWindow *handle = m_window->windowHandle();
    if (m_framed || !handle || !handle->isExposed())
        return;
    m_framed = true;
    if (!m_declared) {
        // weston places a window a moment after it has mapped it.
        learnFrameOffset();
        for (const auto wait : {100ms, 400ms, 1500ms})
            QTimer::singleShot(wait, this, &OuterFrame::learnFrameOffset);
    }
    frameDeclared();
}

void OuterFrame::frameDeclared()
{
    // Where the frame the manager has drawn is not the one the window was sized for, the
    // client area is sized again.
    QWindow *handle = m_window->windowHandle();
    if (!m_framed || !m_declared || !handle || !m_window->isVisible() ||
        (m_window->windowState() & managedStates))
        return;
    const auto frame = platform::declaredFrameExtents(handle);
    if (frame && clientSize(*frame) != m_window->size())
        fit(*frame);
    widenForCaption();
}

void OuterFrame::widenForCaption()
{
    // Openbox and KWin draw a minimise box (openbox a maximise box too) on a window that asked
    // for a close box only, and cut its caption short to make room: the window is made as
    // much wider, about as wide as its title bar is high for each.
    QWindow *handle = m_window->windowHandle();
    if (m_boxes != Boxes::CloseOnly || !m_framed || m_widened || !handle)
        return;
    const auto frame = platform::declaredFrameExtents(handle);
    if (!frame || !platform::managerOffersMinimise(handle).value_or(false))
        return;
    m_widened = true;
    m_outer.setWidth(m_outer.width() + 2 * frame->top());
    fit(*frame);
}

void OuterFrame::hidden()
{
    // weston's Xwayland declares no frame, and maps a window again at the place of the window
    // that held it, shadow included: further up and left at each showing. A new native window
    // is framed where it asks, as the first one was: where the user last left the old one.
    QWindow *handle = m_window->windowHandle();
    if (!m_framed || m_declared || !handle)
        return;
    m_hiddenOnce = true;
    const auto place = platform::clientPlace(handle);
    handle->destroy();
    // In client coordinates: Qt would add to a move the frame it measures, which is not
    // weston's.
    if (place && frameOffset)
        m_window->setGeometry(QRect(*place - *frameOffset, m_window->size()));
}

void OuterFrame::learnFrameOffset()
{
    // How far the client area lies from where the window asked its frame to be, once the
    // manager has placed it: no farther than a border and a title bar.
    QWindow *handle = m_window->windowHandle();
    if (frameOffset || m_declared || !m_framed || m_hiddenOnce || !handle)
        return;
    const auto place = platform::clientPlace(handle);
    if (!place)
        return;
    const QPoint offset = *place - m_outer.topLeft();
    if (offset.x() >= 0 && offset.y() >= 0 && offset.x() <= 64 && offset.y() <= 64)
        frameOffset = offset;
}

void OuterFrame::popupShown(QWidget *popup)
{
    // A manager that declares no frame does not tell the window where it framed it either
    // (weston's Xwayland): Qt takes the window to be where it asked its frame to be, and
    // would open its menus that much too high and left.
    QWindow *handle = m_window->windowHandle();
    if (m_declared || !handle)
        return;
    if (const auto real = platform::clientPlace(handle))
        popup->move(popup->pos() + *real - handle->geometry().topLeft());
}

void OuterFrame::fit(const QMargins &frame)
{
    m_frame = frame;
    lastFrame = frame;
    m_fitPending = true;
    if (!qtKnowsPlace()) {
        // Qt resizes a window at the place it last heard of; a busy manager may not yet have
        // said where it framed the window, and the resize would move it there.
        QTimer::singleShot(placeWait, this, &OuterFrame::fitPending);
        return;
    }
    fitPending();
}

void OuterFrame::fitPending()
{
    if (!std::exchange(m_fitPending, false))
        return;
    // A resize keeps the window's top-left corner where the user or the manager put it.
    m_window->setFixedSize(clientSize(m_frame));
    // Until the window is first drawn, that corner is its frame's, which Qt forgets on a
    // resize of a window whose native window is made already.
    if (m_framed)
        return;
    if (QWindow *handle = m_window->windowHandle())
        handle->setFramePosition(m_outer.topLeft());
    else
        m_window->move(m_outer.topLeft());
}

bool OuterFrame::qtKnowsPlace() const
{
    QWindow *handle = m_window->windowHandle();
    if (!m_framed || !m_declared || !handle || !handle->isExposed())
        return true;
    const auto real = platform::clientPlace(handle);
    // Rounded to whole pixels at a fractional scale, the two may differ by one.
    return !real || (*real - handle->position()).manhattanLength() <= 2;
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
