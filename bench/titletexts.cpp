#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QWidget>

// The floor for start-up: a window of plain Qt showing the title window's three texts in the
// same fonts, sizes, places and colours, with nothing of ours. Asks for the faces the title
// window asks for, so that both load the same font files.
namespace {

QLabel *text(QWidget *window, const QString &words, QRect place, qreal points, bool filled)
{
    auto *label = new QLabel(words, window);
    label->setGeometry(place);
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, filled ? QColor(0, 128, 0) : Qt::black);
    if (!filled)
        palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifdef BARE_TITLE_DIALOG
    // As the title window is made on Windows: a dialog, which Qt makes without asking Direct3D
    // about the graphics card first.
    QWidget window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
#else
    QWidget window;
#endif
    window.setWindowTitle(QStringLiteral("Zarvolt"));
    window.setGeometry(76, 115, 491, 268);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    text(&window, QStringLiteral("Zarvolt"), {88, 72, 257, 37}, 24, true)
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text(&window, QStringLiteral("Version 2"), {192, 120, 113, 17}, 12, false);
    text(&window, QStringLiteral(ZARVOLT_MAKERS_NOTICE), {232, 160, 146, 13}, 8.25, true);
    window.show();
    return app.exec();
}
