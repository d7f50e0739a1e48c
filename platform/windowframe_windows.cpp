#include "windowframe.h"

#include <QWindow>

// Windows draws the frame itself, from the window's style: Qt knows it as soon as the native
// window is made, and a window opens and stays where it asks.
namespace platform {

namespace {

std::optional<QMargins> frameFromStyle(QWindow *window)
{
    if (!window || !window->handle())
        return std::nullopt;
    return window->frameMargins();
}

} // namespace

ExpectedFrame frameExtentsBeforeMapping(QWindow *window, std::chrono::milliseconds)
{
    return {frameFromStyle(window), true, true};
}

std::optional<QMargins> declaredFrameExtents(QWindow *window)
{
    return frameFromStyle(window);
}

std::optional<QPoint> clientPlace(QWindow *)
{
    return std::nullopt;
}

std::optional<bool> managerOffersMinimise(QWindow *)
{
    return false;
}

void watchAllowedActions(QWindow *, std::function<void()>) {}

void watchFrameExtents(QWindow *, std::function<void()>) {}

bool ownedWindowsOpenWhereAsked()
{
    return true;
}

} // namespace platform
