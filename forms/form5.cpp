#include "form5.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>

#include "forms/accessible.h"
#include "forms/backdrop.h"
#include "forms/clickfilter.h"
#include "forms/keys.h"
#include "forms/label.h"
#include "forms/look.h"
#include "forms/outerframe.h"
#include "forms/twips.h"

Form5::Form5(QWidget *owner)
    : QWidget(owner, owner ? Qt::Dialog : Qt::Window), Label1(new Label(QString(), this))
{
    accessible::install();
    setWindowTitle(QStringLiteral("The Answer Is"));
    setWindowIcon(look::icon(QStringLiteral("smiley")));
    setAttribute(Qt::WA_DeleteOnClose);
    connect(new ClickFilter(this), &ClickFilter::clicked, this, &Form5::clicked);
    look::paint(this, look::black);
    new Backdrop(this, QStringLiteral(":/answer.bmp"));

    Label1->setGeometry(twips::rect(840, 1920, 975, 975));
    look::paint(Label1, look::navy, look::white);
    Label1->setFont(look::msSansSerif(8.25, QFont::Normal));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // A screen reader reads the window's caption and description as the window comes up; an
    // answer that comes while the window is in front already is read out by itself.
    connect(Label1, &Label::textChanged, this, [this](const QString &text) {
        setAccessibleDescription(text);
        accessible::announce(this, text);
    });

    new OuterFrame(this, twips::rect(3375, 1455, 2790, 3150), {Label1},
                   OuterFrame::Boxes::CloseOnly);
}

void Form5::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// Enter, Space and Escape stand for a click on the window.
void Form5::keyPressEvent(QKeyEvent *event)
{
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    if (escape || keys::isPress(*event)) {
        if (!event->isAutoRepeat())
            emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
