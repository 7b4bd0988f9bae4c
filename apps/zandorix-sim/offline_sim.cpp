#include <cstdio>
// Stub until the pass-and-play game exists.
int runOfflineSim(int, char**) { std::fprintf(stderr, "offline simulation not built yet\n"); return 2; }
