#include "clickfilter.h"

#include <QMouseEvent>
#include <QWidget>

ClickFilter::ClickFilter(QWidget *watched) : QObject(watched), m_watched(watched)
{
    watched->installEventFilter(this);
}

bool ClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_watched)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a double click comes as this alone: each click of it counts, so
    // that the ball can be asked again at once.
    case QEvent::MouseButtonDblClick:
        m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        return true;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A click counts only where the button comes up over the widget it went down on, not
        // over one of its controls, which take their own clicks.
        const QPoint at = mouse->position().toPoint();
        const bool click = m_pressed && mouse->button() == Qt::LeftButton &&
                           m_watched->rect().contains(at) && !m_watched->childAt(at);
        m_pressed = false;
        if (click)
            emit clicked();
        return true;
    }
    default:
        return false;
    }
}
