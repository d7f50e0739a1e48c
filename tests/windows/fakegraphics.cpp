// A stand-in for the Direct3D 9, Direct3D 11 and DXGI runtimes, copied under each of their
// names beside a program: it writes to the file named by ZARVOLT_FAKE_GRAPHICS_LOG that it was
// loaded, and each call of the entry points that describe or open a graphics card, which it
// then refuses. A program that draws no OpenGL or Direct3D has no reason to call any of them.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

HMODULE self = nullptr;

void write(const char *line)
{
    char log[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("ZARVOLT_FAKE_GRAPHICS_LOG", log, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    // Plain Win32 calls: the loader may hold its lock while DllMain writes.
    const HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line, DWORD(std::strlen(line)), &written, nullptr);
    CloseHandle(file);
}

// The file name of a module, without its folder.
const char *nameOf(HMODULE module, char (&path)[MAX_PATH])
{
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return "?";
    const char *name = path;
    for (const char *c = path; *c; ++c) {
        if (*c == '\\' || *c == '/')
            name = c + 1;
    }
    return name;
}

// "PROGRAM NAME CALL", NAME being the name this copy was loaded as.
void record(const char *call)
{
    char program[MAX_PATH], dll[MAX_PATH];
    char line[3 * MAX_PATH];
    std::snprintf(line, sizeof line, "%s %s %s\n", nameOf(nullptr, program), nameOf(self, dll),
                  call);
    write(line);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        record("loaded");
    }
    return TRUE;
}

extern "C" __declspec(dllexport) void *WINAPI Direct3DCreate9(UINT)
{
    record("Direct3DCreate9");
    return nullptr;
}

extern "C" __declspec(dllexport) HRESULT WINAPI Direct3DCreate9Ex(UINT, void **created)
{
    record("Direct3DCreate9Ex");
    if (created)
        *created = nullptr;
    return E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT WINAPI CreateDXGIFactory(const GUID &, void **created)
{
    record("CreateDXGIFactory");
    if (created)
        *created = nullptr;
    return E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT WINAPI CreateDXGIFactory1(const GUID &, void **created)
{
    record("CreateDXGIFactory1");
    if (created)
        *created = nullptr;
    return E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT WINAPI
    CreateDXGIFactory2(UINT, const GUID &, void **created)
{
    record("CreateDXGIFactory2");
    if (created)
        *created = nullptr;
    return E_FAIL;
}

// The Direct3D 11 device calls take more arguments than they use here; none is read.
extern "C" __declspec(dllexport) HRESULT WINAPI
    D3D11CreateDevice(void *, int, HMODULE, UINT, const void *, UINT, UINT, void **device, void *,
                      void **context)
{
    record("D3D11CreateDevice");
    if (device)
        *device = nullptr;
    if (context)
        *context = nullptr;
    return E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT WINAPI
    D3D11CreateDeviceAndSwapChain(void *, int, HMODULE, UINT, const void *, UINT, UINT,
                                  const void *, void **swapChain, void **device, void *,
                                  void **context)
{
    record("D3D11CreateDeviceAndSwapChain");
    for (void **out : {swapChain, device, context}) {
        if (out)
            *out = nullptr;
    }
    return E_FAIL;
}
