#include "button.h"

#include <QPainter>
#include <QPen>

Button::Button(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

void Button::setFocusColor(const QColor &color)
{
    m_focusColor = color;
    update();
}

void Button::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    const int width = 2;
    painter.setPen(QPen(m_focusColor, width));
    // Clear of the bevel, and of the caption on the smallest of the buttons.
    const int inset = 4 + width / 2;
    painter.drawRect(rect().adjusted(inset, inset, -inset, -inset));
}
