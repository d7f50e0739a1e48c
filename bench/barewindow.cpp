#include <QApplication>
#include <QWidget>

// The smallest Qt Widgets program with a window: what start-up and memory are measured against.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    // The title window's size, so that both programs paint the same area.
    window.resize(491, 268);
    window.show();
    return app.exec();
}
