#include <QIcon>

#include "app/application.h"
#include "app/windowset.h"
#include "forms/form1.h"
#include "forms/look.h"

int main(int argc, char *argv[])
{
    // Wayland lets no window place itself; XWayland does, unless the user chose otherwise.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarvolt"));
    QApplication::setApplicationVersion(QStringLiteral("1.00"));
    // Names the menu entry to a Wayland compositor; under X11 the windows' class "Zarvolt"
    // is the entry's StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zarvolt.Zarvolt"));
    QApplication::setWindowIcon(look::icon(QStringLiteral("smiley")));
    WindowSet windows;
    windows.show<Form1>();
    return app.exec();
}
