#pragma once

#include <QWidget>

#include "forms/button.h"

class Label;
class QCloseEvent;
class QKeyEvent;

// The help window.
class Form3 : public QWidget
{
    Q_OBJECT
public:
    // With an owner, the window stays above it.
    explicit Form3(QWidget *owner = nullptr);

    Button *const Command1; // "E-Mail Author"
    Button *const Command2; // "Help"
    Button *const Command4; // "About Zarvolt"
    Label *const Label1;    // the help text

signals:
    // The window has closed; Qt deletes it later.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void helpTextChanged(const QString &text);
};
