#pragma once

#include <QWidget>

class Label;
class QCloseEvent;
class QKeyEvent;

// The title window, the first one the program shows.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    explicit Form1(QWidget *parent = nullptr);

    Label *const Label1; // the title
    Label *const Label3; // the version line
    Label *const Label2; // the maker's notice

signals:
    // The window has closed; Qt deletes it later.
    void closed();
    void clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
