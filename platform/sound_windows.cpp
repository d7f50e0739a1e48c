#include "sound_windows.h"
#include "sound.h"

#include <mutex>
#include <string>

#include <windows.h>

namespace platform {

namespace winmm {

namespace {

// The system's own winmm, by its full path in the system folder. A bare name would also search
// the program's folder and the current directory, where a planted DLL would run in our process.
HMODULE loadSystemWinmm()
{
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::string path = std::string(folder, length) + R"(\winmm.dll)";
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The library's sndPlaySoundA; a library without one is let go again.
SndPlaySound routineOf(HMODULE library)
{
    if (!library)
        return nullptr;
    auto routine = reinterpret_cast<SndPlaySound>(GetProcAddress(library, "sndPlaySoundA"));
    // Otherwise never freed: a sound still playing belongs to it.
    if (!routine)
        FreeLibrary(library);
    return routine;
}

} // namespace

SndPlaySound bindSndPlaySound(const char *firstChoice)
{
    // No "cannot load" dialog box: a missing library is silence.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    SndPlaySound routine =
        routineOf(LoadLibraryExA(firstChoice, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!routine)
        routine = routineOf(loadSystemWinmm());
    SetErrorMode(oldMode);
    return routine;
}

} // namespace winmm

bool sndPlaySoundA(const char *path, unsigned flags)
{
    static std::once_flag bound;
    static winmm::SndPlaySound routine = nullptr;
    std::call_once(bound, [] { routine = winmm::bindSndPlaySound(winmm::DesignedLibraryPath); });
    return routine && path && routine(path, flags);
}

} // namespace platform
