#pragma once
// A private D-Bus system bus for one test, optionally with a mocked BlueZ daemon on it
// (python3-dbusmock's bluez5 template), driven with dbus-send. The program under test finds the
// bus through DBUS_SYSTEM_BUS_ADDRESS, which this sets while it lives.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace bluezmock {

// Started with its output going nowhere: the mock and dbus-send log every call.
inline pid_t Spawn(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

inline void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// Runs a command to its end; true when it exits 0.
inline bool Run(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SystemBus {
 public:
  explicit SystemBus(bool withBluez) {
    address_ = "unix:path=" + folder_ / "bus";
    bus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_});
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    WaitFor({"dbus-send", "--system", "--dest=org.freedesktop.DBus", "/",
             "org.freedesktop.DBus.GetId"});
    if (!withBluez) return;
    // Debian's interpreter, which has python3-dbusmock (another python3 may come first in PATH).
    mock_ = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "bluez5"});
    WaitFor(Call("/", "org.freedesktop.DBus.ObjectManager.GetManagedObjects", {}));
  }
  ~SystemBus() {
    Stop(mock_);
    Stop(bus_);
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  SystemBus(const SystemBus&) = delete;
  SystemBus& operator=(const SystemBus&) = delete;

  // A method of the mock's objects, arguments in dbus-send's notation.
  static std::vector<std::string> Call(const std::string& path, const std::string& method,
                                       const std::vector<std::string>& args) {
    std::vector<std::string> argv{"dbus-send",     "--system", "--dest=org.bluez",
                                  "--print-reply", path,       method};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  void Do(const std::string& path, const std::string& method,
          const std::vector<std::string>& args) {
    if (!Run(Call(path, method, args))) throw std::runtime_error("the mock refused " + method);
  }

 private:
  // Bounded: a bus or mock that never comes up fails the test instead of hanging it.
  static void WaitFor(const std::vector<std::string>& probe) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Run(probe)) {
      if (std::chrono::steady_clock::now() > end)
        throw std::runtime_error("the private bus did not come up");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  TempFolder folder_;
  std::string address_;
  pid_t bus_ = -1, mock_ = -1;
};

}  // namespace bluezmock
