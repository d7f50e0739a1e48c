#include "form3.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QPushButton>

#include "forms/accessible.h"
#include "forms/keys.h"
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

Form3::Form3(QWidget *owner)
    : QWidget(owner, owner ? Qt::Dialog : Qt::Window),
      Command1(new Button(QStringLiteral("E-Mail Author"), this)),
      Command2(new Button(QStringLiteral("Help"), this)),
      Command4(new Button(QStringLiteral("About Zarvolt"), this)),
      Label1(new Label(QString(), this))
{
    accessible::install();
    look::settleDesktopFonts();
    setWindowTitle(QStringLiteral("Help"));
    setWindowIcon(look::icon(QStringLiteral("question")));
    setAttribute(Qt::WA_DeleteOnClose);
    look::paint(this, look::black);

    Command1->setGeometry(twips::rect(360, 240, 1695, 1095));
    Command1->setStyleSheet(QString::fromLatin1(greenButton));
    Command1->setFocusColor(look::white);
    Command2->setGeometry(twips::rect(2520, 240, 1815, 1095));
    Command2->setStyleSheet(QString::fromLatin1(greenButton));
    Command2->setFocusColor(look::white);
    Command4->setGeometry(twips::rect(2520, 1680, 1815, 975));
    // A desktop font larger than the design's must not cut a caption off.
    for (QPushButton *button : {Command1, Command2, Command4})
        button->resize(button->size().expandedTo(button->sizeHint()));
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command4);

    Label1->setGeometry(twips::rect(360, 2880, 3975, 615));
    look::paint(Label1, look::black, look::white);

    connect(Label1, &Label::textChanged, this, &Form3::helpTextChanged);

    new OuterFrame(this, twips::rect(2490, 1965, 4890, 3645),
                   {Command1, Command2, Command4, Label1});
}

void Form3::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// Enter presses the button with the focus, as Space does; Qt leaves Enter to dialogs.
void Form3::keyPressEvent(QKeyEvent *event)
{
    auto *button = qobject_cast<QPushButton *>(focusWidget());
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (button && enter && keys::isPress(*event)) {
        if (!event->isAutoRepeat())
            button->animateClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A screen reader reads only the control it is on; the text a button writes beside it is read
// out on its own.
void Form3::helpTextChanged(const QString &text)
{
    accessible::announce(this, text);
}
