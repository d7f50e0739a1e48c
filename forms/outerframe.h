#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Keeps a top-level window's outer frame, the window manager's decoration included, at a
// given place and size. A window manager tells the size of its frame only once the window
// is mapped, so the client area is sized again then. Where the outer size would leave a
// held control partly outside the client area, the client area grows just enough to hold it.
class OuterFrame : public QObject
{
    Q_OBJECT
public:
    OuterFrame(QWidget *window, const QRect &outer, const QList<QWidget *> &held);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refit();
    void fit(const QMargins &frame);
    QSize clientSize(const QMargins &frame) const;

    QWidget *m_window = nullptr;
    QRect m_outer;
    QList<QPointer<QWidget>> m_held;
    QMargins m_frame;
};
