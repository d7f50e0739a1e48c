#include "ball.h"

#include <QKeyEvent>

#include "forms/accessible.h"
#include "forms/clickfilter.h"
#include "forms/keys.h"

Ball::Ball(QWidget *parent) : QWidget(parent)
{
    accessible::install();
    // The help text calls the ball "the Zarvolt".
    setAccessibleName(QStringLiteral("Zarvolt"));
    setFocusPolicy(Qt::StrongFocus);
    connect(new ClickFilter(this), &ClickFilter::clicked, this, &Ball::clicked);
}

void Ball::pressLater()
{
    QMetaObject::invokeMethod(this, &Ball::clicked, Qt::QueuedConnection);
}

void Ball::keyPressEvent(QKeyEvent *event)
{
    if (keys::isPress(*event)) {
        // A held key is one press, as a held mouse button is one click.
        if (!event->isAutoRepeat())
            emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
