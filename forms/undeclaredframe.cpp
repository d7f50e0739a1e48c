#include "undeclaredframe.h"

#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/windowframe.h"

#include <optional>

using namespace std::chrono_literals;

namespace {

// How far from where a window asks its frame to be the manager puts the window's client area.
// The same for every window of the program.
std::optional<QPoint> frameOffset;

} // namespace

UndeclaredFrame::UndeclaredFrame(QWidget *window, const QPoint &asked)
    : QObject(window), m_window(window), m_asked(asked)
{
    window->installEventFilter(this);
    for (QMenu *popup : window->findChildren<QMenu *>())
        popup->installEventFilter(this);
}

bool UndeclaredFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Hide)
            hidden();
        else if (event->type() == QEvent::WindowActivate)
            learnFrameOffset();
    } else if (event->type() == QEvent::Show && qobject_cast<QMenu *>(watched)) {
        popupShown(static_cast<QWidget *>(watched));
    }
    return false;
}

void UndeclaredFrame::framed()
{
    m_drawn = true;
    // Not before the drawing this exposure asks for: its round trips would hold it up.
    for (const auto wait : {0ms, 100ms, 400ms, 1500ms})
        QTimer::singleShot(wait, this, &UndeclaredFrame::learnFrameOffset);
}

void UndeclaredFrame::bringToFront()
{
    if (m_drawn && m_window->isVisible())
        m_window->hide();
    m_window->show();
}

void UndeclaredFrame::hidden()
{
    // A new native window is framed where it asks, as the first one was: where the user last
    // left the old one.
    QWindow *handle = m_window->windowHandle();
    if (!m_drawn || !handle)
        return;
    m_hiddenOnce = true;
    const auto place = platform::clientPlace(handle);
    handle->destroy();
    // In client coordinates: Qt would add to a move the frame it measures, which is not
    // weston's.
    if (place && frameOffset)
        m_window->setGeometry(QRect(*place - *frameOffset, m_window->size()));
}

void UndeclaredFrame::learnFrameOffset()
{
    // How far the client area lies from where the window asked its frame to be, once the
    // manager has placed it: no farther than a border and a title bar.
    QWindow *handle = m_window->windowHandle();
    if (frameOffset || m_hiddenOnce || !handle)
        return;
    const auto place = platform::clientPlace(handle);
    if (!place)
        return;
    const QPoint offset = *place - m_asked;
    if (offset.x() >= 0 && offset.y() >= 0 && offset.x() <= 64 && offset.y() <= 64)
        frameOffset = offset;
}

void UndeclaredFrame::popupShown(QWidget *popup)
{
    // Qt takes the window to be where it asked its frame to be, and would open its menus that
    // much too high and left.
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    if (const auto real = platform::clientPlace(handle))
        popup->move(popup->pos() + *real - handle->geometry().topLeft());
}
