#include "accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextLayout>

#include "forms/ball.h"
#include "forms/label.h"

namespace accessible {

namespace {

// A top-level window of its own. Qt calls a plain widget a client area ("filler"), however it
// is shown.
class Window : public QAccessibleWidget
{
public:
    explicit Window(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) {}
};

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
        return label()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(label()->text().size()); }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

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
        return box.toAlignedRect().translated(origin());
    }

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
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
    }
};

QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    if (className == QLatin1String("Form1") || className == QLatin1String("Form3") ||
        className == QLatin1String("Form5"))
        return new Window(static_cast<QWidget *>(object));
    if (className == QLatin1String("Ball"))
        return new BallButton(static_cast<Ball *>(object));
    if (className == QLatin1String("Label"))
        return new LabelText(static_cast<QLabel *>(object));
    return nullptr;
}

} // namespace

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

void describe(QWidget *widget, const QString &text)
{
    if (widget->accessibleDescription() != text) {
        widget->setAccessibleDescription(text);
        return;
    }
    QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace accessible
