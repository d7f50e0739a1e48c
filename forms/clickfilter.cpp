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
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressed = mouse->button() == Qt::LeftButton;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A click counts only where the button comes up over the widget it went down on.
        const bool click = m_pressed && mouse->button() == Qt::LeftButton &&
                           m_watched->rect().contains(mouse->position().toPoint());
        m_pressed = false;
        if (click)
            emit clicked();
        return true;
    }
    default:
        return false;
    }
}
