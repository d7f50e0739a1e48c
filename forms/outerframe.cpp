#include "outerframe.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "forms/undeclaredframe.h"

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

} // namespace

OuterFrame::OuterFrame(QWidget *window, const QRect &outer, const QList<QWidget *> &held,
                       Boxes boxes)
    : QObject(window), m_window(window), m_outer(outer), m_boxes(boxes)
{
    // The layout is fixed: the window can be neither resized nor maximised. On Windows that
    // takes a thin border rather than a sizing one; Wine then tells the X window manager too.
    // A dialog stays a dialog: the manager keeps it above the window that owns it.
    const Qt::WindowType type =
        window->windowType() == Qt::Dialog ? Qt::Dialog : platform::unownedWindowType();
    Qt::WindowFlags flags = type | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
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
            m_shownOf = 0;
    } else if (watched == m_window->windowHandle()) {
        if (event->type() == QEvent::Expose)
            exposed();
        else if (event->type() == QEvent::Move && m_fitPending && qtKnowsPlace())
            fitPending();
    } else if (event->type() == QEvent::Resize) {
        fitControls();
    }
    return false;
}

void OuterFrame::bringToFront()
{
    if (m_undeclared)
        m_undeclared->bringToFront();
    else
        m_window->show();
}

void OuterFrame::activate()
{
    m_activatePending = !m_framed;
    if (!m_activatePending)
        m_window->activateWindow();
}

OuterFrame *OuterFrame::of(const QWidget *window)
{
    return window->findChild<OuterFrame *>(QString(), Qt::FindDirectChildrenOnly);
}

void OuterFrame::fitControls()
{
    if (clientSize(m_frame) != m_window->size())
        fit(m_frame);
}

void OuterFrame::askFrame()
{
    if (m_framed || !platform::frameAskedOfManager())
        return;
    m_window->winId();
    QWindow *handle = m_window->windowHandle();
    m_asked = platform::frameExtentsBeforeMapping(handle, 0ms);
    m_askedOf = handle->winId();
}

void OuterFrame::shown()
{
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    handle->installEventFilter(this);
    // A filter installed while Qt hands out the show, as the undeclared frame's, has Qt hand
    // the same show to this one again.
    const quintptr id = handle->winId();
    if (m_framed || std::exchange(m_shownOf, id) == id)
        return;
    const platform::ExpectedFrame frame = expectedFrame(handle);
    if (frame.margins)
        fit(*frame.margins);
    if (!frame.managerDeclares) {
        if (!m_undeclared)
            m_undeclared = new UndeclaredFrame(m_window, m_outer.topLeft());
        return;
    }
    // Qt takes the place given before the window was made for its client area's once it has
    // read a frame off the new window, none so far: the frame is placed there, as asked.
    if (frame.managerAnswers)
        placeFrame();
    // A busy manager may declare the frame, and name what it offers, only a while after it
    // has mapped the window.
    platform::watchFrameExtents(handle, [this] { frameDeclared(); });
    if (m_boxes == Boxes::CloseOnly)
        platform::watchAllowedActions(handle, [this] { widenForCaption(); });
}

platform::ExpectedFrame OuterFrame::expectedFrame(QWindow *handle) const
{
    if (m_asked && m_askedOf == handle->winId()) {
        platform::ExpectedFrame frame = *m_asked;
        if (!frame.managerAnswers)
            return frame;
        // Asked a while ago, the manager has mostly answered by now.
        if ((frame.margins = platform::declaredFrameExtents(handle)))
            return frame;
    }
    // A window is shown before it is mapped. Long enough for a manager that answers at once,
    // short enough not to be noticed where none does.
    return platform::frameExtentsBeforeMapping(handle, 50ms);
}

void OuterFrame::exposed()
{
    QWindow *handle = m_window->windowHandle();
    if (m_framed || !handle || !handle->isExposed())
        return;
    m_framed = true;
    if (m_undeclared)
        m_undeclared->framed();
    frameDeclared();
    // After the drawing that follows this exposure.
    if (std::exchange(m_activatePending, false))
        QMetaObject::invokeMethod(m_window, &QWidget::activateWindow, Qt::QueuedConnection);
}

void OuterFrame::frameDeclared()
{
    // Where the frame the manager has drawn is not the one the window was sized for, the
    // client area is sized again.
    QWindow *handle = m_window->windowHandle();
    if (!m_framed || m_undeclared || !handle || !m_window->isVisible() ||
        (m_window->windowState() & managedStates))
        return;
    const auto frame = platform::declaredFrameExtents(handle);
    if (frame && clientSize(*frame) != m_window->size())
        fit(*frame);
    widenForCaption();
}

void OuterFrame::widenForCaption()
{
    // Openbox and KWin draw a minimise box (openbox a disabled maximise box too) on a window
    // that asked for a close box only, and cut its caption short to make room: the window is
    // made wider by what the minimise box takes, about as wide as the title bar is high. The
    // caption fits beside the boxes the window asked for.
    QWindow *handle = m_window->windowHandle();
    if (m_boxes != Boxes::CloseOnly || !m_framed || m_widened || !handle)
        return;
    const auto frame = platform::declaredFrameExtents(handle);
    if (!frame || !platform::managerOffersMinimise(handle).value_or(false))
        return;
    m_widened = true;
    m_outer.setWidth(m_outer.width() + frame->top());
    fit(*frame);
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
    placeFrame();
}

void OuterFrame::placeFrame()
{
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        m_window->move(m_outer.topLeft());
    else if (const auto client = platform::clientPlaceFor(handle, m_outer.topLeft()))
        m_window->setGeometry(QRect(*client, m_window->size()));
    else
        handle->setFramePosition(m_outer.topLeft());
}

bool OuterFrame::qtKnowsPlace() const
{
    QWindow *handle = m_window->windowHandle();
    if (!m_framed || m_undeclared || !handle || !handle->isExposed())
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
