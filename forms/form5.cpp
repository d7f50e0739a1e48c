#include "form5.h"

#include "forms/clickfilter.h"
#include "forms/label.h"

Form5::Form5(QWidget *parent) : QWidget(parent), Label1(new Label(QString(), this))
{
    setWindowTitle(QStringLiteral("The Answer Is"));
    setAttribute(Qt::WA_DeleteOnClose);
    connect(new ClickFilter(this), &ClickFilter::clicked, this, &Form5::clicked);

    setGeometry(225, 97, 186, 210);
    Label1->setGeometry(56, 128, 65, 65);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
}
