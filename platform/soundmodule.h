#pragma once

// What the program and its sound module, loaded at the first sound, agree on. The module holds
// the sound libraries, so that start-up neither loads nor links them.

extern "C" {

// Cuts off the sound playing and plays the regular file open for reading on fd instead, taking the
// descriptor over; -1 leaves silence. Gives whether the file was handed to the player: the
// player's thread reads it, and a file that is no WAV it can play is silence. Returns at once,
// or with wait once the sound is over: played to its end, cut off, or found to be silence.
// Any thread.
using ZarvoltSoundPlay = bool (*)(int fd, bool wait);
// Stops playback and lets go of the sound server; a later play starts afresh.
using ZarvoltSoundShutdown = void (*)();
}

namespace platform {

inline constexpr const char *SoundPlaySymbol = "zarvolt_sound_play";
inline constexpr const char *SoundShutdownSymbol = "zarvolt_sound_shutdown";

} // namespace platform
