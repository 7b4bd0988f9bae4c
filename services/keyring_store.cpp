/*
 * Keeps credentials in the desktop's secret service through libsecret, with a file store as the
 * substitute when a keyring call fails. openKeyringStore() first probes the service and returns
 * null if it can't be used, leaving the choice of another store to the caller. The libsecret calls
 * are synchronous, so each runs under withDeadline(), which bounds how long an unanswered prompt
 * or a hung service can hold up the calling thread.
 */
#include "services/keyring_store.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <string_view>

#include "services/credential_store.h"

#ifdef ZX_HAVE_LIBSECRET
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace zx::services {

#ifdef ZX_HAVE_LIBSECRET
namespace {

constexpr auto kProbeDeadline = std::chrono::seconds(2);
constexpr auto kCallDeadline = std::chrono::seconds(3);

// The schema name and both attribute names take part in the lookup: after renaming one, secrets
// stored earlier are no longer found. The entry with the null name ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema s = {"zandorix.Credential",
                                 SECRET_SCHEMA_NONE,
                                 {{"device", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// Runs fn(cancellable) and cancels it when it takes longer than `deadline`.
template <class Fn>
auto withDeadline(std::chrono::milliseconds deadline, Fn fn) {
  GCancellable* cancellable = g_cancellable_new();
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    // The predicate covers both a spurious wakeup and an fn that finished before the wait began.
    if (!cv.wait_for(lock, deadline, [&] { return done; })) g_cancellable_cancel(cancellable);
  });
  auto result = fn(cancellable);
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_one();
  watchdog.join();
  g_object_unref(cancellable);
  return result;
}

// Only the error's text is logged: libsecret never puts the secret in it.
void logError(const char* what, GError* error) {
  // A lookup that simply finds nothing sets no error, so it is not logged.
  if (!error) return;
  spdlog::warn("keyring: {}: {}", what, error->message);
  g_error_free(error);
}

class KeyringCredentialStore final : public CredentialStore {
 public:
  // Relies on device_ being declared before fallback_: members are initialised in that order, so
  // the path is copied before it is moved away.
  explicit KeyringCredentialStore(std::string dataDir)
      : device_(dataDir), fallback_(std::move(dataDir)) {}

  bool store(const std::string& key, const std::string& secret) override {
    const std::string label = "Zandorix " + key;
    const bool stored = withDeadline(kCallDeadline, [&](GCancellable* c) {
      GError* error = nullptr;
      // The attributes are name and value pairs closed by a null pointer, and must match the
      // schema.
      const gboolean ok = secret_password_store_sync(
          schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), c, &error, "device",
          device_.c_str(), "key", key.c_str(), nullptr);
      logError("store", error);
      return ok == TRUE;
    });
    if (!stored) return fallback_.store(key, secret);
    // Once the keyring has the secret, a copy left in the file from an earlier failure must not
    // linger.
    fallback_.remove(key);
    return true;
  }

  std::optional<std::string> load(const std::string& key) const override {
    auto found = withDeadline(kCallDeadline, [&](GCancellable* c) -> std::optional<std::string> {
      GError* error = nullptr;
      gchar* secret = secret_password_lookup_sync(schema(), c, &error, "device", device_.c_str(),
                                                  "key", key.c_str(), nullptr);
      logError("lookup", error);
      if (!secret) return std::nullopt;
      std::string out(secret);
      // libsecret allocated this string, so its own function has to free it.
      secret_password_free(secret);
      return out;
    });
    // The file is asked both when the key is unknown to the keyring and when the lookup failed or
    // was cancelled.
    return found ? found : fallback_.load(key);
  }

  void remove(const std::string& key) override {
    withDeadline(kCallDeadline, [&](GCancellable* c) {
      GError* error = nullptr;
      secret_password_clear_sync(schema(), c, &error, "device", device_.c_str(), "key", key.c_str(),
                                 nullptr);
      logError("clear", error);
      // A dummy value, since withDeadline() stores what fn returns.
      return 0;
    });
    // Done whatever the keyring answered, as either place may hold the secret.
    fallback_.remove(key);
  }

 private:
  std::string device_;  // the data folder tells this device's secrets from another's
  FileCredentialStore fallback_;
};

// Opening a session makes the service really respond. It counts as absent if that takes over 2
// seconds.
bool keyringAnswers() {
  return withDeadline(kProbeDeadline, [](GCancellable* c) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, c, &error);
    if (!service) {
      spdlog::info("keyring: not reachable ({}); credentials go to an owner-only file",
                   error ? error->message : "no service");
      if (error) g_error_free(error);
      return false;
    }
    g_object_unref(service);
    return true;
  });
}

}  // namespace
#endif

// Returns null when the setting is exactly "off", when built without libsecret, when there is no
// session bus or when the probe fails.
std::shared_ptr<CredentialStore> openKeyringStore(const std::string& dataDir) {
  const char* setting = std::getenv("ZANDORIX_KEYRING");
  if (setting && std::string_view(setting) == "off") return nullptr;
#ifdef ZX_HAVE_LIBSECRET
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // The cheap checks come first, so a machine without a session bus does not wait for the probe.
  if (!bus || !*bus || !keyringAnswers()) return nullptr;
  return std::make_shared<KeyringCredentialStore>(dataDir);
#else
  (void)dataDir;
  return nullptr;
#endif
}

}  // namespace zx::services
