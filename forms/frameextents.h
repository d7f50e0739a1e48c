#pragma once

#include <QMargins>

#include <chrono>
#include <optional>

class QWindow;

// The frame the window manager will put round a window that is created but not yet mapped,
// asked of the manager itself. Nothing when the platform is not X11, when no manager that
// answers such a request runs, or when it does not answer within the wait.
std::optional<QMargins> frameExtentsBeforeMapping(QWindow *window,
                                                  std::chrono::milliseconds wait);
