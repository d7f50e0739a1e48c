#pragma once

// What the program and its sound module, loaded at the first sound, agree on. The module holds
// the sound libraries, so that start-up neither loads nor links them.

extern "C" {

// Cuts off the sound playing and plays the WAV file at the host path instead; a null path, or a
// file that cannot be played, leaves silence. Returns whether a sound was started. Any thread.
using ZarvoltSoundPlay = bool (*)(const char *hostPath);
// Stops playback and lets go of the sound server; a later play starts afresh.
using ZarvoltSoundShutdown = void (*)();
}

namespace platform {

inline constexpr const char *SoundPlaySymbol = "zarvolt_sound_play";
inline constexpr const char *SoundShutdownSymbol = "zarvolt_sound_shutdown";

} // namespace platform
