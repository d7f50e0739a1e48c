#pragma once

#include <QApplication>

// The program's application object. Qt's bridge to the screen readers of Linux desktops tells
// them of each window's activation as the window system reports it; the windows tell them of
// it themselves, once it has settled (forms/accessible.h). The bridge hears only of the
// window system's reports, and so the activations reach the windows as the program's own.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override;
};
