/*
 * Checks what lets nodes place keys without asking one another: the owner depends on the set of
 * nodes, not on their order, and taking a node out moves only the keys it held.
 */
#include "server/cluster/hash_ring.h"

#include <gtest/gtest.h>

#include <map>

namespace zx::server::cluster {
namespace {

std::vector<std::string> keys(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("table:key" + std::to_string(i));
  return out;
}

TEST(HashRing, SpreadsKeysOverTheNodesAndMovesOnlyTheGoneNodesKeys) {
  const HashRing three({"node1", "node2", "node3"});
  const HashRing two({"node1", "node3"});
  std::map<std::string, int> owned;
  int moved = 0;
  for (const auto& key : keys(3000)) {
    const std::string& before = three.ownerOf(key);
    ++owned[before];
    // Keys that node2 held have to move, so only the others count towards `moved`.
    if (before != "node2")
      moved += two.ownerOf(key) != before;
    else
      EXPECT_NE(two.ownerOf(key), "node2");
  }
  for (const auto& [node, count] : owned) EXPECT_GT(count, 600) << node;  // a fifth at least
  EXPECT_EQ(moved, 0) << "keys of the nodes that stay, stay";
}

TEST(HashRing, EveryNodeAgreesWhateverOrderItLearnedTheOthersIn) {
  const HashRing a({"node3", "node1", "node2"});
  const HashRing b({"node1", "node2", "node3"});
  for (const auto& key : keys(200)) EXPECT_EQ(a.ownerOf(key), b.ownerOf(key));
  // An empty ring has no owner to name and answers with an empty string.
  EXPECT_EQ(HashRing().ownerOf("x"), "");
}

}  // namespace
}  // namespace zx::server::cluster
