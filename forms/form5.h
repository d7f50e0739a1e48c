#pragma once

#include <QWidget>

class Label;

// The answer window; its label receives each answer.
class Form5 : public QWidget
{
    Q_OBJECT
public:
    explicit Form5(QWidget *parent = nullptr);

    Label *const Label1;

signals:
    void clicked();
};
