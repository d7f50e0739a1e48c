#pragma once

#include <QWidget>

class Label;
class QPushButton;

// The help window.
class Form3 : public QWidget
{
    Q_OBJECT
public:
    explicit Form3(QWidget *parent = nullptr);

    QPushButton *const Command1; // "E-Mail Author"
    QPushButton *const Command2; // "Help"
    QPushButton *const Command4; // "About Zarvolt"
    Label *const Label1;         // the help text
};
