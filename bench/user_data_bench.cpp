// BM_UserDataUpdate: acknowledged user-data updates per second through the backend (ticket
// check, limits, one SQLite transaction committed in WAL mode) on a real database file. It
// writes what a phone writes at a match's end; the balance is the server's own and refused.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "server/core/backend_service.h"
#include "server/core/memory_store.h"
#include "server/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;
namespace bk = zx::protocol::backend;

void BM_UserDataUpdate(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("zx-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    auto opened = zx::server::openSqliteStore((dir / "zx.db").string());
    if (auto* e = std::get_if<std::string>(&opened)) {
      state.SkipWithError(e->c_str());
      return;
    }
    auto& store = *std::get<std::unique_ptr<zx::server::AccountStore>>(opened);
    zx::server::RecordingMailer mailer;
    zx::server::TokenSigner tokens(std::string(32, 'k'));
    zx::server::AccountSettings settings;
    zx::server::fastHashingForTests(settings);
    zx::server::BackendService backend(store, nullptr, mailer, tokens, settings,
                                       zx::server::systemNow());
    auto login = backend.handle("", bk::LoginWithCustomIdRequest{"bench-device", true});
    const std::string ticket = std::get<bk::LoginResponse>(login).sessionTicket;

    std::int64_t n = 0;
    // What a phone writes (the statistics, like the coins, are the server's).
    bk::UpdateUserDataRequest update{{{"PlayerName", ""}, {"AvatarIndex", ""}}, true};
    for (auto _ : state) {
      update.data["PlayerName"] = "Guest" + std::to_string(n * 100);
      update.data["AvatarIndex"] = std::to_string(n++ % 16);
      auto out = backend.handle(ticket, update);
      if (auto* e = std::get_if<bk::Error>(&out)) {
        state.SkipWithError(("update refused: " + e->message).c_str());
        break;
      }
      if (!std::holds_alternative<bk::Empty>(out)) {
        state.SkipWithError("update refused");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_UserDataUpdate)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
