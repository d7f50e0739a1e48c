#include "label.h"

#include <QAccessible>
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
    const QString old = QLabel::text();
    QLabel::setText(text);
    fitText();
    // Assistive tools that keep a copy of the text learn of the change.
    if (QAccessible::isActive()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(this);
        if (accessible && accessible->textInterface()) {
            QAccessibleTextUpdateEvent update(this, 0, old, text);
            QAccessible::updateAccessibility(&update);
        }
    }
    emit textChanged(text);
}

void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitText();
}

void Label::fitText()
{
    if (!m_autoSize)
        return;
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(text()), metrics.height());
}
