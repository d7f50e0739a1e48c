/*
 * Window activation changes reported by the window system are delivered as fresh, non-spontaneous
 * copies; other events pass through unchanged.
 */
#include "application.h"

bool Application::notify(QObject *receiver, QEvent *event)
{
    const bool activation =
        event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
    if (activation && event->spontaneous()) {
        QEvent own(event->type());
        return QApplication::notify(receiver, &own);
    }
    return QApplication::notify(receiver, event);
}
