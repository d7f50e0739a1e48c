#include "form1.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>

#include "forms/accessible.h"
#include "forms/clickfilter.h"
#include "forms/keys.h"
#include "forms/label.h"
#include "forms/look.h"
#include "forms/outerframe.h"
#include "forms/twips.h"
#include "settings.h"

Form1::Form1(QWidget *parent)
    : QWidget(parent), Label1(new Label(QStringLiteral("Zarvolt"), this)),
      Label3(new Label(QStringLiteral("Version 2"), this)),
      Label2(new Label(QString::fromUtf8(settings::makersNotice), this))
{
    accessible::install();
    setWindowTitle(QStringLiteral("Zarvolt"));
    setWindowIcon(look::icon(QStringLiteral("smiley")));
    setAttribute(Qt::WA_DeleteOnClose);
    connect(new ClickFilter(this), &ClickFilter::clicked, this, &Form1::clicked);
    look::paint(this, look::black);
    // Asked before the texts are measured, which takes the first font lookup, the manager has
    // answered by the time the window is shown.
    auto *frame =
        new OuterFrame(this, twips::rect(1140, 1725, 7365, 4020), {Label1, Label3, Label2});
    frame->askFrame();
    setFont(look::msSansSerif(8.25, QFont::Bold));

    Label1->setGeometry(twips::rect(1320, 1080, 3855, 555));
    look::paint(Label1, look::green);
    Label1->setFont(look::msSansSerif(24, QFont::Bold));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setAutoSize(true);

    Label3->setGeometry(twips::rect(2880, 1800, 1695, 255));
    look::paint(Label3, look::black, look::green);
    Label3->setFont(look::msSansSerif(12, QFont::Bold));

    Label2->setGeometry(twips::rect(3480, 2400, 2190, 195));
    look::paint(Label2, look::green);
    Label2->setAutoSize(true);

    // Nothing here takes the focus, so a screen reader says only what the window says of
    // itself: that is its texts, in the order they are read on the screen.
    setAccessibleDescription(
        QStringList{Label1->text(), Label3->text(), Label2->text()}.join(QStringLiteral(", ")));
    frame->fitControls();
}

void Form1::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// The keys that press a button stand for a click on the window.
void Form1::keyPressEvent(QKeyEvent *event)
{
    if (keys::isPress(*event)) {
        if (!event->isAutoRepeat())
            emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
