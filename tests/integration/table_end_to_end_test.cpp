// Separate client processes, headless, log in as guests against the real server, pick the same
// table from the command line, meet, play the whole match with the autopilot and report the
// same places and the same last board hash.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/integration/server_process.h"

namespace zx::itest {
namespace {

#ifdef ZX_CLIENT_BINARY
struct Client {
  FILE* out = nullptr;
  nlohmann::json report;
};

// Starts one client at `table`; its report is read by finish().
Client start(const ServerProcess& server, const std::string& table, const std::string& name) {
  const std::string command =
      std::string("SDL_AUDIODRIVER=dummy ") + ZX_CLIENT_BINARY +
      " --headless --server ws://127.0.0.1:" + std::to_string(server.port()) + " --data " +
      server.dir() + "/" + name + " --login guest --table " + table +
      " --speed 40 --after 12000 2>" + server.dir() + "/" + name + ".log";
  return Client{::popen(command.c_str(), "r"), {}};
}

void finish(Client& c) {
  ASSERT_TRUE(c.out);
  std::string text;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, c.out)) text += buffer;
  EXPECT_EQ(::pclose(c.out), 0);
  c.report = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(c.report.is_object()) << text;
}

// Waits until the client's log says it created its room, so the others find it.
bool waitForRoom(const ServerProcess& server, const std::string& name) {
  for (int i = 0; i < 600; ++i) {
    std::ifstream log(server.dir() + "/" + name + ".log");
    std::stringstream text;
    text << log.rdbuf();
    if (text.str().find("created room") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int humansIn(const nlohmann::json& places) {
  int n = 0;
  for (auto& [id, place] : places.items()) n += id.find("_BOT") == std::string::npos;
  return n;
}

TEST(TableEndToEnd, ClientsThatPickTheSameTableMeetAndAgreeOnTheResult) {
  ServerProcess server;
  ASSERT_TRUE(server.start({"--max-http-per-s-per-ip", "0", "--max-events-per-s", "0"}))
      << server.log();
  // Two humans and two bots at one table, four humans at another, at the same time. Each
  // table's first client creates the room before the others look (two searches at the same
  // instant would each create one).
  std::vector<Client> four, two;
  four.push_back(start(server, "Quick:FourPlayer:2000", "four0"));
  two.push_back(start(server, "Quick:FourPlayer:500", "two0"));
  ASSERT_TRUE(waitForRoom(server, "four0") && waitForRoom(server, "two0"));
  for (int i = 1; i < 4; ++i)
    four.push_back(start(server, "Quick:FourPlayer:2000", "four" + std::to_string(i)));
  two.push_back(start(server, "Quick:FourPlayer:500", "two1"));
  for (auto* group : {&four, &two})
    for (Client& c : *group) finish(c);

  auto expectAgreement = [](const std::vector<Client>& group, int humans) {
    const nlohmann::json& first = group[0].report;
    EXPECT_TRUE(first["match_over"].get<bool>()) << first.dump();
    EXPECT_EQ(first["places"].size(), 4u) << first.dump();
    EXPECT_EQ(humansIn(first["places"]), humans) << first.dump();
    EXPECT_GT(first["turns"].get<int>(), 10);
    for (const Client& c : group) {
      EXPECT_TRUE(c.report["match_over"].get<bool>()) << c.report.dump();
      EXPECT_TRUE(c.report["places"].contains(c.report["player_id"].get<std::string>()));
      EXPECT_EQ(c.report["places"], first["places"]) << c.report.dump() << "\n" << first.dump();
      EXPECT_EQ(c.report["board_hash"], first["board_hash"]);
      EXPECT_EQ(c.report["turns"], first["turns"]);
    }
  };
  {
    SCOPED_TRACE("four humans");
    expectAgreement(four, 4);
  }
  {
    SCOPED_TRACE("two humans and two bots");
    expectAgreement(two, 2);
  }
}
#endif

}  // namespace
}  // namespace zx::itest
