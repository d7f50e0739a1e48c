#pragma once

#include <QWidget>

class Label;
class QCloseEvent;
class QKeyEvent;

// The answer window; its label receives each answer.
class Form5 : public QWidget
{
    Q_OBJECT
public:
    // With an owner, the window stays above it.
    explicit Form5(QWidget *owner = nullptr);

    Label *const Label1;

signals:
    // The window has closed; Qt deletes it later.
    void closed();
    void clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
