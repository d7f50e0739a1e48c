// placeholder, replaced by the real host layer
#include "winpath.h"
namespace platform {
QString hostPath(const QString &windowsPath)
{
    return windowsPath;
}
bool isAbsoluteWindowsPath(const QString &)
{
    return false;
}
} // namespace platform
