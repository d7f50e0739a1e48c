#include "form1.h"

#include "forms/clickfilter.h"
#include "forms/label.h"
#include "settings.h"

Form1::Form1(QWidget *parent)
    : QWidget(parent), Label1(new Label(QStringLiteral("Zarvolt"), this)),
      Label3(new Label(QStringLiteral("Version 2"), this)),
      Label2(new Label(QString::fromUtf8(settings::makersNotice), this))
{
    setWindowTitle(QStringLiteral("Zarvolt"));
    setAttribute(Qt::WA_DeleteOnClose);
    connect(new ClickFilter(this), &ClickFilter::clicked, this, &Form1::clicked);

    setGeometry(76, 115, 491, 268);
    Label1->setGeometry(88, 72, 257, 37);
    Label3->setGeometry(192, 120, 113, 17);
    Label2->setGeometry(232, 160, 146, 13);
}
