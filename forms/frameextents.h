#pragma once

#include <QMargins>
#include <QPoint>

#include <chrono>
#include <functional>
#include <optional>

class QWindow;

struct ExpectedFrame
{
    std::optional<QMargins> margins; // nothing when the manager did not say within the wait
    bool managerAnswers = false;     // the manager takes such requests at all
    bool managerDeclares = false;    // the manager says on each window what frame it drew
};

// The frame the window manager will put round a window that is created but not yet mapped,
// asked of the manager itself under X11. Elsewhere it is the frame Qt has.
ExpectedFrame frameExtentsBeforeMapping(QWindow *window, std::chrono::milliseconds wait);

// The frame the window manager says it has put round a mapped window. Under X11 only what
// the manager declares counts: Qt otherwise measures the manager's own parent window, which
// some (weston's Xwayland) make larger than the frame by an invisible shadow. Elsewhere it
// is what Qt has.
std::optional<QMargins> declaredFrameExtents(QWindow *window);

// Where the client area of a mapped window is on the screen, as the X server has it.
std::optional<QPoint> clientPlace(QWindow *window);

// Whether the window manager lets the user minimise the window, and so draws a box for it;
// nothing while the manager has not yet named what it lets the user do with the window.
std::optional<bool> managerOffersMinimise(QWindow *window);

// Calls changed whenever the window manager names anew what it lets the user do with the
// window, for as long as the window lasts. Only under X11.
void watchAllowedActions(QWindow *window, std::function<void()> changed);

// Calls changed whenever the window manager declares anew the frame it has put round the
// window, for as long as the window lasts. Only under X11.
void watchFrameExtents(QWindow *window, std::function<void()> changed);
