// Prints the place and size of every visible top-level window with a caption, as Windows
// has them (GetWindowRect: the outer rectangle, frame and caption included), one a line:
//
//   x y width height caption
#include <cstdio>

#include <windows.h>

static BOOL CALLBACK print(HWND window, LPARAM)
{
    char caption[256];
    RECT outer;
    if (IsWindowVisible(window) && GetWindowTextA(window, caption, sizeof caption) > 0 &&
        GetWindowRect(window, &outer))
        std::printf("%ld %ld %ld %ld %s\n", outer.left, outer.top, outer.right - outer.left,
                    outer.bottom - outer.top, caption);
    return TRUE;
}

int main()
{
    return EnumWindows(print, 0) ? 0 : 1;
}
