// zandorix-sim: whole games on virtual time, one JSON line of results.
//   --offline ...   pass-and-play games through the board's buttons (offline_sim.cpp)
//   otherwise       online and bot matches over the in-memory services (match_sim.cpp)
#include <cstring>

int runOfflineSim(int argc, char** argv);
int runMatchSim(int argc, char** argv);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--offline") == 0) return runOfflineSim(argc, argv);
  return runMatchSim(argc, argv);
}
