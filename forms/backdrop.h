#pragma once

#include <QObject>
#include <QPixmap>

class QString;
class QWidget;

// Draws a picture unscaled at a widget's top-left corner, behind the widget's children. What
// does not fit the widget is cut off, and the widget's own background shows where the
// picture ends.
class Backdrop : public QObject
{
    Q_OBJECT
public:
    explicit Backdrop(QWidget *widget, const QString &picture);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget = nullptr;
    QPixmap m_picture;
};
