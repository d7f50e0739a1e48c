#include "form2.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "forms/clickfilter.h"
#include "forms/label.h"

Form2::Form2(QWidget *parent)
    : QMainWindow(parent), ball(new QWidget(this)),
      Label1(new Label(QStringLiteral("Speak. Zarvolt will hear you."), ball)),
      About(menuBar()->addMenu(QStringLiteral("Options"))),
      Help(About->addAction(QStringLiteral("Help"))),
      Sound(About->addAction(QStringLiteral("Sound")))
{
    setWindowTitle(QStringLiteral("Zarvolt"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A global menu bar would take the menu out of the window and change its client area.
    menuBar()->setNativeMenuBar(false);
    Sound->setCheckable(true);
    Sound->setChecked(true);
    setCentralWidget(ball);
    connect(new ClickFilter(ball), &ClickFilter::clicked, this, &Form2::clicked);

    setGeometry(172, 96, 290, 326);
    Label1->setGeometry(8, 296, 273, 25);
    Label1->setAlignment(Qt::AlignCenter);
}
