#pragma once

#include <QObject>
#include <QPointer>

#include "fortune/ask.h"

class Form1;
class Form2;
class Form3;
class Form5;

// The program's four windows and the two operations that show and hide them. A window is
// opened on its first show, with its initial texts, and is gone once the user closes it.
class WindowSet : public QObject
{
    Q_OBJECT
public:
    explicit WindowSet(fortune::Ask ask = {}, QObject *parent = nullptr);
    ~WindowSet() override;

    // Opens the window if it is closed, then makes it visible and active; never waits.
    template <class Window> Window *show();
    // Makes an open window invisible; it keeps its state.
    template <class Window> void hide();
    // The window while it is open, visible or hidden; nullptr once closed.
    template <class Window> Window *find() const;

private:
    template <class Window> QPointer<Window> &slot();
    template <class Window> QWidget *owner() const;
    void opened(Form1 *form);
    void opened(Form2 *form);
    void opened(Form3 *form);
    void opened(Form5 *form);
    void closeAll();

    fortune::Ask m_ask;
    QPointer<Form1> m_form1;
    QPointer<Form2> m_form2;
    QPointer<Form3> m_form3;
    QPointer<Form5> m_form5;
};
