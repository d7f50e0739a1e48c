// The sound module's entry points: the program loads this at its first sound.
#include "soundmodule.h"

#include <mutex>
#include <type_traits>

#include <unistd.h>

#include "pulseplayer_linux.h"

namespace {

std::mutex playerMutex;
// Shared with the callers waiting for their sound, who wait without the lock, so that another
// thread's sound or the shutdown can cut theirs off meanwhile.
std::shared_ptr<platform::PulsePlayer> player; // guarded by playerMutex

} // namespace

extern "C" __attribute__((visibility("default"))) bool zarvolt_sound_play(int fd, bool wait)
{
    std::shared_ptr<platform::PulsePlayer> playing;
    uint64_t request = 0;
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
        request = player->play(fd);
        playing = player;
    }
    if (wait)
        playing->waitUntilOver(request);
    return fd >= 0;
}

extern "C" __attribute__((visibility("default"))) void zarvolt_sound_shutdown()
{
    std::shared_ptr<platform::PulsePlayer> last;
    {
        std::lock_guard lock(playerMutex);
        last = std::move(player);
    }
    // A caller still waiting lets go of the player as it wakes; the last one ends it.
    if (last)
        last->stop();
}

// The program and the module must agree on the entry points' types.
static_assert(std::is_same_v<decltype(&zarvolt_sound_play), ZarvoltSoundPlay>);
static_assert(std::is_same_v<decltype(&zarvolt_sound_shutdown), ZarvoltSoundShutdown>);
