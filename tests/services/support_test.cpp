// Small pieces of the client libraries.
#include <gtest/gtest.h>

#include "services/listener_set.h"
#include "services/url.h"

namespace zx::services {
namespace {

TEST(ServerUrl, ReadsSchemeHostPortAndPrefix) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    const char* port;
    const char* prefix;
  };
  // The second case drops the trailing slash, "/zx/" to "/zx", and the third falls back to port
  // 80. The refused ones are wss, an empty host, a port that is no number and a missing scheme.
  for (const Case& c :
       {Case{"ws://127.0.0.1:7350", true, "127.0.0.1", "7350", ""},
        Case{"http://game.example:8080/zx/", true, "game.example", "8080", "/zx"},
        Case{"ws://localhost", true, "localhost", "80", ""}, Case{"wss://x:1", false, "", "", ""},
        Case{"ws://:7350", false, "", "", ""}, Case{"ws://h:port", false, "", "", ""},
        Case{"127.0.0.1:7350", false, "", "", ""}}) {
    SCOPED_TRACE(c.url);
    auto a = parseServerUrl(c.url);
    // Has to be an ASSERT: the lines below dereference the result.
    ASSERT_EQ(a.has_value(), c.ok);
    if (!a) continue;
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->pathPrefix, c.prefix);
  }
}

TEST(ListenerSet, AddedDuringDispatchWaitsForTheNext) {
  struct L {
    int calls = 0;
  };
  ListenerSet<L> set;
  L a, b;
  set.add(a);
  set.add(a);  // once only
  // Adding b in the middle of the pass must not disturb it, and b is first called in the next one:
  // a ends at 2 calls, b at 1.
  set.forEach([&](L& l) {
    ++l.calls;
    set.add(b);
  });
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 0);
  set.forEach([](L& l) { ++l.calls; });
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace zx::services
