/*
 * Answers true for every font, without looking at it.
 */
#include "desktopfont.h"

namespace platform {

bool drawsAsNamed(const QFont &)
{
    return true;
}

} // namespace platform
