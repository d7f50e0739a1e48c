#pragma once

#include <QObject>

class QWidget;

// Turns a left-button press and release on one widget into a click, and keeps its mouse
// events from travelling on to the widget's parent. Other buttons and a release elsewhere
// make no click; each click of a double click is one.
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
