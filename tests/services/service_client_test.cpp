// The connection book-keeping the room and chat clients share, driven through a scripted
// transport so that each way a connection can end is reproduced exactly.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/headless.h"
#include "protocol/chat_codec.h"
#include "protocol/room_codec.h"
#include "services/chat_client.h"
#include "services/room_client.h"

namespace zx::services::testing {
namespace {

namespace ch = protocol::chat;
namespace rm = protocol::room;

// One transport the test plays the server of.
struct Pipe {
  // Filled in when the client opens the transport; the tests call these to act as the network, so
  // open has to come first.
  TransportEvents events;
  std::vector<Bytes> sent;
  bool closed = false;
};

// The client owns the transport, but the pipe is shared with the test, which can therefore still
// read what was sent and whether it was closed after the client has let the transport go.
class ScriptedTransport final : public Transport {
 public:
  explicit ScriptedTransport(std::shared_ptr<Pipe> pipe) : pipe_(std::move(pipe)) {}
  void open(TransportEvents events) override { pipe_->events = std::move(events); }
  void send(Bytes message) override { pipe_->sent.push_back(std::move(message)); }
  void flush() override {}
  // Only notes the call and sends no closed event back, so a client that waited for one before
  // reporting its own disconnect would fail.
  void close() override { pipe_->closed = true; }

 private:
  std::shared_ptr<Pipe> pipe_;
};

struct ScriptedServer {
  // Pipes are held by pointer, so a reference to one stays valid when a later connect makes the
  // vector grow.
  std::vector<std::shared_ptr<Pipe>> pipes;
  TransportFactory factory() {
    // Each call adds a new pipe, so the number of pipes is the number of transports the client has
    // asked for. The server must outlive the factory, which keeps a pointer to it.
    return [this]() -> std::unique_ptr<Transport> {
      pipes.push_back(std::make_shared<Pipe>());
      return std::make_unique<ScriptedTransport>(pipes.back());
    };
  }
  // The newest connection; there must have been a connect before, as the list starts empty.
  Pipe& last() { return *pipes.back(); }
};

// Either twin behind the same few calls, with the server frames of its own protocol.
struct Subject {
  std::vector<DisconnectCause> disconnects;
  int connects = 0;
  // Makes the listener disconnect from inside the connected callback, while the client may still
  // have frames of the same batch to deal with.
  bool disconnectOnConnect = false;

  void connectedNow() {
    ++connects;
    if (disconnectOnConnect) disconnect();
  }
  virtual ~Subject() = default;
  virtual void connect(const AuthValues& auth) = 0;
  virtual void disconnect() = 0;
  virtual bool ready() const = 0;
  virtual Bytes connected() const = 0;
  virtual Bytes closingError(bool badToken) const = 0;
  // The fields of the Connect frame in `frame`: app id, user id, username, token.
  virtual std::vector<std::string> hello(const Bytes& frame) const = 0;
  // Works by dropping the subject's own pointer. The subject and its lists live on, so a test can
  // see whether anything is still reported.
  virtual void release() = 0;  // the client is destroyed
};

// The room side: it listens to its own client and turns the callbacks into the shared counts, so
// that the tests need not know which protocol is in use.
struct RoomSubject final : Subject, RoomListener {
  std::shared_ptr<NetworkRoomClient> client;
  RoomSubject(Device& device, TransportFactory transports)
      : client(std::make_shared<NetworkRoomClient>(device, std::move(transports))) {
    client->addListener(*this);
  }
  void onConnectedToMaster() override { connectedNow(); }
  void onDisconnected(DisconnectCause cause) override { disconnects.push_back(cause); }

  void connect(const AuthValues& auth) override { client->connect("app", "1.4", auth); }
  void disconnect() override { client->disconnect(); }
  bool ready() const override { return client->isConnectedAndReady(); }
  Bytes connected() const override { return rm::encodeFrame(rm::Connected{"u1"}); }
  Bytes closingError(bool badToken) const override {
    auto code = badToken ? rm::Errc::BadToken : rm::Errc::ServerShutdown;
    return rm::encodeFrame(rm::Error{code, "bye", true});
  }
  std::vector<std::string> hello(const Bytes& frame) const override {
    std::vector<rm::ClientMessage> out;
    // A failed decode, no message, or more than one all give an empty list, as does a message that
    // is not a Connect. The comparison in the test then fails instead of reading a field that is
    // not there.
    if (rm::decodeClientFrames(frame, out) || out.size() != 1) return {};
    auto* c = std::get_if<rm::Connect>(&out[0]);
    if (!c) return {};
    return {c->appId, c->userId, c->username, c->token};
  }
  void release() override { client.reset(); }
};

// The chat side does the same with the chat codec, so any difference in outcome between the two
// comes from the clients or their codecs and not from the test steps.
struct ChatSubject final : Subject, ChatListener {
  std::shared_ptr<NetworkChatClient> client;
  ChatSubject(Device& device, TransportFactory transports)
      : client(std::make_shared<NetworkChatClient>(device, std::move(transports))) {
    client->addListener(*this);
  }
  void onChatConnected() override { connectedNow(); }
  void onChatDisconnected(DisconnectCause cause) override { disconnects.push_back(cause); }

  void connect(const AuthValues& auth) override { client->connect("app", "1.4", auth); }
  void disconnect() override { client->disconnect(); }
  bool ready() const override { return client->isConnected(); }
  Bytes connected() const override { return ch::encodeFrame(ch::Connected{"u1"}); }
  Bytes closingError(bool badToken) const override {
    auto code = badToken ? ch::Errc::BadToken : ch::Errc::ServerShutdown;
    return ch::encodeFrame(ch::Error{code, "bye", true});
  }
  std::vector<std::string> hello(const Bytes& frame) const override {
    std::vector<ch::ClientMessage> out;
    if (ch::decodeClientFrames(frame, out) || out.size() != 1) return {};
    auto* c = std::get_if<ch::Connect>(&out[0]);
    if (!c) return {};
    return {c->appId, c->userId, c->username, c->token};
  }
  void release() override { client.reset(); }
};

using MakeSubject = std::function<std::unique_ptr<Subject>(Device&, TransportFactory)>;

struct Twin {
  const char* name;
  MakeSubject make;
  // Lets the test framework print the name in its messages in place of the raw bytes of the
  // struct.
  friend void PrintTo(const Twin& twin, std::ostream* os) { *os << twin.name; }
};

class ServiceClientTwins : public ::testing::TestWithParam<Twin> {
 protected:
  ServiceClientTwins()
      : device_(runtime_.add({})), subject_(GetParam().make(device_, server_.factory())) {}

  // Connects and lets the server accept; the connection is then ready.
  void connectAndAccept() {
    subject_->connect(kAuth);
    // Opened comes before received, as on a real connection, and the step lets the client handle
    // both on a frame before it is asked whether it is ready.
    server_.last().events.opened();
    server_.last().events.received(subject_->connected());
    runtime_.step();
    ASSERT_TRUE(subject_->ready());
  }

  inline static const AuthValues kAuth{"u1", {{"username", "Ann"}, {"Token", "t-1"}}};
  // The order of these members matters: the subject is built from the device and the server's
  // factory, so it comes last, and it is destroyed first, while both still exist.
  headless::Runtime runtime_;
  ScriptedServer server_;
  EngineDevice& device_;
  std::unique_ptr<Subject> subject_;
};

TEST_P(ServiceClientTwins, TheHelloCarriesTheCredentialsOfTheConnect) {
  subject_->connect(kAuth);
  EXPECT_TRUE(server_.last().sent.empty());  // nothing before the transport is open
  server_.last().events.opened();
  runtime_.step();
  ASSERT_EQ(server_.last().sent.size(), 1u);
  // The app id comes from the connect call, the user id from the first part of the credentials,
  // and the other two from the username and Token entries.
  EXPECT_EQ(subject_->hello(server_.last().sent[0]),
            (std::vector<std::string>{"app", "u1", "Ann", "t-1"}));
  EXPECT_FALSE(subject_->ready());  // not until the server accepts
}

// One way to end a ready connection: end acts on the client or on the server's side of the pipe,
// and cause is the single report that must follow.
struct EndCase {
  const char* name;
  std::function<void(Subject&, Pipe&)> end;
  DisconnectCause cause;
};

TEST_P(ServiceClientTwins, EachWayAConnectionEndsReportsItsCauseOnce) {
  const EndCase cases[] = {
      {"refused token",
       [](Subject& s, Pipe& p) {
         // Two signals for one ending. The error comes first and decides the cause; the close
         // after it must neither replace it with ServerClosed nor add a second report.
         p.events.received(s.closingError(true));
         p.events.closed(TransportClose::ClosedByServer, "");
       },
       DisconnectCause::AuthenticationFailed},
      {"server shutdown",
       [](Subject& s, Pipe& p) {
         // Here both signals stand for the same cause, so the point is that it is reported once
         // and not twice.
         p.events.received(s.closingError(false));
         p.events.closed(TransportClose::ClosedByServer, "");
       },
       DisconnectCause::ServerClosed},
      {"orderly close",
       [](Subject&, Pipe& p) { p.events.closed(TransportClose::ClosedByServer, ""); },
       DisconnectCause::ServerClosed},
      {"lost", [](Subject&, Pipe& p) { p.events.closed(TransportClose::Lost, "reset"); },
       DisconnectCause::ConnectionLost},
      {"undecodable",
       [](Subject&, Pipe& p) {
         // No close follows from the server, so the client has to give up the connection itself
         // when it cannot read the frames.
         p.events.received(Bytes{0x00, 0x01, 0xff});
       },
       DisconnectCause::ConnectionLost},
      {"own disconnect", [](Subject& s, Pipe&) { s.disconnect(); }, DisconnectCause::ClientRequest},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The same client goes through all the cases, so old reports are cleared, and each new round
    // also shows that the previous ending left it able to connect again.
    subject_->disconnects.clear();
    connectAndAccept();
    // Fetched after connecting, since every connect makes a new pipe.
    Pipe& pipe = server_.last();
    tc.end(*subject_, pipe);
    runtime_.step();
    // The second frame would bring out a repeated report.
    runtime_.step();
    EXPECT_EQ(subject_->disconnects, std::vector<DisconnectCause>{tc.cause});
    EXPECT_FALSE(subject_->ready());
    // The client closes its transport in every case, even when the server or the network ended the
    // connection.
    EXPECT_TRUE(pipe.closed);
  }
}

TEST_P(ServiceClientTwins, AnUndecodableTailStillDeliversTheFramesBeforeIt) {
  subject_->connect(kAuth);
  server_.last().events.opened();
  Bytes batch = subject_->connected();
  batch.push_back(0x00);  // the start of a frame that never completes
  server_.last().events.received(batch);
  runtime_.step();
  runtime_.step();
  // The complete frame at the front must still be delivered, although the rest of the same batch
  // ends the connection.
  EXPECT_EQ(subject_->connects, 1);
  EXPECT_EQ(subject_->disconnects, std::vector<DisconnectCause>{DisconnectCause::ConnectionLost});
  EXPECT_TRUE(server_.last().closed);
}

TEST_P(ServiceClientTwins, AListenerThatDisconnectsStopsTheRestOfTheBatch) {
  subject_->disconnectOnConnect = true;
  subject_->connect(kAuth);
  server_.last().events.opened();
  Bytes batch = subject_->connected();
  const Bytes again = subject_->connected();
  // Two accepting frames in one batch: the listener disconnects on the first, so the second must
  // not reach it and the count stays at 1.
  batch.insert(batch.end(), again.begin(), again.end());
  server_.last().events.received(batch);
  runtime_.step();
  runtime_.step();
  EXPECT_EQ(subject_->connects, 1);
  EXPECT_FALSE(subject_->ready());
  EXPECT_EQ(subject_->disconnects, std::vector<DisconnectCause>{DisconnectCause::ClientRequest});
}

TEST_P(ServiceClientTwins, ASecondConnectWhileConnectingIsIgnored) {
  subject_->connect(kAuth);
  subject_->connect(kAuth);
  // The transport is asked for during connect itself, so a second attempt would show up as a
  // second pipe without running a frame.
  EXPECT_EQ(server_.pipes.size(), 1u);
}

TEST_P(ServiceClientTwins, AnOldConnectionsLateEventsAreIgnoredAfterReconnecting) {
  connectAndAccept();
  Pipe& old = server_.last();
  subject_->disconnect();
  // Reconnects without a frame in between, so the report of the first disconnect is still due and
  // must survive the new connect.
  subject_->connect(kAuth);
  // Sent through the old pipe: taken for the new connection, the first would raise the connect
  // count to 2 and the second would add a ConnectionLost.
  old.events.received(subject_->connected());
  old.events.closed(TransportClose::Lost, "late");
  runtime_.step();
  runtime_.step();
  EXPECT_EQ(subject_->connects, 1);
  EXPECT_EQ(subject_->disconnects, std::vector<DisconnectCause>{DisconnectCause::ClientRequest});
  EXPECT_FALSE(subject_->ready());  // still waiting for the new connection
}

TEST_P(ServiceClientTwins, NothingIsReportedOnceTheClientIsGone) {
  connectAndAccept();
  subject_->disconnect();  // its report waits for the next frame
  // Destroyed between the disconnect and the frame that would report it, so the waiting work must
  // notice that its client no longer exists.
  subject_->release();
  runtime_.step();
  EXPECT_TRUE(subject_->disconnects.empty());
}

// Every test above runs once for each client, and the last argument puts "room" or "chat" at the
// end of the test's name instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Both, ServiceClientTwins,
    ::testing::Values(Twin{"room",
                           [](Device& d, TransportFactory t) -> std::unique_ptr<Subject> {
                             return std::make_unique<RoomSubject>(d, std::move(t));
                           }},
                      Twin{"chat",
                           [](Device& d, TransportFactory t) -> std::unique_ptr<Subject> {
                             return std::make_unique<ChatSubject>(d, std::move(t));
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zx::services::testing
