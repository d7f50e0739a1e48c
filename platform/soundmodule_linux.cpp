// The sound module's entry points: the program loads this at its first sound.
#include "soundmodule.h"

#include <mutex>
#include <type_traits>

#include <unistd.h>

#include "pulseplayer_linux.h"

namespace {

std::mutex playerMutex;
std::unique_ptr<platform::PulsePlayer> player; // guarded by playerMutex

} // namespace

extern "C" __attribute__((visibility("default"))) bool zarvolt_sound_play(int fd)
{
    std::lock_guard lock(playerMutex);
    // Silence needs no player, unless a sound already plays and must be cut off.
    if (!player && fd >= 0)
        player = platform::PulsePlayer::start();
    if (!player) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    player->play(fd);
    return fd >= 0;
}

extern "C" __attribute__((visibility("default"))) void zarvolt_sound_shutdown()
{
    std::lock_guard lock(playerMutex);
    player.reset();
}

// The program and the module must agree on the entry points' types.
static_assert(std::is_same_v<decltype(&zarvolt_sound_play), ZarvoltSoundPlay>);
static_assert(std::is_same_v<decltype(&zarvolt_sound_shutdown), ZarvoltSoundShutdown>);
