#include "form2.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QShortcut>
#include <QTimer>

#include "forms/backdrop.h"
#include "forms/ball.h"
#include "forms/label.h"
#include "forms/look.h"
#include "forms/outerframe.h"
#include "forms/twips.h"

Form2::Form2(QWidget *parent)
    : QMainWindow(parent), ball(new Ball(this)),
      Label1(new Label(QStringLiteral("Speak. Zarvolt will hear you."), ball)),
      About(menuBar()->addMenu(QStringLiteral("Options"))),
      Help(About->addAction(QStringLiteral("Help"))),
      Sound(About->addAction(QStringLiteral("Sound")))
{
    look::settleDesktopFonts();
    setWindowTitle(QStringLiteral("Zarvolt"));
    setWindowIcon(look::icon(QStringLiteral("smiley")));
    setAttribute(Qt::WA_DeleteOnClose);
    // A global menu bar would take the menu out of the window and change its client area.
    menuBar()->setNativeMenuBar(false);
    Sound->setCheckable(true);
    Sound->setChecked(true);
    setCentralWidget(ball);
    connect(ball, &Ball::clicked, this, &Form2::clicked);
    // A screen reader reads the prompt with the ball, which has the focus; the prompt never does.
    ball->setAccessibleDescription(Label1->text());

    // F10 and a lone Alt open the menu, as elsewhere on the desktop, and so does Alt+O without
    // a mnemonic that would underline the caption. Qt's own lone Alt would only select the
    // menu, which the style does not draw until the menu is open.
    connect(new QShortcut(Qt::Key_F10, this), &QShortcut::activated, this, &Form2::openMenu);
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_O), this), &QShortcut::activated, this,
            &Form2::openMenu);
    menuBar()->installEventFilter(this);
    connect(About, &QMenu::aboutToHide, this, &Form2::menuClosed);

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

bool Form2::eventFilter(QObject *watched, QEvent *event)
{
    // The menu bar takes the focus this way on a lone Alt, and when the menu closes on Escape.
    if (watched == menuBar() && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::MenuBarFocusReason && !m_menuClosing)
        QTimer::singleShot(0, this, &Form2::openMenu);
    return QMainWindow::eventFilter(watched, event);
}

void Form2::openMenu()
{
    menuBar()->setActiveAction(About->menuAction());
}

// A menu bar left selected with its only menu closed would hold the keys without a sign.
void Form2::menuClosed()
{
    m_menuClosing = true;
    QTimer::singleShot(0, this, [this] {
        m_menuClosing = false;
        if (menuBar()->hasFocus())
            ball->setFocus(Qt::PopupFocusReason);
    });
}
