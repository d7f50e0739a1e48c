#include "label.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QtMath>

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
    // Measured with the font the system gave, which need not have the design's metrics. In
    // whole pixels the metrics are rounded down, which leaves the ink of the last line's
    // descenders a row short. Text that touches a label's last row or column reads as cut
    // off, so a fitted label keeps one of each clear, as the design's auto-size labels do.
    const QFontMetrics metrics(font());
    const QFontMetricsF exact(font());
    if (m_autoSize) {
        const int ink = metrics.boundingRect(text()).right() + 2;
        resize(qMax(metrics.horizontalAdvance(text()), ink), qCeil(exact.height()) + 1);
        return;
    }
    if (!m_room.isValid())
        return;
    QSize size = roomFor(text());
    for (const QString &reserved : m_reserved)
        size = size.expandedTo(roomFor(reserved));
    resize(size);
}

void Label::reserveRoomFor(const QStringList &texts)
{
    m_reserved = texts;
    fitText();
}

QSize Label::roomFor(const QString &text) const
{
    if (text.isEmpty())
        return m_room;
    const QFontMetrics metrics(font());
    const QFontMetricsF exact(font());
    // A word wider than the label would be cut at its edge, not broken.
    int width = m_room.width();
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        width = qMax(width, metrics.horizontalAdvance(word));
    // Drawn, each line takes whole rows.
    const QRectF box = exact.boundingRect(QRectF(0, 0, width, QWIDGETSIZE_MAX),
                                          int(alignment() | Qt::TextWordWrap), text);
    const int lines = qMax(1, qRound(box.height() / exact.lineSpacing()));
    return QSize(width, qMax(m_room.height(), lines * qCeil(exact.lineSpacing()) + 1));
}
