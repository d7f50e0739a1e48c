#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QWidget>

#include "fortune/answertable.h"

namespace {

// A window that reports a left click, as the ball and answer windows do.
class ClickableWindow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            emit clicked();
    }
};

} // namespace

// The ask done with plain Qt and nothing else: a click on one window shows a second one and
// writes one of the eight answers into its label; a click on that window hides it. The same
// geometry as ours, so the window manager has the same overlap to deal with.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    ClickableWindow answer;
    answer.setWindowTitle(QStringLiteral("The Answer Is"));
    answer.setGeometry(225, 97, 186, 210);
    QLabel label(&answer);
    label.setGeometry(56, 128, 65, 65);
    label.setAlignment(Qt::AlignCenter);
    label.setWordWrap(true);
    QObject::connect(&answer, &ClickableWindow::clicked, &answer, &QWidget::hide);

    ClickableWindow ball;
    ball.setWindowTitle(QStringLiteral("Zarvolt"));
    ball.setGeometry(172, 96, 290, 326);
    QObject::connect(&ball, &ClickableWindow::clicked, &answer, [&answer, &label] {
        answer.show();
        answer.raise();
        answer.activateWindow();
        const auto &row = fortune::AnswerTable[QRandomGenerator::global()->bounded(8)];
        label.setText(QString::fromLatin1(row.text));
    });
    ball.show();
    return app.exec();
}

#include "bareask.moc"
