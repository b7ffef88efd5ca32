/*
 * Clears and reads a window's title properties directly on the X server, through the XCB
 * connection that Qt's xcb platform already holds. Both functions do nothing when Qt runs on
 * another platform or when the widget has no native window yet. Atoms are looked up by name on
 * each call. Each reply is freed with std::free, because XCB allocates replies with malloc.
 */
#include "native_title.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace yfs::qt {

namespace {

xcb_connection_t* XConnection() {
  // Returns null for any platform plugin other than xcb, so callers never touch X when running
  // elsewhere.
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  // Passes only_if_exists as 0, so the server creates the atom if it does not exist yet.
  const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                       &std::free);
  // Returns XCB_ATOM_NONE when the request fails.
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

void ClearNativeTitle(QWidget& window) {
  xcb_connection_t* c = XConnection();
  // Checks windowHandle first, so that winId, which would create a native window, is only called
  // on a window that already has one.
  if (!c || !window.windowHandle()) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  // Writes zero bytes in replace mode, which leaves the property present but empty.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"), 8, 0, "");
  xcb_flush(c);
}

std::optional<QString> NativeTitle(const QWidget& window) {
  xcb_connection_t* c = XConnection();
  if (!c || !window.windowHandle()) return std::nullopt;
  // Reads at most 1024 32-bit units, that is 4096 bytes, of _NET_WM_NAME, whatever its type.
  const auto cookie = xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), Atom(c, "_NET_WM_NAME"),
                                       XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                                        &std::free);
  // A failed reply gives an empty string instead of nullopt, so on X a caller cannot tell a failed
  // read from an empty title.
  if (!reply) return QString();
  return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
}

}  // namespace yfs::qt
