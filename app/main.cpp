#include <QApplication>

#include "app/windowset.h"
#include "forms/form1.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    WindowSet windows;
    windows.show<Form1>();
    return app.exec();
}
