#include "windowframe.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>

#include <xcb/xcb.h>

namespace {

// Where the program does not run on X11 (a native Wayland session, the offscreen platform),
// the frame Qt has.
std::optional<QMargins> frameFromStyle(QWindow *window)
{
    if (!window || !window->handle())
        return std::nullopt;
    return window->frameMargins();
}

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

Reply<xcb_get_property_reply_t> property(xcb_connection_t *connection, xcb_window_t window,
                                         xcb_atom_t name, xcb_atom_t type, uint32_t longs)
{
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, window, name, type, 0, longs), nullptr));
}

// The _NET_FRAME_EXTENTS of a window: left, right, top, bottom, in the X server's pixels.
// Qt's pixels are larger on a scaled screen.
std::optional<QMargins> extentsOf(xcb_connection_t *connection, QWindow *window, xcb_atom_t extents)
{
    const auto reply =
        property(connection, xcb_window_t(window->winId()), extents, XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    const qreal scale = window->devicePixelRatio();
    const auto pixels = [scale](uint32_t value) { return qRound(value / scale); };
    return QMargins(pixels(values[0]), pixels(values[2]), pixels(values[1]), pixels(values[3]));
}

// Which of the wanted atoms the manager names in _NET_SUPPORTED.
template <std::size_t N>
std::array<bool, N> managerSupports(xcb_connection_t *connection, xcb_window_t root,
                                    xcb_atom_t supported, const std::array<xcb_atom_t, N> &wanted)
{
    std::array<bool, N> found = {};
    const auto reply = property(connection, root, supported, XCB_ATOM_ATOM, 1024);
    if (!reply || reply->format != 32)
        return found;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const auto *end = atoms + xcb_get_property_value_length(reply.get()) / 4;
    for (std::size_t i = 0; i < N; ++i)
        found[i] = wanted[i] && std::find(atoms, end, wanted[i]) != end;
    return found;
}

// An atom lasts as long as the X server, and the program keeps to one: each is asked for once,
// and those not known yet together, in one round trip. One no client has made yet comes back
// as none, and is asked for again next time, since a client may make it meanwhile.
template <std::size_t N>
std::array<xcb_atom_t, N> atomsNamed(xcb_connection_t *connection,
                                     const std::array<std::string_view, N> &names,
                                     bool onlyIfExists)
{
    static QHash<QByteArray, xcb_atom_t> known;
    std::array<xcb_atom_t, N> atoms = {};
    std::array<std::optional<xcb_intern_atom_cookie_t>, N> cookies;
    for (std::size_t i = 0; i < N; ++i) {
        atoms[i] = known.value(QByteArray(names[i].data(), qsizetype(names[i].size())));
        if (!atoms[i])
            cookies[i] = xcb_intern_atom(connection, onlyIfExists, uint16_t(names[i].size()),
                                         names[i].data());
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!cookies[i])
            continue;
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, *cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : XCB_ATOM_NONE;
        if (atoms[i])
            known.insert(QByteArray(names[i].data(), qsizetype(names[i].size())), atoms[i]);
    }
    return atoms;
}

xcb_atom_t atomNamed(xcb_connection_t *connection, std::string_view name, bool onlyIfExists)
{
    return atomsNamed(connection, std::array{name}, onlyIfExists)[0];
}

xcb_connection_t *connectionFor(QWindow *window)
{
    // Other platforms than xcb may give the X11 interface too (offscreen does), with no
    // connection behind it.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb") || !window ||
        !window->handle())
        return nullptr;
    return x11->connection();
}

xcb_window_t parentOf(xcb_connection_t *connection, xcb_window_t window, xcb_window_t *root)
{
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return XCB_WINDOW_NONE;
    *root = tree->root;
    return tree->parent;
}

// The window's client area on the screen, in the X server's pixels.
std::optional<QRect> serverGeometry(xcb_connection_t *connection, xcb_window_t window)
{
    const auto geometryCookie = xcb_get_geometry(connection, window);
    xcb_window_t root = XCB_WINDOW_NONE;
    parentOf(connection, window, &root);
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, geometryCookie, nullptr));
    if (!geometry || !root)
        return std::nullopt;
    const Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!place)
        return std::nullopt;
    return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
}

} // namespace

namespace {

// One filter for the program hears of every property set anew on its windows, and calls back
// whoever watches that property of that window while the window lasts.
class PropertyWatches : public QAbstractNativeEventFilter
{
public:
    static PropertyWatches &instance()
    {
        static PropertyWatches *watches = [] {
            auto *made = new PropertyWatches;
            QCoreApplication::instance()->installNativeEventFilter(made);
            return made;
        }();
        return *watches;
    }

    void add(QWindow *window, xcb_atom_t name, std::function<void()> changed)
    {
        m_watches.append({window, xcb_window_t(window->winId()), name, std::move(changed)});
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notice = static_cast<const xcb_property_notify_event_t *>(message);
        m_watches.removeIf([](const Watch &watch) { return !watch.window; });
        // A callback may add a watch; those it adds hear only of later changes.
        const auto watches = m_watches;
        for (const Watch &watch : watches) {
            if (watch.window && watch.window->handle() && notice->atom == watch.name &&
                notice->window == watch.id && xcb_window_t(watch.window->winId()) == watch.id)
                watch.changed();
        }
        return false;
    }

private:
    struct Watch
    {
        QPointer<QWindow> window;
        xcb_window_t id;
        xcb_atom_t name;
        std::function<void()> changed;
    };
    QList<Watch> m_watches;
};

void watchProperty(QWindow *window, std::string_view name, std::function<void()> changed)
{
    xcb_connection_t *connection = connectionFor(window);
    if (!connection)
        return;
    if (const xcb_atom_t atom = atomNamed(connection, name, false))
        PropertyWatches::instance().add(window, atom, std::move(changed));
}

// The name the window manager gives itself (_NET_WM_NAME of its _NET_SUPPORTING_WM_CHECK
// window), or nothing where there is none.
QByteArray managerName(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK", true);
    const xcb_atom_t wmName = atomNamed(connection, "_NET_WM_NAME", true);
    const xcb_atom_t utf8 = atomNamed(connection, "UTF8_STRING", true);
    if (!check || !wmName || !utf8)
        return {};
    const auto holder = property(connection, root, check, XCB_ATOM_WINDOW, 1);
    if (!holder || holder->format != 32 || xcb_get_property_value_length(holder.get()) != 4)
        return {};
    const auto id = *static_cast<const xcb_window_t *>(xcb_get_property_value(holder.get()));
    const auto reply = property(connection, id, wmName, utf8, 64);
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace

namespace platform {

std::optional<QPoint> clientPlaceFor(QWindow *, const QPoint &)
{
    return std::nullopt;
}

bool ownedWindowsOpenWhereAsked()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    xcb_connection_t *connection = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
    // weston's Xwayland opens a dialog that names its owner where it chooses, not where the
    // dialog asks, and then keeps the pointer's clicks on the owner from activating it.
    return !screen || managerName(connection, screen->root) != "Weston WM";
}

void watchAllowedActions(QWindow *window, std::function<void()> changed)
{
    watchProperty(window, "_NET_WM_ALLOWED_ACTIONS", std::move(changed));
}

void watchFrameExtents(QWindow *window, std::function<void()> changed)
{
    watchProperty(window, "_NET_FRAME_EXTENTS", std::move(changed));
}

std::optional<bool> managerOffersMinimise(QWindow *window)
{
    xcb_connection_t *connection = connectionFor(window);
    if (!connection)
        return false;
    const xcb_atom_t allowed = atomNamed(connection, "_NET_WM_ALLOWED_ACTIONS", true);
    const xcb_atom_t minimise = atomNamed(connection, "_NET_WM_ACTION_MINIMIZE", true);
    if (!allowed || !minimise)
        return false;
    const auto reply =
        property(connection, xcb_window_t(window->winId()), allowed, XCB_ATOM_ATOM, 64);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    if (reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const auto *end = atoms + xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, end, minimise) != end;
}

std::optional<QPoint> clientPlace(QWindow *window)
{
    xcb_connection_t *connection = connectionFor(window);
    if (!connection)
        return std::nullopt;
    const auto real = serverGeometry(connection, xcb_window_t(window->winId()));
    if (!real)
        return std::nullopt;
    const qreal scale = window->devicePixelRatio();
    return QPoint(qRound(real->x() / scale), qRound(real->y() / scale));
}

std::optional<QMargins> declaredFrameExtents(QWindow *window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return window && window->handle() ? std::optional(window->frameMargins()) : std::nullopt;
    xcb_connection_t *const connection = connectionFor(window);
    if (!connection)
        return std::nullopt;
    const xcb_atom_t extents = atomNamed(connection, "_NET_FRAME_EXTENTS", true);
    if (!extents)
        return std::nullopt;
    return extentsOf(connection, window, extents);
}

bool frameAskedOfManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

ExpectedFrame frameExtentsBeforeMapping(QWindow *window, std::chrono::milliseconds wait)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {frameFromStyle(window), true, true};
    xcb_connection_t *const connection = connectionFor(window);
    if (!connection)
        return {};
    const auto id = xcb_window_t(window->winId());

    // Asked together, so that they cost one round trip. An atom no client has made yet
    // comes back as none: then no manager uses it.
    const auto treeCookie = xcb_query_tree(connection, id);
    const auto atoms =
        atomsNamed(connection,
                   std::array<std::string_view, 3>{"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
                                                   "_NET_FRAME_EXTENTS"},
                   true);
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, treeCookie, nullptr));
    const auto [supported, request, extents] = atoms;
    if (!tree || !supported || !extents)
        return {};
    // KWin declares the frames it draws but names no request for them.
    const auto [answers, declares] =
        managerSupports(connection, tree->root, supported, std::array{request, extents});
    if (!answers)
        return {std::nullopt, false, declares};

    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, false, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));

    // The answer is a property the manager sets; its notice goes to Qt's own event queue,
    // so the property is read again until it is there.
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (const auto frame = extentsOf(connection, window, extents))
            return {frame, true, true};
        if (deadline.hasExpired())
            return {std::nullopt, true, true};
        QThread::usleep(200);
    }
}

Qt::WindowType unownedWindowType()
{
    // The type is told to the window manager, which treats a dialog as a secondary window.
    return Qt::Window;
}

} // namespace platform
