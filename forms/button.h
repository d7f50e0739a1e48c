#pragma once

#include <QColor>
#include <QPushButton>

class QPaintEvent;

// A push button that marks the keyboard focus with a ring inside its face, drawn in a colour
// that stands out from that face: the style's own mark is a faint line that does not show
// on a green face and hardly on its own.
class Button : public QPushButton
{
    Q_OBJECT
public:
    Button(const QString &text, QWidget *parent);

    void setFocusColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_focusColor = Qt::black;
};
