// placeholder, replaced by the real host layer
#include "sound.h"
namespace platform {
bool sndPlaySoundA(const char *, unsigned)
{
    return false;
}
} // namespace platform
