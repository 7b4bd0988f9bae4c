// zandorix-replay: plays a match record (as the server keeps it, or as /v1/matches/mine hands
// it out) through the rules again, prints the board hash of every turn and the places, says
// where the record and the rules disagree, and checks a revealed dice seed against its hash and
// every throw. Exit code 0 when all agree, 1 when not, 2 for a file it cannot read.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "server/core/match_record.h"

namespace {

constexpr const char* kUsage =
    "usage: zandorix-replay RECORD.json [--quiet]\n"
    "  RECORD.json holds one match record, or the answer of /v1/matches/mine (every record in\n"
    "  it is replayed). Prints \"turn N hash H\" for every turn as the rules give it, the\n"
    "  places, each disagreement with the record, and whether the revealed seed checks out.\n";

int replayOne(const std::string& text, bool quiet) {
  std::string why;
  auto record = zx::server::parseMatchRecord(text, why);
  if (!record) {
    std::fprintf(stderr, "zandorix-replay: %s\n", why.c_str());
    return 2;
  }
  const auto report = zx::server::replayRecord(*record);
  std::printf("match %s: %zu players, %zu events\n", record->matchId.c_str(),
              record->players.size(), record->events.size());
  if (!quiet)
    for (std::size_t t = 0; t < report.turnHashes.size(); ++t)
      std::printf("turn %zu hash %016llx\n", t,
                  static_cast<unsigned long long>(report.turnHashes[t]));
  for (std::size_t p = 0; p < report.places.size(); ++p)
    std::printf("place %zu: %s\n", p + 1, report.places[p].c_str());
  for (const auto& d : report.disagreements) std::printf("DISAGREES: %s\n", d.c_str());
  if (record->seed.empty())
    std::printf("seed: not revealed\n");
  else
    std::printf("seed: %s\n", report.seedChecked ? "matches its hash and every throw"
                                                 : "does NOT reproduce the record");
  return report.disagreements.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const bool quiet = argc > 2 && std::string(argv[2]) == "--quiet";
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "zandorix-replay: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_discarded() && j.is_object() && j.contains("records") && j["records"].is_array()) {
    int worst = 0;
    for (const auto& one : j["records"])
      if (one.is_string()) worst = std::max(worst, replayOne(one.get<std::string>(), quiet));
    return worst;
  }
  return replayOne(text, quiet);
}
