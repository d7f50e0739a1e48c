/*
 * Hands the path, in the local 8-bit encoding, to the platform's asynchronous player.
 */
#include "playwave.h"

#include <QString>

#include "platform/sound.h"

void PlayWave(const QString &path)
{
    platform::sndPlaySoundA(path.toLocal8Bit().constData(),
                            platform::SND_ASYNC | platform::SND_NODEFAULT);
}
