// A stand-in winmm with only sndPlaySoundA, which writes each call to the file named by
// ZARVOLT_FAKE_WINMM_LOG instead of playing it: the tests place it where a program could load
// it from, and see whether the program did.
#include <cstdio>

#include <windows.h>

extern "C" __declspec(dllexport) BOOL WINAPI sndPlaySoundA(LPCSTR path, UINT flags)
{
    char log[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("ZARVOLT_FAKE_WINMM_LOG", log, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return FALSE;
    std::FILE *file = std::fopen(log, "a");
    if (!file)
        return FALSE;
    std::fprintf(file, "%s %u\n", path ? path : "(null)", flags);
    std::fclose(file);
    return TRUE;
}
