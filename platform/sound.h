#pragma once

namespace platform {

inline constexpr unsigned SND_ASYNC = 0x0001;
inline constexpr unsigned SND_NODEFAULT = 0x0002;

// Plays the WAV file named by a Windows path in the local 8-bit character set, as the Windows
// multimedia routine of that name does: a new sound cuts off the one still playing, and a file
// that is missing or cannot be played gives silence. With SND_ASYNC it returns at once and the
// sound plays in the background; without, it returns once the sound is over. Linux has no
// system sound to stand in for a missing file, so SND_NODEFAULT changes nothing here. The
// sound system is brought up at the first call. Gives whether a file found at the path was
// handed to the sound system; its contents are read there, and a file that is no WAV it can
// play is silence all the same.
bool sndPlaySoundA(const char *path, unsigned flags);

} // namespace platform
