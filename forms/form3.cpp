#include "form3.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPushButton>

#include "forms/label.h"
#include "forms/look.h"
#include "forms/outerframe.h"
#include "forms/twips.h"

namespace {

// A style sheet rather than the palette: styles shade a palette's button colour, and the
// face is meant to be this green exactly. The bevel stands in for the native one it replaces.
const auto greenButton = "QPushButton { background-color: rgb(0, 128, 0); "
                         "border: 2px outset rgb(0, 128, 0); } "
                         "QPushButton:pressed { border-style: inset; }";

} // namespace

Form3::Form3(QWidget *parent)
    : QWidget(parent), Command1(new QPushButton(QStringLiteral("E-Mail Author"), this)),
      Command2(new QPushButton(QStringLiteral("Help"), this)),
      Command4(new QPushButton(QStringLiteral("About Zarvolt"), this)),
      Label1(new Label(QString(), this))
{
    setWindowTitle(QStringLiteral("Help"));
    setWindowIcon(look::icon(QStringLiteral("question")));
    setAttribute(Qt::WA_DeleteOnClose);
    look::paint(this, look::black);

    Command1->setGeometry(twips::rect(360, 240, 1695, 1095));
    Command1->setStyleSheet(QString::fromLatin1(greenButton));
    Command2->setGeometry(twips::rect(2520, 240, 1815, 1095));
    Command2->setStyleSheet(QString::fromLatin1(greenButton));
    Command4->setGeometry(twips::rect(2520, 1680, 1815, 975));
    // A desktop font larger than the design's must not cut a caption off.
    for (QPushButton *button : {Command1, Command2, Command4})
        button->resize(button->size().expandedTo(button->sizeHint()));
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command4);

    Label1->setGeometry(twips::rect(360, 2880, 3975, 615));
    look::paint(Label1, look::black, look::white);

    new OuterFrame(this, twips::rect(2490, 1965, 4890, 3645),
                   {Command1, Command2, Command4, Label1});
}

void Form3::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
