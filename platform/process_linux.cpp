// placeholder, replaced by the real host layer
#include "process.h"
namespace platform {
unsigned WinExec(const char *, unsigned)
{
    return 0;
}
QStringList splitCommandLine(const QString &)
{
    return {};
}
QString findOnPath(const QString &)
{
    return {};
}
} // namespace platform
