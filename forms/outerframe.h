#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

#include "platform/windowframe.h"

class QWidget;
class QWindow;
class UndeclaredFrame;

// Opens a top-level window with its outer frame, the window manager's decoration included, at
// a given place and size, and from then on leaves its place to the user and the manager. The
// frame is asked of the manager before the window is first mapped, so that its first drawing
// is at its final size. Where the outer size would leave a held control partly outside the
// client area, or on its bottom edge, the client area grows to hold it, keeping its top-left
// corner. A window that is shown again comes back where it was hidden. The window can be neither
// resized nor maximised.
class OuterFrame : public QObject
{
    Q_OBJECT
public:
    // A window too narrow for its caption beside a minimise box gets a close box only.
    enum class Boxes { MinimiseAndClose, CloseOnly };

    OuterFrame(QWidget *window, const QRect &outer, const QList<QWidget *> &held,
               Boxes boxes = Boxes::MinimiseAndClose);

    // The frame of a window, or nullptr where it has none.
    static OuterFrame *of(const QWidget *window);

    // Makes the native window and asks the manager for its frame now, for a window that takes
    // a while yet to build: the answer comes meanwhile, and is not waited for as it is shown.
    void askFrame();
    // Shows the window, and has the manager put it in front of the others even where it takes
    // no such request for a window it has mapped.
    void bringToFront();
    // Asks for the window to be made the active one; a window not yet drawn is asked once it
    // has been first drawn. Without a window manager Qt activates a window, with a round trip,
    // before it draws it.
    void activate();
    // Sizes the window for its held controls at once. A control resized before the window is
    // first shown tells of it only as the window shows, and a resize then may cost the window
    // its place (weston's Xwayland, on a busy machine).
    void fitControls();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void shown();
    platform::ExpectedFrame expectedFrame(QWindow *handle) const;
    void exposed();
    void frameDeclared();
    void widenForCaption();
    void fit(const QMargins &frame);
    void fitPending();
    // Puts the frame's top-left corner at the designed place, before the window is mapped.
    void placeFrame();
    bool qtKnowsPlace() const;
    QSize clientSize(const QMargins &frame) const;

    QWidget *m_window = nullptr;
    QRect m_outer;
    Boxes m_boxes;
    QList<QPointer<QWidget>> m_held;
    QMargins m_frame;
    bool m_framed = false;     // the frame has been read off the mapped window
    bool m_widened = false;    // for a caption beside boxes it did not ask for
    bool m_fitPending = false; // a resize waits for Qt to hear of the window's place
    bool m_activatePending = false;
    std::optional<platform::ExpectedFrame> m_asked; // what askFrame learned, of m_askedOf
    quintptr m_askedOf = 0;
    quintptr m_shownOf = 0; // the native window whose show was last handled
    // Where the manager declares no frame, what keeps the window's place; made once it is shown.
    UndeclaredFrame *m_undeclared = nullptr;
};
