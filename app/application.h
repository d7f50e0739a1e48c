#pragma once

#include <QApplication>

// The program's application object. Qt's bridge to the screen readers of Linux desktops tells
// them of a window's activation the moment the window system reports it, which a click on the
// ball makes noisy; the windows tell them once it has settled (forms/settler.h). The bridge
// listens only for activations that come from the window system, so they reach the windows as
// if the program sent them.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override;
};
