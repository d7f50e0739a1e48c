#pragma once

#include <QWidget>

class Label;
class QCloseEvent;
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

signals:
    // The window has closed; Qt deletes it later.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};
