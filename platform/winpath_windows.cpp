#include "winpath.h"

namespace platform {

// On Windows a Windows path names its own file.
QString hostPath(const QString &windowsPath)
{
    return windowsPath;
}

} // namespace platform
