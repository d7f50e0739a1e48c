#pragma once

#include <QLabel>

// A label that takes its own clicks. A plain QLabel lets them through to the window beneath,
// which would make a click on a label count as a click on its window.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(const QString &text, QWidget *parent);

signals:
    void clicked();
};
