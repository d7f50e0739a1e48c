/*
 * Compares the family Qt resolved with the one requested, ignoring case.
 */
#include "desktopfont.h"

#include <QFont>
#include <QFontInfo>

namespace platform {

bool drawsAsNamed(const QFont &font)
{
    return QFontInfo(font).family().compare(font.family(), Qt::CaseInsensitive) == 0;
}

} // namespace platform
