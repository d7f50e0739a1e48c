#include "label.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>

#include "forms/accessible.h"
#include "forms/clickfilter.h"

// The text is set once the label is one: an assistive tool told of a text set while the
// label is still being made would take it for a plain QLabel, and keep to that.
Label::Label(const QString &text, QWidget *parent) : QLabel(parent)
{
    accessible::install();
    // Answers and help texts are shown as they stand, never read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
    QLabel::setText(text);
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
