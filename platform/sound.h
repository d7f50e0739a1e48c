#pragma once

namespace platform {

inline constexpr unsigned SND_ASYNC = 0x0001;
inline constexpr unsigned SND_NODEFAULT = 0x0002;

// Plays the WAV file named by a Windows path in the local 8-bit character set, as the Windows
// multimedia routine of that name does with SND_ASYNC | SND_NODEFAULT: playback runs in the
// background, a new sound cuts off the one still playing, and a file that is missing or cannot
// be played gives silence. The sound system is brought up at the first call. Returns at once,
// whether a file found at the path was handed to the sound system; its contents are read there,
// and a file that is no WAV it can play is silence all the same.
bool sndPlaySoundA(const char *path, unsigned flags);

} // namespace platform
