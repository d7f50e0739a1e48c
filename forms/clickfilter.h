#pragma once

#include <QObject>

class QWidget;

// Turns a left-button press and release on one widget into a click, and keeps its mouse
// events from travelling on to the widget's parent. Other buttons, a release elsewhere and
// the second press of a double click make no click.
class ClickFilter : public QObject
{
    Q_OBJECT
public:
    explicit ClickFilter(QWidget *watched);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_watched = nullptr;
    bool m_pressed = false;
};
