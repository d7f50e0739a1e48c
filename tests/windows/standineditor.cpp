// An editor that is slow to come up: it waits before it reaches its message loop, or never
// reaches one, so that a caller waiting for it to be ready for input, or to end, is seen.
//
//   standin-editor.exe MILLISECONDS|never
#include <cstdlib>
#include <cstring>

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (__argc != 2)
        return 2;
    if (std::strcmp(__argv[1], "never") == 0) {
        Sleep(INFINITE);
        return 0;
    }
    Sleep(DWORD(std::strtoul(__argv[1], nullptr, 10)));
    // Waiting for a message is what marks a program ready for input.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
