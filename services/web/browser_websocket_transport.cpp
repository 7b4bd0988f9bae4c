#include "services/web/browser_websocket_transport.h"

#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>
#include <spdlog/spdlog.h>

#include <deque>

namespace zx::services {

namespace {
constexpr unsigned short kNormalClosure = 1000;
}  // namespace

struct BrowserWebSocketTransport::Socket {
  EMSCRIPTEN_WEBSOCKET_T handle = 0;
  TransportEvents events;
  std::deque<Bytes> waiting;
  bool opened = false, ended = false;

  // Silences the socket's callbacks and lets it go.
  void release(bool closeIt) {
    if (handle <= 0) return;
    emscripten_websocket_set_onopen_callback(handle, nullptr, nullptr);
    emscripten_websocket_set_onmessage_callback(handle, nullptr, nullptr);
    emscripten_websocket_set_onerror_callback(handle, nullptr, nullptr);
    emscripten_websocket_set_onclose_callback(handle, nullptr, nullptr);
    if (closeIt) emscripten_websocket_close(handle, kNormalClosure, "");
    emscripten_websocket_delete(handle);
    handle = 0;
  }

  void end(TransportClose reason, const std::string& detail) {
    if (ended) return;
    ended = true;
    release(false);
    auto closed = std::move(events.closed);
    events = {};
    if (closed) closed(reason, detail);
  }

  static EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
    auto* self = static_cast<Socket*>(user);
    self->opened = true;
    while (!self->waiting.empty() && self->handle > 0) {
      Bytes& m = self->waiting.front();
      emscripten_websocket_send_binary(self->handle, m.data(), static_cast<uint32_t>(m.size()));
      self->waiting.pop_front();
    }
    if (self->events.opened) self->events.opened();
    return EM_TRUE;
  }
  static EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
    auto* self = static_cast<Socket*>(user);
    if (e->isText) {
      spdlog::warn("websocket: a text message from the server, dropped");
      return EM_TRUE;
    }
    if (self->events.received) self->events.received(Bytes(e->data, e->data + e->numBytes));
    return EM_TRUE;
  }
  static EM_BOOL onError(int, const EmscriptenWebSocketErrorEvent*, void*) {
    return EM_TRUE;  // the close event follows and says how it ended
  }
  static EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
    auto* self = static_cast<Socket*>(user);
    const std::string detail = std::to_string(e->code) + (e->reason[0] ? " " : "") + e->reason;
    if (!self->opened)
      self->end(TransportClose::ConnectFailed,
                "the server could not be reached or refused (" + detail + ")");
    else if (e->wasClean)
      self->end(TransportClose::ClosedByServer, detail);
    else
      self->end(TransportClose::Lost, detail);
    return EM_TRUE;
  }
};

BrowserWebSocketTransport::BrowserWebSocketTransport(std::string url)
    : url_(std::move(url)), socket_(std::make_shared<Socket>()) {}

BrowserWebSocketTransport::~BrowserWebSocketTransport() { close(); }

void BrowserWebSocketTransport::open(TransportEvents events) {
  socket_->events = std::move(events);
  EmscriptenWebSocketCreateAttributes attributes;
  emscripten_websocket_init_create_attributes(&attributes);
  attributes.url = url_.c_str();
  attributes.protocols = nullptr;
  socket_->handle = emscripten_websocket_new(&attributes);
  if (socket_->handle <= 0) {
    // Reported from the event loop, never from inside this call.
    socket_->handle = 0;
    emscripten_async_call(
        [](void* user) {
          auto* holder = static_cast<std::shared_ptr<Socket>*>(user);
          (*holder)->end(TransportClose::ConnectFailed, "the browser refused the address");
          std::unique_ptr<std::shared_ptr<Socket>> drop(holder);
        },
        std::make_unique<std::shared_ptr<Socket>>(socket_).release(), 0);
    return;
  }
  Socket* raw = socket_.get();
  emscripten_websocket_set_onopen_callback(socket_->handle, raw, &Socket::onOpen);
  emscripten_websocket_set_onmessage_callback(socket_->handle, raw, &Socket::onMessage);
  emscripten_websocket_set_onerror_callback(socket_->handle, raw, &Socket::onError);
  emscripten_websocket_set_onclose_callback(socket_->handle, raw, &Socket::onClose);
}

void BrowserWebSocketTransport::send(Bytes message) {
  if (socket_->ended) return;
  if (!socket_->opened || socket_->handle <= 0) {
    socket_->waiting.push_back(std::move(message));
    return;
  }
  emscripten_websocket_send_binary(socket_->handle, message.data(),
                                   static_cast<uint32_t>(message.size()));
}

void BrowserWebSocketTransport::close() {
  socket_->events = {};
  socket_->ended = true;
  socket_->waiting.clear();
  socket_->release(true);
}

}  // namespace zx::services
