// zandorix: the game client. A portrait window by default; --headless plays on virtual time
// without one and can save what the screen would show.
#include <spdlog/spdlog.h>

#include <cstdio>

#include "apps/zandorix/headless_run.h"
#include "apps/zandorix/options.h"
#include "apps/zandorix/session_setup.h"

int main(int argc, char** argv) {
  std::string error;
  auto options = zx::app::parseOptions(argc, argv, error);
  if (!options) {
    if (!error.empty()) std::fprintf(stderr, "zandorix: %s\n", error.c_str());
    std::fputs(zx::app::usage(), error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  if (!zx::app::isKnownScreen(options->screen)) {
    std::fprintf(stderr, "zandorix: no screen named %s\n%s", options->screen.c_str(),
                 zx::app::usage());
    return 2;
  }
  return options->headless ? zx::app::runHeadless(*options) : zx::app::runWindow(*options);
}
