// Plays one sound through the program's sound layer and says which winmm it bound. It links
// neither Qt nor winmm: Qt loads winmm at its start, and a winmm already loaded is what a
// search by bare name finds first, wherever else a winmm.dll lies.
#include <cstdio>
#include <cstring>

#include "platform/sound.h"
#include "platform/sound_windows.h"

namespace {

// Taken before windows.h, whose macros of the same names would replace them.
constexpr unsigned SoundFlags = platform::SND_ASYNC | platform::SND_NODEFAULT;

} // namespace

#include <windows.h>

namespace {

// The exit codes; the test names each.
enum Outcome {
    SystemWinmm = 0,
    OtherWinmm = 1,
    NothingBound = 2,
    WinmmAlreadyLoaded = 3,
    DesignedPathTaken = 4,
    Usage = 5,
};

bool inSystemFolder(const char *path)
{
    char folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH && _strnicmp(path, folder, length) == 0 &&
           path[length] == '\\' && !std::strchr(path + length + 1, '\\');
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return Usage;
    if (GetModuleHandleA("winmm.dll"))
        return WinmmAlreadyLoaded;
    // With a library at the designed path the fallback, which this child is for, never runs.
    if (GetFileAttributesA(platform::winmm::DesignedLibraryPath) != INVALID_FILE_ATTRIBUTES)
        return DesignedPathTaken;
    platform::sndPlaySoundA(argv[1], SoundFlags);
    const HMODULE winmm = GetModuleHandleA("winmm.dll");
    if (!winmm)
        return NothingBound;
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(winmm, path, MAX_PATH);
    std::printf("%s\n", path);
    return length > 0 && length < MAX_PATH && inSystemFolder(path) ? SystemWinmm : OtherWinmm;
}
