#include "windowset.h"

#include <QAction>
#include <QPushButton>

#include <type_traits>

#include "forms/form1.h"
#include "forms/form2.h"
#include "forms/form3.h"
#include "forms/form5.h"
#include "forms/label.h"
#include "forms/outerframe.h"
#include "fortune/answertable.h"
#include "help/helpactions.h"
#include "platform/windowframe.h"

WindowSet::WindowSet(fortune::Ask ask, QObject *parent) : QObject(parent), m_ask(std::move(ask)) {}

WindowSet::~WindowSet()
{
    if (m_form2)
        disconnect(m_form2, nullptr, this, nullptr);
    delete m_form1;
    delete m_form2;
    delete m_form3;
    delete m_form5;
}

template <> QPointer<Form1> &WindowSet::slot<Form1>()
{
    return m_form1;
}
template <> QPointer<Form2> &WindowSet::slot<Form2>()
{
    return m_form2;
}
template <> QPointer<Form3> &WindowSet::slot<Form3>()
{
    return m_form3;
}
template <> QPointer<Form5> &WindowSet::slot<Form5>()
{
    return m_form5;
}

template <class Window> Window *WindowSet::show()
{
    QPointer<Window> &window = slot<Window>();
    if (!window) {
        window = new Window(owner<Window>());
        // A closed window lingers until its deferred delete runs, and events that came in with
        // the close may still ask for it: it is forgotten as it closes.
        connect(window.data(), &Window::closed, this, [this] { slot<Window>().clear(); });
        opened(window.data());
    }
    if (OuterFrame *frame = OuterFrame::of(window))
        frame->bringToFront();
    else
        window->show();
    // A window the user minimised comes back where it was; a plain show leaves it iconic.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    if (OuterFrame *frame = OuterFrame::of(window))
        frame->activate();
    else
        window->activateWindow();
    return window;
}

// The answer and help windows belong to the ball window, so that every window manager keeps
// them above it, also while the ball is pressed. The title and ball windows have no owner.
template <class Window> QWidget *WindowSet::owner() const
{
    if constexpr (std::is_same_v<Window, Form3> || std::is_same_v<Window, Form5>)
        return platform::ownedWindowsOpenWhereAsked() ? m_form2.data() : nullptr;
    return nullptr;
}

template <class Window> void WindowSet::hide()
{
    if (Window *window = find<Window>())
        window->hide();
}

template <class Window> Window *WindowSet::find() const
{
    return const_cast<WindowSet *>(this)->slot<Window>().data();
}

void WindowSet::opened(Form1 *form)
{
    connect(form, &Form1::clicked, this, &WindowSet::show<Form2>);
    connect(form->Label1, &Label::clicked, this, &WindowSet::show<Form2>);
    connect(form->Label2, &Label::clicked, this, &WindowSet::show<Form2>);
}

void WindowSet::opened(Form2 *form)
{
    connect(form, &Form2::clicked, this,
            [this] { m_ask([this] { return show<Form5>(); }, *m_form2->Sound); });
    connect(form->Help, &QAction::triggered, this, &WindowSet::show<Form3>);
    // With the ball window gone no window would be left to see; end the run with it.
    connect(form, &QObject::destroyed, this, &WindowSet::closeAll);
    hide<Form1>();
}

void WindowSet::opened(Form3 *form)
{
    form->Label1->reserveRoomFor({help::contactLine(), help::instructions()});
    OuterFrame::of(form)->fitControls();
    connect(form->Command1, &QPushButton::clicked, form, [form] { help::showContactLine(*form); });
    connect(form->Command2, &QPushButton::clicked, form, [form] { help::showInstructions(*form); });
    connect(form->Command4, &QPushButton::clicked, form, &help::openAboutText);
}

void WindowSet::opened(Form5 *form)
{
    QStringList answers;
    for (const fortune::Answer &answer : fortune::AnswerTable)
        answers.append(QString::fromLatin1(answer.text));
    form->Label1->reserveRoomFor(answers);
    OuterFrame::of(form)->fitControls();
    connect(form, &Form5::clicked, this, &WindowSet::hide<Form5>);
    connect(form->Label1, &Label::clicked, this, &WindowSet::hide<Form5>);
}

void WindowSet::closeAll()
{
    for (QWidget *window : {static_cast<QWidget *>(m_form1), static_cast<QWidget *>(m_form3),
                            static_cast<QWidget *>(m_form5)}) {
        if (window)
            window->close();
    }
}

template Form1 *WindowSet::show<Form1>();
template Form2 *WindowSet::show<Form2>();
template Form3 *WindowSet::show<Form3>();
template Form5 *WindowSet::show<Form5>();
template void WindowSet::hide<Form1>();
template void WindowSet::hide<Form5>();
template Form1 *WindowSet::find<Form1>() const;
template Form2 *WindowSet::find<Form2>() const;
template Form3 *WindowSet::find<Form3>() const;
template Form5 *WindowSet::find<Form5>() const;
