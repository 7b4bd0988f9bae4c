/*
 * Encodes notes that cluster nodes exchange and decodes them again in one process, so a change to
 * one side of a format fails here. Bodies that are not well formed must decode to nothing. The
 * node directory is driven with time points passed in by the test, so a node can fall silent
 * without any waiting.
 */
#include <gtest/gtest.h>

#include "server/cluster/bus_messages.h"
#include "server/cluster/node_directory.h"

namespace zx::server::cluster {
namespace {

TEST(ClusterMessages, WhatOneNodeWritesTheOtherReads) {
  PresenceNote p{
      "node2", PeerPresence{"P1", true, protocol::chat::Status::Playing, true, "m", {"F1", "F2"}}};
  auto back = decodePresence(encode(p));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->node, "node2");
  EXPECT_EQ(back->presence.status, protocol::chat::Status::Playing);
  EXPECT_EQ(back->presence.friends, p.presence.friends);
  auto epoch = decodeEpoch(encode(EpochNote{"P1", 3, 1700000000}));
  ASSERT_TRUE(epoch);
  EXPECT_EQ(epoch->epoch, 3);
  auto node = decodeNode(encode(NodeNote{"node1", "ws://127.0.0.2:7350"}));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->url, "ws://127.0.0.2:7350");
}

TEST(ClusterMessages, MalformedBodiesAreRefused) {
  // Each body goes through both decoders below, so an entry must be wrong as a node note and as a
  // presence note; a body valid for either one cannot be listed here.
  const std::vector<std::string> bad = {
      "",
      "not json",
      "[]",
      R"({"node":"node1"})",
      R"({"node":"Node 1","url":"ws://x"})",
      R"({"node":"n","user":"u","online":true,"status":99,"has_message":false,"message":"",
          "friends":[]})",
      R"({"node":"n","user":"u","online":"yes","status":2,"has_message":false,"message":"",
          "friends":[]})",
      R"({"node":"n","user":"u","online":true,"status":2,"has_message":false,"message":"",
          "friends":[1]})",
  };
  for (const auto& body : bad) {
    EXPECT_FALSE(decodeNode(body)) << body;
    EXPECT_FALSE(decodePresence(body)) << body;
  }
  // A number written as a quoted string is refused, not converted.
  EXPECT_FALSE(decodeBalance(R"({"player":"p","balance":"12"})"));
  EXPECT_FALSE(decodePrivate(R"({"from":"a","target":"b"})"));
}

TEST(NodeDirectory, ANodeSilentPastTheTimeOutOrLeavingIsGoneAndItsKeysComeBack) {
  using namespace std::chrono_literals;
  NodeDirectory d("node1", "ws://a", 2s);
  const auto t0 = NodeDirectory::Clock::time_point{} + 100s;
  EXPECT_TRUE(d.beat("node2", "ws://b", t0));
  EXPECT_FALSE(d.beat("node2", "ws://b", t0 + 1s));
  EXPECT_TRUE(d.beat("node3", "ws://c", t0));
  int elsewhere = 0;
  for (int i = 0; i < 100; ++i) elsewhere += d.elsewhere("k" + std::to_string(i)).has_value();
  // With three nodes an even split would place about 67 of the 100 keys elsewhere; 30 leaves room
  // for an uneven one.
  EXPECT_GT(elsewhere, 30);
  // At t0 + 2.5 s node2 has been silent for 1.5 s and node3 for 2.5 s, so only node3 is past the 2
  // s limit.
  EXPECT_EQ(d.expire(t0 + 2500ms), std::vector<std::string>{"node3"});
  EXPECT_TRUE(d.leave("node2"));
  EXPECT_EQ(d.nodes(), std::vector<std::string>{"node1"});
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(d.elsewhere("k" + std::to_string(i)));
}

}  // namespace
}  // namespace zx::server::cluster
