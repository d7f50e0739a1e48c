#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace probe {

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// One top-level window as the probe has seen it through X events.
struct TrackedWindow
{
    Window id = 0;
    long pid = -1; // _NET_WM_PID, read when it is mapped
    std::string title;
    bool mapped = false;
    double mappedAt = -1;
    double firstPaintAt = -1; // first drawing into it since it was last mapped
    double lastDamageAt = -1;
    std::uint64_t damageCount = 0;
    Damage damage = 0;
};

// The X display as a user sees it: windows appear and get drawn (seen through the DAMAGE
// extension, which reports every drawing the server does into a window), pixels are read off
// the screen, and the pointer is moved and clicked through XTEST as a real mouse would.
class Desktop
{
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    // Handles X events until done() holds or timeoutMs pass; returns done()'s last answer.
    // done() is also asked at least every pollMs, events or not.
    bool waitFor(const std::function<bool()> &done, double timeoutMs, double pollMs = 5);
    // Handles events for the given time.
    void idle(double ms);

    // A mapped top-level window of the process, with that title when one is given; the one
    // mapped last when there are several.
    const TrackedWindow *mappedWindow(long pid, const std::string &title = {}) const;
    // A mapped top-level window that names no process (Tk's do not), mapped after `since`.
    const TrackedWindow *unclaimedWindow(double since) const;
    const TrackedWindow *window(Window id) const;

    // The window's area (without frame) and its frame's, in screen coordinates.
    Rect clientRect(Window id) const;
    Rect frameRect(Window id) const;

    // The screen's pixels in the area, 0xRRGGBB, row after row.
    std::vector<std::uint32_t> capture(const Rect &area) const;

    void movePointer(int x, int y);
    void press();
    void release();

private:
    void handle(XEvent &event);
    void track(Window id);
    void untrack(Window id);
    void readIdentity(TrackedWindow &window);

    Display *m_display = nullptr;
    Window m_root = 0;
    int m_damageEvent = 0;
    Atom m_netWmPid = 0, m_netWmName = 0, m_utf8 = 0;
    std::map<Window, TrackedWindow> m_windows;
};

} // namespace probe
