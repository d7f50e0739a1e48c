#pragma once

#include <QLabel>

// A label that takes its own clicks. A plain QLabel lets them through to the window beneath,
// which would make a click on a label count as a click on its window.
//
// It paints its whole rectangle in its background colour and breaks its text into lines to
// fit its width. Where the font it gets needs more room than its place gives, it grows, to
// the right and down, just enough to show the whole text. An auto-size label instead keeps
// its text on one line and fits its size to it, growing to the right from its left edge.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(const QString &text, QWidget *parent);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    // Hide QLabel::setText and QWidget::setGeometry, which are not virtual, so that a label
    // refits to its text; the geometry given is the least room it takes.
    void setText(const QString &text);
    void setGeometry(const QRect &room);
    // Takes from the start the room the largest of these texts needs, so that the label, and
    // its window with it, keeps its size as they replace one another.
    void reserveRoomFor(const QStringList &texts);

signals:
    void clicked();
    void textChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitText();
    QSize roomFor(const QString &text) const;

    bool m_autoSize = false;
    QSize m_room;
    QStringList m_reserved;
};
