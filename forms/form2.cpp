#include "form2.h"

#include <QCloseEvent>
#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include "forms/backdrop.h"
#include "forms/clickfilter.h"
#include "forms/label.h"
#include "forms/look.h"
#include "forms/outerframe.h"
#include "forms/twips.h"

Form2::Form2(QWidget *parent)
    : QMainWindow(parent), ball(new QWidget(this)),
      Label1(new Label(QStringLiteral("Speak. Zarvolt will hear you."), ball)),
      About(menuBar()->addMenu(QStringLiteral("Options"))),
      Help(About->addAction(QStringLiteral("Help"))),
      Sound(About->addAction(QStringLiteral("Sound")))
{
    setWindowTitle(QStringLiteral("Zarvolt"));
    setWindowIcon(look::icon(QStringLiteral("smiley")));
    setAttribute(Qt::WA_DeleteOnClose);
    // A global menu bar would take the menu out of the window and change its client area.
    menuBar()->setNativeMenuBar(false);
    Sound->setCheckable(true);
    Sound->setChecked(true);
    setCentralWidget(ball);
    connect(new ClickFilter(ball), &ClickFilter::clicked, this, &Form2::clicked);

    // Only the client area is black; the menu bar keeps the user's colours.
    look::paint(ball, look::black);
    new Backdrop(ball, QStringLiteral(":/ball.bmp"));
    ball->setCursor(QCursor(look::pixmap(QStringLiteral(":/tongue-32.png"))));

    Label1->setGeometry(twips::rect(120, 4440, 4095, 375));
    look::paint(Label1, look::green);
    Label1->setFont(look::roman(12));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    new OuterFrame(this, twips::rect(2580, 1440, 4350, 4890), {Label1});
}

void Form2::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
