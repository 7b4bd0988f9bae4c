// The match-finding screen reached from separate headless client processes against the real
// server: their closing reports show a private room's code, a public table where the other
// player has arrived, with the countdown still running, and a seat the server refused for coins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

#ifdef ZX_CLIENT_BINARY
// A client that picks `table` after a guest login and reports after `seconds` on the screen.
FILE* startClient(const ServerProcess& server, const std::string& table, const std::string& name,
                  double seconds) {
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy ") + ZX_CLIENT_BINARY +
      " --headless --server ws://127.0.0.1:" + std::to_string(server.port()) + " --data " +
      server.dir() + "/" + name + " --login guest --table " + table + " --after " +
      std::to_string(seconds) + " 2>" + server.dir() + "/" + name + ".log";
  return ::popen(command.c_str(), "r");
}

// The client's closing JSON line.
nlohmann::json finishReport(FILE* out) {
  std::string text;
  char buffer[1024];
  while (out && std::fgets(buffer, sizeof buffer, out)) text += buffer;
  EXPECT_EQ(out ? ::pclose(out) : -1, 0);
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  EXPECT_TRUE(j.is_object()) << text;
  return j.is_object() ? j : nlohmann::json::object();
}

// Its match-finding screen.
nlohmann::json finishClient(FILE* out) {
  nlohmann::json j = finishReport(out);
  EXPECT_TRUE(j["match_finding"].is_object()) << j.dump();
  return j["match_finding"].is_object() ? j["match_finding"] : nlohmann::json::object();
}

bool logSays(const ServerProcess& server, const std::string& name, const std::string& what) {
  for (int i = 0; i < 600; ++i) {
    std::ifstream log(server.dir() + "/" + name + ".log");
    std::stringstream text;
    text << log.rdbuf();
    if (text.str().find(what) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(MatchFindingHeadless, APrivateRoomShowsItsCodeAndWaitsForFriends) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0"})) << server.log();
  const nlohmann::json screen = finishClient(startClient(server, "Classic:Private:500", "p", 4));
  EXPECT_EQ(screen["shown"], true) << screen.dump();
  const std::string code = screen["code"].is_string() ? screen["code"].get<std::string>() : "";
  EXPECT_EQ(code.size(), 8u) << screen.dump();
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
  EXPECT_EQ(screen["start_button"], "waiting") << "alone, the creator cannot start yet";
  EXPECT_TRUE(screen["countdown"].is_null()) << "no bots come to a private room";
  for (const auto& slot : screen["slots"]) {
    EXPECT_EQ(slot["state"], "waiting");
    EXPECT_EQ(slot["invite"], true);
  }
}

TEST(MatchFindingHeadless, TheSecondPlayerAtATableSitsInTheFirstsWaitingSeat) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0"})) << server.log();
  // The first reports while the second is still there; the second stays until the first left.
  FILE* first = startClient(server, "Classic:FourPlayer:2000", "first", 9);
  ASSERT_TRUE(logSays(server, "first", "created room"));
  FILE* second = startClient(server, "Classic:FourPlayer:2000", "second", 12);
  const nlohmann::json host = finishClient(first);
  const nlohmann::json joiner = finishClient(second);
  EXPECT_EQ(host["seated"], 2) << host.dump();
  EXPECT_EQ(host["slots"][0]["state"], "filled") << host.dump();
  EXPECT_EQ(host["slots"][0]["name"].get<std::string>().rfind("Guest", 0), 0u) << host.dump();
  EXPECT_EQ(host["slots"][1]["state"], "waiting");
  EXPECT_TRUE(host["countdown"].is_number()) << "bots still on their way: " << host.dump();
  EXPECT_EQ(joiner["shown"], true) << "the first's leaving leaves the second searching";
}

TEST(MatchFindingHeadless, ASeatTheServerRefusesForCoinsSaysItsReasonAndTheMenuChecksFirst) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0"})) << server.log();
  // The table automation picks the table as the menu would, past the menu's own check: the
  // server's refusal reaches the match-finding screen.
  const nlohmann::json refused =
      finishReport(startClient(server, "Classic:TwoPlayer:10000", "poor", 20));
  EXPECT_EQ(refused["match_finding"]["failed_to_join"], true) << refused.dump();
  EXPECT_EQ(refused["match_finding"]["failed_text"],
            "Not enough coins: the stake is 10000, the balance 5000.")
      << refused.dump();
  EXPECT_TRUE(refused["message"].is_null()) << refused.dump();
  // VS COMPUTER goes through the menu's check, which says it before any table is asked for.
  const nlohmann::json menu =
      finishReport(startClient(server, "Classic:TwoPlayer:10000 --vs-computer", "poorer", 20));
  EXPECT_EQ(menu["screen"], "MenuScene") << menu.dump();
  EXPECT_EQ(menu["message"], "Not enough coins. Spin the wheel or watch a video to get more.")
      << menu.dump();
}
#endif

}  // namespace
}  // namespace zx::itest
