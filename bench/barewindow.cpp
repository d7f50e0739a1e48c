#include <QApplication>
#include <QLabel>
#include <QWidget>

// The smallest Qt Widgets program with a window: what start-up and memory are measured against.
// Built a second time with a line of text, which brings up the font system, to tell how much of
// the difference that makes.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    // The title window's size, so that both programs paint the same area.
    window.resize(491, 268);
#ifdef BARE_WINDOW_TEXT
    QLabel text(QStringLiteral("Zarvolt"), &window);
    text.move(88, 72);
#endif
    window.show();
    return app.exec();
}
