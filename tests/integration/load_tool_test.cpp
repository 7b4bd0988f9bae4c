// The load generator against the real server: every event it sends must come back to each
// room-mate once, in order, and its connections must live through the server's pings.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

#ifdef ZX_LOAD_BINARY
// Runs zandorix-load against `server` with `args`; its JSON line (null on failure).
nlohmann::json runLoad(const ServerProcess& server, const std::string& args) {
  const std::string command = std::string("timeout 120 ") + ZX_LOAD_BINARY +
                              " --server ws://127.0.0.1:" + std::to_string(server.port()) +
                              " --threads 2 " + args + " 2>&1";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return nullptr;
  std::string text, line;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, out)) {
    line += buffer;
    if (line.back() != '\n') continue;
    text = line;  // the JSON line comes last
    line.clear();
  }
  const int status = ::pclose(out);
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (status != 0 || !j.is_object()) {
    ADD_FAILURE() << "zandorix-load exited with " << status << ": " << text;
    return nullptr;
  }
  return j;
}

struct LoadRun {
  const char* name;
  std::vector<std::string> serverArgs;
  std::string loadArgs;
};

void PrintTo(const LoadRun& run, std::ostream* out) { *out << run.name; }

class LoadTool : public ::testing::TestWithParam<LoadRun> {};

// Rooms by name; timing burst and spread; sends far apart against a short idle time-out, so
// that every connection is pinged and must answer.
TEST_P(LoadTool, DeliversEveryEventToEveryRoomMateOnce) {
  ServerProcess server;
  std::vector<std::string> args{"--max-http-per-s-per-ip", "0", "--max-conn-per-ip", "0"};
  args.insert(args.end(), GetParam().serverArgs.begin(), GetParam().serverArgs.end());
  ASSERT_TRUE(server.start(args));
  const auto j = runLoad(server, "--clients 24 --room-size 4 " + GetParam().loadArgs);
  ASSERT_TRUE(j.is_object()) << server.log();
  EXPECT_EQ(j["connected"], 24);
  EXPECT_EQ(j["in_full_rooms"], 24);
  EXPECT_EQ(j["errors"], 0) << server.log();
  EXPECT_EQ(j["lost"], 0);
  EXPECT_EQ(j["reordered"], 0);
  EXPECT_EQ(j["send_dropped"], 0);
  EXPECT_GT(j["sent"].get<int>(), 0);
  EXPECT_EQ(j["delivered"].get<int>(), 3 * j["sent"].get<int>());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LoadTool,
    ::testing::Values(LoadRun{"Spread", {}, "--rate 20 --duration 1 --timing spread"},
                      LoadRun{"Burst", {}, "--rate 20 --duration 1 --timing burst"},
                      LoadRun{"WokenPerMessage", {}, "--rate 20 --duration 1 --poll-us 0"},
                      LoadRun{"Pinged", {"--idle-timeout-s", "2"}, "--rate 0.25 --duration 5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadToolRandomJoin, SeatsEveryoneAtATableOfTheirKind) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0", "--max-conn-per-ip", "0"}));
  const auto j = runLoad(server, "--clients 24 --random-join --tables 2,4");
  ASSERT_TRUE(j.is_object()) << server.log();
  // Everyone at once: those who find no room at the same moment each open one, so how many
  // rooms fill depends on timing; none may hold more than its seats or another table's players.
  EXPECT_EQ(j["seated"], 24);
  EXPECT_EQ(j["over_full_rooms"], 0);
  EXPECT_EQ(j["wrong_key"], 0);
  EXPECT_EQ(j["mixed_key_rooms"], 0);
  EXPECT_EQ(j["seated_twice"], 0);
  EXPECT_EQ(j["errors"], 0) << server.log();
}
#endif

}  // namespace
}  // namespace zx::itest
