/*
 * Gives screen readers an account of the forms, the ball, labels and checkable menu items, and a
 * way to hear news. install registers interfaceFor, which Qt asks for an interface by class name,
 * and hands tellNews to the Settler. A text given to announce goes to the Settler; tellNews puts a
 * text into the window's Announcer, made on first need, whose status line Window then counts as
 * its last child. The widget and menu interfaces store no texts or states but read them afresh at
 * each question.
 */
#include "accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTextLayout>

#include "forms/ball.h"
#include "forms/label.h"
#include "forms/settler.h"

namespace accessible {

namespace {

// A text for a screen reader to read out as it comes, which Qt 6.4 has no event for: a
// notification that shows anew with each text. It lives in the accessibility tree only, in a
// status line of its own as the last child of its window: screen readers name a notification's
// kind before its text, but read a status line's as it stands.
class Notification : public QAccessibleInterface
{
public:
    explicit Notification(QWidget *window) : m_window(window) {}

    void setText(const QString &text) { m_text = text; }
    void setStatusLine(QAccessibleInterface *statusLine) { m_statusLine = statusLine; }

    bool isValid() const override { return m_window; }
    // No QObject stands behind it, so Qt cannot find or free it through one: Announcer registers
    // it and deletes it by id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_window ? m_window->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return m_statusLine; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text which) const override
    {
        return which == QAccessible::Name ? m_text : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QWidget> m_window;
    QAccessibleInterface *m_statusLine = nullptr;
    QString m_text;
};

// The notification's parent in the tree, with it as the one child. It has no text of its own but
// passes on the notification's, so both read the same.
class StatusLine : public QAccessibleInterface
{
public:
    StatusLine(QWidget *window, QAccessibleInterface *notification)
        : m_window(window), m_notification(notification)
    {
    }

    bool isValid() const override { return m_window; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_window ? m_window->windowHandle() : nullptr; }
    // For a form this is the Window made by interfaceFor, which lists the status line among its
    // children, so the way up and the way down agree.
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_window);
    }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? m_notification : nullptr;
    }
    int childCount() const override { return 1; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child == m_notification ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text which) const override { return m_notification->text(which); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::StatusBar; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QWidget> m_window;
    QAccessibleInterface *const m_notification;
};

// Holds a window's status line and its notification while the window lives.
class Announcer : public QObject
{
public:
    // Members are set in the order they are declared, so the notification exists before the status
    // line that takes it, and both before they are registered; keep that order. As a child of the
    // window, the announcer is destroyed with it.
    explicit Announcer(QWidget *window)
        : QObject(window), notification(new Notification(window)),
          statusLine(new StatusLine(window, notification)),
          m_ids{QAccessible::registerAccessibleInterface(notification),
                QAccessible::registerAccessibleInterface(statusLine)}
    {
        notification->setStatusLine(statusLine);
        setObjectName(QString::fromLatin1(name));
    }
    // deleteAccessibleInterface also deletes the object, so the two pointers must not be deleted
    // here as well.
    ~Announcer() override
    {
        for (QAccessible::Id id : m_ids)
            QAccessible::deleteAccessibleInterface(id);
    }

    // The object name is the only mark looked for and the cast is not checked, so no other direct
    // child of the window may bear this name. Null before the first text.
    static Announcer *of(const QWidget *window)
    {
        return static_cast<Announcer *>(
            window->findChild<QObject *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly));
    }

    void tell(const QString &text)
    {
        // Text first: a screen reader may ask for it as soon as the event arrives.
        notification->setText(text);
        QAccessibleEvent shown(notification, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    Notification *const notification;
    StatusLine *const statusLine;

private:
    static constexpr auto name = "zarvolt-announcer";
    const QAccessible::Id m_ids[2];
};

// Reads the text out now, in the window's status line.
void tellNews(QWidget *window, const QString &text)
{
    Announcer *announcer = Announcer::of(window);
    if (!announcer)
        announcer = new Announcer(window);
    announcer->tell(text);
}

// A top-level window of its own. Qt calls a plain widget a client area ("filler"), however it
// is shown.
class Window : public QAccessibleWidget
{
public:
    explicit Window(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) {}

    // Qt's own answer is only the starting point: the Settler has the last word on whether the
    // window is said to be active.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.active = Settler::saysActive(widget(), state.active);
        return state;
    }

    // The status line takes the index after Qt's children: with three of those the count is 4 and
    // child(3) is the status line. childCount, child and indexOfChild must agree on this.
    int childCount() const override
    {
        return QAccessibleWidget::childCount() + (statusLine() ? 1 : 0);
    }
    QAccessibleInterface *child(int index) const override
    {
        if (index == QAccessibleWidget::childCount())
            return statusLine();
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Without the null test, a null child would match the missing status line of a window that
        // has had no news.
        if (child && child == statusLine())
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QAccessibleInterface *statusLine() const
    {
        const Announcer *announcer = Announcer::of(widget());
        return announcer ? announcer->statusLine : nullptr;
    }
};

// The ball as a button. Its press action comes ahead of the ones Qt gives a widget and goes to
// Ball::pressLater; other actions stay with Qt.
class BallButton : public QAccessibleWidget
{
public:
    explicit BallButton(Ball *ball) : QAccessibleWidget(ball, QAccessible::Button) {}

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<Ball *>(widget())->pressLater();
        else
            QAccessibleWidget::doAction(action);
    }
};

// A label read as text, with the places of its characters as the label draws them.
class LabelText : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LabelText(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    // Qt finds the text functions only through this cast; without it the label would have a name
    // but no characters to walk through.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text which) const override
    {
        if (which == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(which);
    }

    // Read-only text: no caret and no selection.
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}

    QString text(int startOffset, int endOffset) const override
    {
        // endOffset is exclusive: 0 and 7 of "Version 2" give "Version".
        return label()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(label()->text().size()); }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // Lays the text out anew for each question, so there is no stored layout to fall out of step
    // with the label's text, font or width. An offset outside the text, including the one just
    // past the end, gives an empty rectangle.
    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return {};
        QTextLayout layout(label()->text(), label()->font());
        layOut(layout);
        const QTextLine line = layout.lineForTextPosition(offset);
        if (!line.isValid())
            return {};
        const qreal left = line.cursorToX(offset);
        const qreal right = line.cursorToX(offset + 1);
        const QRectF box(left, line.y(), right - left, line.height());
        // Rounded outwards to whole pixels: a box from 10.3 to 17.6 becomes 10 to 18, and then
        // moves to its place on the screen.
        return box.toAlignedRect().translated(origin());
    }

    // The reverse of characterRect: the screen point is brought into the text area and looked up
    // line by line. -1 means that no line is there.
    int offsetAtPoint(const QPoint &point) const override
    {
        QTextLayout layout(label()->text(), label()->font());
        layOut(layout);
        const QPointF at = point - origin();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (at.y() >= line.y() && at.y() < line.y() + line.height() && at.x() >= 0 &&
                at.x() < label()->contentsRect().width())
                return line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
        }
        return -1;
    }

private:
    QLabel *label() const { return static_cast<QLabel *>(widget()); }

    // The label's text area, on the screen.
    QPoint origin() const { return label()->mapToGlobal(label()->contentsRect().topLeft()); }

    // Lines as the label breaks them: at spaces to fit its width, each aligned as it is.
    void layOut(QTextLayout &layout) const
    {
        QTextOption option(label()->alignment() & Qt::AlignHorizontal_Mask);
        option.setWrapMode(label()->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        const qreal width = label()->contentsRect().width();
        qreal y = 0;
        layout.beginLayout();
        // setLineWidth decides how much text the line takes, so it has to come before the height
        // is read and the next line created. createLine gives an invalid line when the text is
        // used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
    }
};

// A menu item with a check mark. Qt reports the mark when it is on, and does not pass on that
// an item can bear one, so a screen reader says nothing when it is off: the item says so in its
// description. (As a check box it would be said with its mark either way, but Qt's menu then
// disowns it, and the screen reader takes it for a dead object.)
class CheckableMenuItem : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit CheckableMenuItem(QAction *action) : m_action(action) {}

    // Needs both the action and a menu that holds it; menu() is null once the action is gone.
    bool isValid() const override { return m_action && menu(); }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return menu() ? menu()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(menu());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QVector<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }

    QString text(QAccessible::Text which) const override
    {
        // Drops the mnemonic mark: "&Sound" is read as "Sound".
        if (which == QAccessible::Name)
            return QString(m_action->text()).remove(QLatin1Char('&'));
        if (which == QAccessible::Accelerator)
            return m_action->shortcut().toString(QKeySequence::NativeText);
        if (which == QAccessible::Description && !m_action->isChecked())
            return QStringLiteral("not checked");
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        QMenu *holder = menu();
        if (!holder)
            return {};
        // actionGeometry is in the menu's coordinates, while an interface's rectangle has to be in
        // the screen's.
        const QRect box = holder->actionGeometry(m_action);
        return QRect(holder->mapToGlobal(box.topLeft()), box.size());
    }

    QAccessible::Role role() const override { return QAccessible::MenuItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        QMenu *holder = menu();
        state.invisible = !holder || !holder->isVisible() || !m_action->isVisible();
        state.focusable = true;
        // The keyboard focus is not on the item itself; the menu's active action tells which one
        // the user is on.
        state.focused = holder && holder->activeAction() == m_action;
        state.disabled = !m_action->isEnabled();
        state.checkable = true;
        state.checked = m_action->isChecked();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &action) override
    {
        // trigger acts like a click on the item, signals included, and is not just a change of the
        // mark.
        if (action == toggleAction() && m_action->isEnabled())
            m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // An action can be in several places, such as a menu and a toolbar; the first QMenu among them
    // counts.
    QMenu *menu() const
    {
        if (!m_action)
            return nullptr;
        for (QObject *holder : m_action->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(holder))
                return menu;
        }
        return nullptr;
    }

    QPointer<QAction> m_action;
};

// Qt asks with the object's own class name first and then with those of its base classes, so null
// here passes the question on, in the end to Qt's own interfaces. The casts rest on the names
// alone: a class that is renamed or given another base must be changed here too. Qt owns what is
// returned.
QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("Form1") || className == QLatin1String("Form2") ||
        className == QLatin1String("Form3") || className == QLatin1String("Form5"))
        return new Window(static_cast<QWidget *>(object));
    if (className == QLatin1String("Ball"))
        return new BallButton(static_cast<Ball *>(object));
    if (className == QLatin1String("Label"))
        return new LabelText(static_cast<QLabel *>(object));
    if (className == QLatin1String("QAction") && static_cast<QAction *>(object)->isCheckable())
        return new CheckableMenuItem(static_cast<QAction *>(object));
    return nullptr;
}

} // namespace

void install()
{
    // A static's initialiser runs once, so further calls do not register the factory again; the
    // Settler call below runs each time.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
    Settler::install(&tellNews);
}

void announce(QWidget *window, const QString &text)
{
    // With no assistive tool listening the text is dropped, not kept for later.
    if (!QAccessible::isActive() || text.isEmpty())
        return;
    install();
    Settler::get()->announce(window, text);
}

} // namespace accessible
