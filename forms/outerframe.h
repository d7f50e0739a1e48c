#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QtGui/qwindowdefs.h>

class QWidget;

// Keeps a top-level window's outer frame, the window manager's decoration included, at a
// given place and size. The frame is asked of the window manager before the window is first
// mapped, so that its first drawing is at its final size; where the manager does not say,
// or its frame changes later, the client area is sized again once the window is mapped.
// Where the outer size would leave a held control partly outside the client area, or on its
// bottom edge, the client area grows to hold it, again whenever the control grows. The window is
// shown at each showing at the same place, and can be neither resized nor maximised.
class OuterFrame : public QObject
{
    Q_OBJECT
public:
    // A window too narrow for its caption beside a minimise box gets a close box only.
    enum class Boxes { MinimiseAndClose, CloseOnly };

    OuterFrame(QWidget *window, const QRect &outer, const QList<QWidget *> &held,
               Boxes boxes = Boxes::MinimiseAndClose);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitBeforeMapping();
    void refit();
    enum Frame { Guessed, Known };
    void fit(const QMargins &frame, Frame kind);
    QSize clientSize(const QMargins &frame) const;

    QWidget *m_window = nullptr;
    QRect m_outer;
    Boxes m_boxes;
    WId m_askedForCloseBoxOnly = 0; // the native window the manager was asked about
    QList<QPointer<QWidget>> m_held;
    QMargins m_frame;
    Frame m_kind = Guessed;
    bool m_framed = false; // the frame has been read off the mapped window
};
