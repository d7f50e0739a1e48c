#include "form3.h"

#include <QPushButton>

#include "forms/label.h"

Form3::Form3(QWidget *parent)
    : QWidget(parent), Command1(new QPushButton(QStringLiteral("E-Mail Author"), this)),
      Command2(new QPushButton(QStringLiteral("Help"), this)),
      Command4(new QPushButton(QStringLiteral("About Zarvolt"), this)),
      Label1(new Label(QString(), this))
{
    setWindowTitle(QStringLiteral("Help"));
    setAttribute(Qt::WA_DeleteOnClose);

    setGeometry(166, 131, 326, 243);
    Command1->setGeometry(24, 16, 113, 73);
    Command2->setGeometry(168, 16, 121, 73);
    Command4->setGeometry(168, 112, 121, 65);
    Label1->setGeometry(24, 192, 265, 41);
    Label1->setWordWrap(true);
}
