#include "label.h"

#include <QEvent>
#include <QFontMetrics>

#include "forms/clickfilter.h"

Label::Label(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Answers and help texts are shown as they stand, never read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
    connect(new ClickFilter(this), &ClickFilter::clicked, this, &Label::clicked);
}

void Label::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    setWordWrap(!autoSize);
    fitText();
}

void Label::setText(const QString &text)
{
    QLabel::setText(text);
    fitText();
}

void Label::setGeometry(const QRect &room)
{
    m_room = room.size();
    QLabel::setGeometry(room);
    fitText();
}

void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitText();
}

void Label::fitText()
{
    const QFontMetrics metrics(font());
    if (m_autoSize) {
        resize(metrics.horizontalAdvance(text()), metrics.height());
        return;
    }
    if (!m_room.isValid())
        return;
    // Measured with the font the system gave, which need not have the design's metrics. A
    // word wider than the label would be cut at its edge, not broken.
    int width = m_room.width();
    for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        width = qMax(width, metrics.horizontalAdvance(word));
    const int height = text().isEmpty() ? 0 : heightForWidth(width);
    resize(width, qMax(m_room.height(), height));
}
