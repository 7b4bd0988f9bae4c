/*
 * Runs a server binary as a child process for tests. The constructor makes a temporary folder,
 * start() forks and execs the server on it and then polls a port file in that folder until the
 * server has written its port. The process id is the shared state: wait() and running() both reap
 * the child and set the id back to -1, after which signals and waits do nothing. The destructor
 * kills what is left before it deletes the folder.
 */
#include "tests/integration/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef ZX_SERVER_BINARY
#error "ZX_SERVER_BINARY must name the zandorix-server binary"
#endif

namespace zx::itest {

namespace fs = std::filesystem;

// mkdtemp fills in the X characters in place, so it needs the writable buffer of the string. On
// failure dir_ stays empty and the destructor removes nothing.
ServerProcess::ServerProcess() {
  std::string pattern = (fs::temp_directory_path() / "zx-itest-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) dir_ = made;
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    kill(SIGKILL);
    wait(std::chrono::seconds(5));
  }
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

bool ServerProcess::start(const std::vector<std::string>& extraArgs) {
  const fs::path portFile = fs::path(dir_) / "server.port";
  std::error_code ignored;
  // A port file left by the previous run would end the wait below at once, with the old port.
  fs::remove(portFile, ignored);
  const std::string port = samePort_ ? std::to_string(port_) : "0";
  std::vector<std::string> args = {ZX_SERVER_BINARY, "--port", port, "--bind",
                                   "127.0.0.1",      "--data", dir_, "--fast-hashing",
                                   "--log-level",    "info"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  const std::string logPath = (fs::path(dir_) / "server.log").string();
  const std::string stdoutPath =
      (fs::path(dir_) / (separateStdout_ ? "stdout.log" : "server.log")).string();

  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int out =
        separateStdout_ ? ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600) : fd;
    if (fd >= 0) ::dup2(fd, 2);
    if (out >= 0) ::dup2(out, 1);
    // Set in the child between fork and exec, so the limit holds for the server and not for the
    // test process.
    if (openFiles_ != 0) {
      rlimit limit{openFiles_, openFiles_};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // execv needs the closing null pointer and returns only on failure. _exit then leaves without
    // flushing stdio buffers copied from the parent.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Waiting for the port file is waiting for the server's I/O, bounded by a deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    // A server that died on startup fails the start now, not after the full 15 seconds.
    if (!running()) return false;
    std::ifstream in(portFile);
    unsigned port = 0;
    // A missing or still empty file fails the read, and the loop tries again.
    if (in >> port && port != 0) {
      port_ = static_cast<std::uint16_t>(port);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void ServerProcess::kill(int signal) {
  // The guard matters: kill() with -1 would signal every process the user may signal.
  if (pid_ > 0) ::kill(pid_, signal);
}

// Returns the raw waitpid status, not the exit code: 0 for a normal exit with 0, but 9 on Linux
// after SIGKILL. Polls every 5 ms, because waitpid itself has no time-out.
int ServerProcess::wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool ServerProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // This reaps the child and drops its status, so a later wait() returns -1.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

std::string ServerProcess::stdoutText() const {
  std::ifstream in(fs::path(dir_) / "stdout.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ServerProcess::log() const {
  std::ifstream in(fs::path(dir_) / "server.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zx::itest
