/*
 * Shows local notifications after a delay, on the desktop over D-Bus or in the log. schedule()
 * parks a timed call in pending_ under the game's id; when it fires, show() moves the id on to
 * shown_, paired with the number the desktop gave it. That number lets a later notification with
 * the same id replace the old one and lets cancel() close it. Built without ZX_HAVE_DBUS, the
 * class has no shown_ map and writes to the log.
 */
#include "services/desktop_notifications.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifdef ZX_HAVE_DBUS
#include <dbus/dbus.h>
#endif

namespace zx::services {

namespace {

#ifdef ZX_HAVE_DBUS
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The call below blocks its thread while it waits, so this bounds how long the game can stall on a
// slow desktop.
constexpr int kReplyTimeoutMs = 300;

// The session bus, opened on first use; null (said once) when there is none.
class SessionBus {
 public:
  ~SessionBus() {
    if (bus_) dbus_connection_unref(bus_);
  }
  DBusConnection* get() {
    // tried_ makes a failed connection final: later calls get null at once, with no second attempt
    // or log line. The same holds after close().
    if (bus_ || tried_) return bus_;
    tried_ = true;
    DBusError error;
    dbus_error_init(&error);
    // A private connection belongs to this object and may be closed by it; libdbus forbids closing
    // the shared one.
    bus_ = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus_) {
      spdlog::info("notifications: no session bus ({}); notifications go to the log",
                   error.message ? error.message : "unknown");
      dbus_error_free(&error);
      return nullptr;
    }
    // libdbus would otherwise end the whole process when the session bus goes away.
    dbus_connection_set_exit_on_disconnect(bus_, false);
    return bus_;
  }
  void close() {
    if (!bus_) return;
    // A private connection must be closed before its last reference is dropped. Clearing bus_
    // afterwards keeps the destructor from releasing it twice.
    dbus_connection_close(bus_);
    dbus_connection_unref(bus_);
    bus_ = nullptr;
  }

 private:
  DBusConnection* bus_ = nullptr;
  bool tried_ = false;
};

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout) -> id.
std::optional<uint32_t> notify(DBusConnection* bus, uint32_t replaces, const std::string& title,
                               const std::string& body) {
  DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "Notify");
  if (!call) return std::nullopt;
  const char* app = "Zandorix";
  const char* icon = "";
  const char* summary = title.c_str();
  const char* text = body.c_str();
  const int32_t expire = -1;
  DBusMessageIter args, actions, hints;
  dbus_message_iter_init_append(call, &args);
  // The arguments must go in the order and types of the signature above. The && chain stops at the
  // first failed append, and a message that is not complete is not sent.
  bool ok = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app) &&
            dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
            dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon) &&
            dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary) &&
            dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &text);
  // No actions and no hints are offered, but both empty arrays must still be present for the
  // signature to match.
  ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
       dbus_message_iter_close_container(&args, &actions);
  ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
       dbus_message_iter_close_container(&args, &hints);
  ok = ok && dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expire);
  std::optional<uint32_t> id;
  if (ok) {
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus, call, kReplyTimeoutMs, &error);
    uint32_t got = 0;
    // Without a reply, or with one that is not a single number, id stays empty and show() falls
    // back to the log.
    if (reply && dbus_message_get_args(reply, &error, DBUS_TYPE_UINT32, &got, DBUS_TYPE_INVALID))
      id = got;
    else
      spdlog::info("notifications: the desktop did not take it ({})",
                   error.message ? error.message : "no answer");
    if (reply) dbus_message_unref(reply);
    dbus_error_free(&error);
  }
  dbus_message_unref(call);
  return id;
}

void closeShown(DBusConnection* bus, uint32_t id) {
  DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "CloseNotification");
  if (!call) return;
  // No answer is wanted, so the serial is null. Sending merely queues the message; the flush below
  // writes it out.
  if (dbus_message_append_args(call, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID))
    dbus_connection_send(bus, call, nullptr);
  dbus_connection_flush(bus);
  dbus_message_unref(call);
}
#endif

class DesktopNotifications : public Notifications {
 public:
  DesktopNotifications(Device& device, bool useDesktop)
      : device_(device), useDesktop_(useDesktop) {}
#ifdef ZX_HAVE_DBUS
  // Runs before the members are destroyed, so the bus is closed by the time SessionBus releases
  // itself.
  ~DesktopNotifications() override { bus_.close(); }
#endif

  void schedule(int id, const std::string& title, const std::string& body,
                double delaySeconds) override {
    // One waiting call per id: schedule(7, ..., 60) followed by schedule(7, ..., 10) shows one
    // notification, after 10 seconds. A negative delay counts as 0.
    pending_[id].cancel();
    pending_[id] = device_.scheduler().after(static_cast<float>(std::max(0.0, delaySeconds)),
                                             [this, id, title, body] { show(id, title, body); });
  }

  void cancel(int id) override {
    if (auto it = pending_.find(id); it != pending_.end()) {
      it->second.cancel();
      pending_.erase(it);
    }
#ifdef ZX_HAVE_DBUS
    if (auto it = shown_.find(id); it != shown_.end()) {
      if (DBusConnection* bus = bus_.get()) closeShown(bus, it->second);
      shown_.erase(it);
    }
#endif
  }

  void cancelAll() override {
    // The ids are copied first because cancel() erases from both maps, which would break a loop
    // running over them. An id that is both shown and scheduled again is listed twice; its second
    // cancel() finds nothing.
    std::vector<int> ids;
    for (const auto& [id, handle] : pending_) ids.push_back(id);
#ifdef ZX_HAVE_DBUS
    for (const auto& [id, shown] : shown_) ids.push_back(id);
#endif
    for (int id : ids) cancel(id);
  }

 private:
  void show(int id, const std::string& title, const std::string& body) {
    pending_.erase(id);
#ifdef ZX_HAVE_DBUS
    if (useDesktop_)
      if (DBusConnection* bus = bus_.get()) {
        // 0 asks the desktop for a new notification; another number replaces the one already shown
        // under it.
        const uint32_t replaces = shown_.count(id) ? shown_[id] : 0;
        if (auto shownId = notify(bus, replaces, title, body)) {
          shown_[id] = *shownId;
          return;
        }
      }
#endif
    (void)useDesktop_;
    // Reached when the desktop is switched off, not built in, not reachable or did not take the
    // notification.
    spdlog::info("notification {}: {}: {}", id, title, body);
  }

  Device& device_;
  bool useDesktop_;
  std::map<int, CallHandle> pending_;
#ifdef ZX_HAVE_DBUS
  SessionBus bus_;
  std::map<int, uint32_t> shown_;  // our id to the desktop's
#endif
};

}  // namespace

std::shared_ptr<Notifications> makeDesktopNotifications(Device& device, bool useDesktop) {
  return std::make_shared<DesktopNotifications>(device, useDesktop);
}

}  // namespace zx::services
