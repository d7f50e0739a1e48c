#include "windowframe.h"

#include <QWindow>

#include <windows.h>

// Windows draws the frame itself, from the window's style: Qt knows it as soon as the native
// window is made, and a window opens and stays where it asks.
namespace platform {

namespace {

bool underWine()
{
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

// The frame the window's style gives it, as the system draws it. Qt takes off it the borders
// that Windows 10 and later leave invisible round a window; Wine, which reports itself as
// Windows 10, draws none, and there the frame is the whole of it.
std::optional<QMargins> frameFromStyle(QWindow *window)
{
    if (!window || !window->handle())
        return std::nullopt;
    if (!underWine())
        return window->frameMargins();
    const auto hwnd = reinterpret_cast<HWND>(window->winId());
    RECT frame = {0, 0, 0, 0};
    if (!AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                            DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE))))
        return window->frameMargins();
    const qreal scale = window->devicePixelRatio();
    const auto pixels = [scale](LONG value) { return qRound(value / scale); };
    return QMargins(pixels(-frame.left), pixels(-frame.top), pixels(frame.right),
                    pixels(frame.bottom));
}

} // namespace

std::optional<QPoint> clientPlaceFor(QWindow *window, const QPoint &corner)
{
    // Qt places the frame it believes in, which under Wine is smaller than the one the window
    // gets.
    if (!underWine())
        return std::nullopt;
    const auto frame = frameFromStyle(window);
    if (!frame)
        return std::nullopt;
    return corner + QPoint(frame->left(), frame->top());
}

ExpectedFrame frameExtentsBeforeMapping(QWindow *window, std::chrono::milliseconds)
{
    return {frameFromStyle(window), true, true};
}

bool frameAskedOfManager()
{
    return false;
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

Qt::WindowType unownedWindowType()
{
    // Qt makes the first window of type Qt::Window on the screen Direct3D names for OpenGL,
    // for some two-card machines: asking it brings up Direct3D, which loads the display
    // driver's own part on Windows and takes Wine half a second and 80 MB, for a program that
    // draws no OpenGL. A dialog with OuterFrame's flags is the same native window: style,
    // frame, caption boxes, task-bar entry and no owner.
    return Qt::Dialog;
}

} // namespace platform
