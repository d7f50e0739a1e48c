#include "label.h"

#include "forms/clickfilter.h"

Label::Label(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    connect(new ClickFilter(this), &ClickFilter::clicked, this, &Label::clicked);
}
