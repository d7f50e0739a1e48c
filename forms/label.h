#pragma once

#include <QLabel>

// A label that takes its own clicks. A plain QLabel lets them through to the window beneath,
// which would make a click on a label count as a click on its window.
//
// It paints its whole rectangle in its background colour and breaks its text into lines to
// fit its width, cutting off what does not fit its height. An auto-size label instead keeps
// its text on one line and fits its size to it, growing to the right from its left edge.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(const QString &text, QWidget *parent);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);
    // Hides QLabel::setText, which is not virtual, so that an auto-size label refits.
    void setText(const QString &text);

signals:
    void clicked();
    void textChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitText();

    bool m_autoSize = false;
};
