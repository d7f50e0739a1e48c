#include "backdrop.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "forms/look.h"

Backdrop::Backdrop(QWidget *widget, const QString &picture)
    : QObject(widget), m_widget(widget), m_picture(look::pixmap(picture))
{
    widget->installEventFilter(this);
}

bool Backdrop::eventFilter(QObject *watched, QEvent *event)
{
    // The widget has filled its background by the time its paint event arrives, and its
    // children paint after it, so the picture lands between the two.
    if (watched == m_widget && event->type() == QEvent::Paint) {
        QPainter painter(m_widget);
        // At a scale between whole ones the fine picture is drawn smaller, not in blocks.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(0, 0, m_picture);
    }
    return false;
}
