#include "services/transport.h"

namespace zx::services {

const char* toString(TransportClose reason) {
  switch (reason) {
    case TransportClose::ConnectFailed:
      return "ConnectFailed";
    case TransportClose::Lost:
      return "Lost";
    case TransportClose::ClosedByServer:
      return "ClosedByServer";
  }
  return "Unknown";
}

}  // namespace zx::services
