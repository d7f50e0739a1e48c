#pragma once

#include <QMargins>

#include <chrono>
#include <optional>

class QWindow;

// The frame the window manager will put round a window that is created but not yet mapped,
// asked of the manager itself. Nothing when the platform is not X11, when no manager that
// answers such a request runs, or when it does not answer within the wait.
std::optional<QMargins> frameExtentsBeforeMapping(QWindow *window, std::chrono::milliseconds wait);

// The frame the window manager says it has put round a mapped window. Under X11 only what
// the manager declares counts: Qt otherwise measures the manager's own parent window, which
// some (weston's Xwayland) make larger than the frame by an invisible shadow. Elsewhere it
// is what Qt has.
std::optional<QMargins> declaredFrameExtents(QWindow *window);

// Asks the window manager to draw no minimise or maximise box on a native window that is new
// and not yet mapped (once is enough for each); Qt's hints do that for most managers. Openbox
// ignores them and draws a (disabled) maximise box wherever it draws a minimise box, which
// leaves a narrow window's caption little room; it leaves both off a toolbar only, so under
// openbox the window is marked as one.
void askForCloseBoxOnly(QWindow *window);
