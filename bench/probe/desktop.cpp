/*
 * Follows the top-level windows of an X display over one connection and sends pointer input
 * through it. After the constructor has subscribed to the root window, handle() keeps m_windows
 * current: windows enter on creation, get map and paint times, and leave on destruction. Events
 * are handled only inside waitFor() and idle(), so the lookups describe the state as of the last
 * such call, and the times are those of handling. Returned pointers lead into the map and hold
 * until that window is untracked.
 */
#include "desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <stdexcept>

#include "support/clock.h"

namespace probe {

using testsupport::nowMs;

namespace {

// Windows come and go under the probe's feet; a request on one that has just been destroyed
// is expected and harmless.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

Desktop::Desktop()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
    // Xlib's default handler ends the process on a protocol error. This replacement applies to the
    // whole process.
    XSetErrorHandler(ignoreErrors);
    int major = 0, minor = 0, error = 0, opcode = 0;
    if (!XTestQueryExtension(m_display, &error, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
    // The server assigns extension event numbers at run time; handle() adds XDamageNotify to
    // m_damageEvent to recognise drawing reports.
    if (!XQueryExtension(m_display, "DAMAGE", &opcode, &m_damageEvent, &error) ||
        !XDamageQueryExtension(m_display, &m_damageEvent, &error))
        throw std::runtime_error("the X server has no DAMAGE extension");
    XDamageQueryVersion(m_display, &major, &minor);
    m_root = DefaultRootWindow(m_display);
    m_netWmPid = XInternAtom(m_display, "_NET_WM_PID", False);
    m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    // Existing windows are not enumerated: only those created from here on are tracked.
    XSelectInput(m_display, m_root, SubstructureNotifyMask);
    XSync(m_display, False);
}

Desktop::~Desktop()
{
    XCloseDisplay(m_display);
}

bool Desktop::waitFor(const std::function<bool()> &done, double timeoutMs, double pollMs)
{
    const double deadline = nowMs() + timeoutMs;
    const int fd = ConnectionNumber(m_display);
    for (;;) {
        // The queue is emptied before poll(), because events Xlib has already read no longer make
        // the descriptor readable. XPending also sends off buffered requests.
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            handle(event);
        }
        if (done())
            return true;
        const double left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd pfd{fd, POLLIN, 0};
        // Sleeps for the time left or pollMs, whichever is shorter, but at least 1 ms: with 3 ms
        // left and pollMs 5 it waits 3, with 0.4 left it waits 1.
        poll(&pfd, 1, static_cast<int>(std::max(1.0, std::min(left, pollMs))));
    }
}

void Desktop::idle(double ms)
{
    waitFor([] { return false; }, ms, ms);
}

void Desktop::handle(XEvent &event)
{
    const double now = nowMs();
    if (event.type == m_damageEvent + XDamageNotify) {
        const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
        auto it = m_windows.find(damage.drawable);
        if (it == m_windows.end())
            return;
        TrackedWindow &window = it->second;
        ++window.damageCount;
        window.lastDamageAt = now;
        // Drawing before the map is counted but is no first paint; -1 means none has come since
        // the window was mapped.
        if (window.mapped && window.firstPaintAt < 0)
            window.firstPaintAt = now;
        return;
    }
    if (event.xany.send_event)
        return;
    switch (event.type) {
    case CreateNotify:
        if (event.xcreatewindow.parent == m_root && !event.xcreatewindow.override_redirect)
            track(event.xcreatewindow.window);
        break;
    case MapNotify: {
        auto it = m_windows.find(event.xmap.window);
        // A child of the root reports its map twice, through the root's mask and through its own;
        // the second report must not reset the times.
        if (it == m_windows.end() || it->second.mapped)
            break;
        it->second.mapped = true;
        it->second.mappedAt = now;
        it->second.firstPaintAt = -1;
        readIdentity(it->second);
        break;
    }
    case UnmapNotify: {
        auto it = m_windows.find(event.xunmap.window);
        if (it != m_windows.end())
            it->second.mapped = false;
        break;
    }
    case DestroyNotify:
        untrack(event.xdestroywindow.window);
        break;
    default:
        break;
    }
}

void Desktop::track(Window id)
{
    if (m_windows.contains(id))
        return;
    TrackedWindow window;
    window.id = id;
    // Watched from its creation on: the first drawing follows the map closely, and an event
    // mask set after it would miss it.
    XSelectInput(m_display, id, StructureNotifyMask);
    window.damage = XDamageCreate(m_display, id, XDamageReportRawRectangles);
    XWindowAttributes attributes;
    // A window mapped before its event mask took effect may send no further MapNotify, so its
    // state is asked for directly.
    if (XGetWindowAttributes(m_display, id, &attributes) && attributes.map_state == IsViewable) {
        window.mapped = true;
        window.mappedAt = nowMs();
        readIdentity(window);
    }
    m_windows.emplace(id, window);
}

void Desktop::untrack(Window id)
{
    auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    XDamageDestroy(m_display, it->second.damage);
    m_windows.erase(it);
}

void Desktop::readIdentity(TrackedWindow &window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(m_display, window.id, m_netWmPid, 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        // Xlib returns 32-bit properties as an array of long, whatever the size of long, hence the
        // cast.
        if (count == 1 && format == 32)
            window.pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    data = nullptr;
    // The length is in units of four bytes, so at most 1024 bytes of the title are read.
    if (XGetWindowProperty(m_display, window.id, m_netWmName, 0, 256, False, m_utf8, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        window.title.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
}

const TrackedWindow *Desktop::mappedWindow(long pid, const std::string &title) const
{
    const TrackedWindow *found = nullptr;
    for (const auto &[id, window] : m_windows) {
        if (window.mapped && window.pid == pid && (title.empty() || window.title == title) &&
            (!found || window.mappedAt > found->mappedAt))
            found = &window;
    }
    return found;
}

const TrackedWindow *Desktop::unclaimedWindow(double since) const
{
    // A pid of -1 is the initial value, kept by windows without a readable _NET_WM_PID.
    const TrackedWindow *found = mappedWindow(-1);
    return found && found->mappedAt >= since ? found : nullptr;
}

const TrackedWindow *Desktop::window(Window id) const
{
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : &it->second;
}

Rect Desktop::clientRect(Window id) const
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, id, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be the window manager's
    // frame, so the origin is translated to the root.
    XTranslateCoordinates(m_display, id, m_root, 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Rect Desktop::frameRect(Window id) const
{
    // The frame is the window manager's window that holds ours, a child of the root.
    Window current = id;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, current, &root, &parent, &children, &count))
            return {};
        if (children)
            XFree(children);
        // Without a reparenting window manager this holds at once, and the window is its own
        // frame.
        if (parent == root || parent == 0)
            break;
        current = parent;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, current, &attributes))
        return {};
    const int border = attributes.border_width;
    // X sizes leave out the border: a width of 300 with a border of 2 gives 304.
    return {attributes.x, attributes.y, attributes.width + 2 * border,
            attributes.height + 2 * border};
}

std::vector<std::uint32_t> Desktop::capture(const Rect &area) const
{
    std::vector<std::uint32_t> pixels;
    if (area.w <= 0 || area.h <= 0)
        return pixels;
    XImage *image = XGetImage(m_display, m_root, area.x, area.y, static_cast<unsigned>(area.w),
                              static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
    // An area reaching off the screen makes the request fail, and the result is empty.
    if (!image)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(area.w) * area.h);
    // With this layout a row can be read as whole words and masked to 0xRRGGBB; others go through
    // the slower XGetPixel.
    const bool fast = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < area.h; ++y) {
        const auto *row =
            reinterpret_cast<const std::uint32_t *>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < area.w; ++x)
            pixels.push_back(fast ? row[x] & 0xffffffu
                                  : static_cast<std::uint32_t>(XGetPixel(image, x, y)));
    }
    XDestroyImage(image);
    return pixels;
}

void Desktop::movePointer(int x, int y)
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
    XFlush(m_display);
}

void Desktop::press()
{
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XFlush(m_display);
}

void Desktop::release()
{
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XFlush(m_display);
}

} // namespace probe
