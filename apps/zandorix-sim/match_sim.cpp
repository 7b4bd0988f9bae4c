#include <cstdio>
// Stub until the match exists.
int runMatchSim(int, char**) { std::fprintf(stderr, "match simulation not built yet\n"); return 2; }
