#pragma once
// The real zandorix-server as a child process on a free loopback port with its own data
// folder; stderr (and stdout) go to DIR/server.log.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zx::itest {

class ServerProcess {
 public:
  // A fresh data folder under the system temp folder.
  ServerProcess();
  ~ServerProcess();  // kills the server (SIGKILL) if it still runs, removes the folder
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the server with these extra flags and waits until it listens. False on failure.
  bool start(const std::vector<std::string>& extraArgs = {});
  // After a stop: starts again on the port of the last start, so clients find it where it was.
  bool restartOnSamePort(const std::vector<std::string>& extraArgs = {}) {
    samePort_ = true;
    const bool ok = start(extraArgs);
    samePort_ = false;
    return ok;
  }
  // The server's open-file limit (soft and hard) from the next start on; 0 leaves it.
  void limitOpenFiles(unsigned long files) { openFiles_ = files; }
  // From the next start on, stdout goes to DIR/stdout.log instead.
  void separateStdout() { separateStdout_ = true; }
  std::string stdoutText() const;
  void kill(int signal);
  // Waits for the process to end; its exit status (or -1 on time-out).
  int wait(std::chrono::milliseconds limit);
  bool running();

  std::uint16_t port() const { return port_; }
  const std::string& dir() const { return dir_; }
  std::string log() const;

 private:
  std::string dir_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  unsigned long openFiles_ = 0;
  bool separateStdout_ = false;
  bool samePort_ = false;
};

}  // namespace zx::itest
