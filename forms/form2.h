#pragma once

#include <QMainWindow>

#include "forms/ball.h"

class Label;
class QCloseEvent;
class QAction;
class QMenu;

// The ball window, the main one. A click on the ball (the window's background) asks it.
class Form2 : public QMainWindow
{
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);

    Ball *const ball;    // the client area, which shows the ball picture
    Label *const Label1; // the prompt line
    QMenu *const About;  // the top-level menu, which reads "Options"
    QAction *const Help;
    QAction *const Sound;

signals:
    // The window has closed; Qt deletes it later.
    void closed();
    void clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openMenu();
    void menuClosed();

    bool m_menuClosing = false;
};
