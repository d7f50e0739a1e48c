#pragma once

// What sndPlaySoundA binds on Windows, open to the tests: which winmm is loaded is the choice
// that matters there.

namespace platform::winmm {

using SndPlaySound = int(__stdcall *)(const char *path, unsigned flags);

// Where the program was designed to find winmm; it exists only on the Windows of that day.
inline constexpr const char *DesignedLibraryPath = R"(c:\WINDOWS\SYSTEM\WINMM.DLL)";

// Loads winmm from firstChoice, else the system's own from the system folder, and gives its
// sndPlaySoundA, or null where neither has one. Never by bare name: that would also search the
// program's folder and the current directory.
SndPlaySound bindSndPlaySound(const char *firstChoice);

} // namespace platform::winmm
