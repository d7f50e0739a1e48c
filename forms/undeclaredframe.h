#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Keeps a window where the user put it under a window manager that declares no frame and never
// tells a window where it placed it or that the user moved it: weston's Xwayland. That manager
// maps a window it has seen before where that window last had its frame, invisible shadow
// included, and raises a window only as it maps it. So a window that is hidden gets a new
// native window, placed where the user left the old one; a window asked to come in front
// while it is shown is mapped again; and the window's menus open where it really is.
class UndeclaredFrame : public QObject
{
public:
    // The window asked its frame to be at asked.
    UndeclaredFrame(QWidget *window, const QPoint &asked);

    // The window has been drawn for the first time; the manager places it a moment later.
    void framed();
    // Shows the window, in front of the others.
    void bringToFront();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hidden();
    void learnFrameOffset();
    void popupShown(QWidget *popup);

    QWidget *const m_window;
    const QPoint m_asked;
    bool m_drawn = false;      // the window has been drawn once, and placed by the manager
    bool m_hiddenOnce = false; // and so no longer where it first asked to be
};
