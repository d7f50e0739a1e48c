/* The floor for start-up on Windows: the title window written against Win32 alone, with
 * nothing of Qt. The same caption, style (and so client size), place, three texts, faces,
 * sizes and colours as the title window; each face is the first of the title window's
 * stand-ins that the system has, as Qt picks it. */
#define WIN32_LEAN_AND_MEAN
#define UNICODE
#include <windows.h>

#ifndef ZARVOLT_MAKERS_NOTICE
#define ZARVOLT_MAKERS_NOTICE "Made by the Zarvolt makers"
#endif
#define WIDEN2(text) L##text
#define WIDEN(text) WIDEN2(text)

static const wchar_t *const faces[] = {L"Microsoft Sans Serif", L"Liberation Sans", L"Arimo",
                                       L"Nimbus Sans", L"DejaVu Sans"};

#define GREEN RGB(0, 128, 0)
#define BLACK RGB(0, 0, 0)

struct text
{
    const wchar_t *words;
    RECT place;
    int points; /* in hundredths */
    COLORREF fill, ink;
    UINT align;
    HFONT font;
};

static struct text texts[] = {
    {L"Zarvolt", {88, 72, 88 + 257, 72 + 37}, 2400, GREEN, BLACK, DT_CENTER | DT_TOP},
    {L"Version 2", {192, 120, 192 + 113, 120 + 17}, 1200, BLACK, GREEN, DT_LEFT | DT_VCENTER},
    {WIDEN(ZARVOLT_MAKERS_NOTICE),
     {232, 160, 232 + 146, 160 + 13},
     825,
     GREEN,
     BLACK,
     DT_LEFT | DT_VCENTER},
};

static int CALLBACK found(const LOGFONTW *font, const TEXTMETRICW *metric, DWORD type, LPARAM seen)
{
    (void)font, (void)metric, (void)type;
    *(BOOL *)seen = TRUE;
    return 0;
}

static const wchar_t *firstFace(HDC dc)
{
    for (int i = 0; i < (int)(sizeof faces / sizeof *faces); ++i) {
        LOGFONTW wanted = {0};
        BOOL seen = FALSE;
        wanted.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(wanted.lfFaceName, faces[i], LF_FACESIZE);
        EnumFontFamiliesExW(dc, &wanted, found, (LPARAM)&seen, 0);
        if (seen)
            return faces[i];
    }
    return faces[0];
}

static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, GetStockObject(BLACK_BRUSH));
        SetBkMode(dc, TRANSPARENT);
        for (int i = 0; i < (int)(sizeof texts / sizeof *texts); ++i) {
            HBRUSH fill = CreateSolidBrush(texts[i].fill);
            FillRect(dc, &texts[i].place, fill);
            DeleteObject(fill);
            SelectObject(dc, texts[i].font);
            SetTextColor(dc, texts[i].ink);
            DrawTextW(dc, texts[i].words, -1, &texts[i].place,
                      texts[i].align | DT_SINGLELINE | DT_NOPREFIX);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show)
{
    (void)previous, (void)line;
    HDC screen = GetDC(NULL);
    const wchar_t *face = firstFace(screen);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    for (int i = 0; i < (int)(sizeof texts / sizeof *texts); ++i) {
        struct text *t = &texts[i];
        t->font = CreateFontW(-MulDiv(t->points, dpi, 7200), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
        /* Each label fits its text, as the title window's do. */
        SIZE size;
        TEXTMETRICW metric;
        SelectObject(screen, t->font);
        GetTextExtentPoint32W(screen, t->words, lstrlenW(t->words), &size);
        GetTextMetricsW(screen, &metric);
        t->place.right = t->place.left + size.cx;
        t->place.bottom = t->place.top + metric.tmHeight + 1;
    }
    ReleaseDC(NULL, screen);

    WNDCLASSW type = {0};
    type.lpfnWndProc = procedure;
    type.hInstance = instance;
    type.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    type.hIcon = LoadIconW(NULL, (LPCWSTR)IDI_APPLICATION);
    type.hbrBackground = GetStockObject(BLACK_BRUSH);
    type.lpszClassName = L"ZarvoltTitle";
    if (!RegisterClassW(&type))
        return 1;
    /* The title window's style under Qt: a fixed frame with a caption, the system menu and a
     * minimise box; its outer rectangle is the design's. */
    HWND window = CreateWindowExW(WS_EX_WINDOWEDGE, type.lpszClassName, L"Zarvolt",
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                      WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                  76, 115, 491, 268, NULL, NULL, instance, NULL);
    if (!window)
        return 1;
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return (int)message.wParam;
}
