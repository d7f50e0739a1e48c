#pragma once

#include <QMargins>
#include <QPoint>

#include <chrono>
#include <functional>
#include <optional>

class QWindow;

// What the window manager does with a top-level window's frame, the decoration it draws round
// the window: what the frame is, before and after the window is mapped, where the window is,
// and what the manager offers to do with it. On Windows the system draws the frame itself and
// Qt knows it from the window's style.
namespace platform {

struct ExpectedFrame
{
    std::optional<QMargins> margins; // nothing when the manager did not say within the wait
    bool managerAnswers = false;     // the manager takes such requests at all
    bool managerDeclares = false;    // the manager says on each window what frame it drew
};

// The frame the window manager will put round a window that is created but not yet mapped,
// asked of the manager itself under X11. Elsewhere it is the frame Qt has.
ExpectedFrame frameExtentsBeforeMapping(QWindow *window, std::chrono::milliseconds wait);

// Whether frameExtentsBeforeMapping asks the window manager, which answers a while later: then
// a window that takes long to build gains by being made, and asking, before the rest of it.
// Only under X11.
bool frameAskedOfManager();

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

// Where the client area of a window that is made but not yet mapped must go for the frame it
// gets to have its top-left corner at corner; nothing where Qt places the frame rightly itself.
std::optional<QPoint> clientPlaceFor(QWindow *window, const QPoint &corner);

// Whether a window that belongs to another (a dialog that names its owner) opens where it
// asks to. Every manager keeps such a window above its owner; weston's Xwayland also places
// it itself, wherever it likes, and keeps its owner from being activated by a click.
bool ownedWindowsOpenWhereAsked();

// The type a top-level window that belongs to no other is made as, with the frame and caption
// boxes OuterFrame gives it.
Qt::WindowType unownedWindowType();

} // namespace platform
