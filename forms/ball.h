#pragma once

#include <QWidget>

class QKeyEvent;

// The ball, the ball window's client area: a click on it, Enter or Space while it has the
// focus, or an assistive tool's press all ask it.
class Ball : public QWidget
{
    Q_OBJECT
public:
    explicit Ball(QWidget *parent);

    // The press of an assistive tool, which arrives while it waits for an answer.
    void pressLater();

signals:
    void clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
