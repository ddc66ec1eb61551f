#pragma once
// Serves one emulated converter on a TCP port of 127.0.0.1, one client at a time (a new client
// ends the link of the previous one, as the converter's radio would). The converter's time is
// this server's own real clock: it is the far end of a link, not part of the program.
//
//   emu::TcpServer server(conv);          // port 0: any free port
//   server.Start();                       // serves on a thread of its own until Stop
//   plat::bt::MakeTcpBackend("127.0.0.1", server.Port());

#include <atomic>
#include <memory>
#include <thread>

#include "emulator/Converter.h"

namespace plat {
class Clock;
}

namespace emu {

class TcpServer {
 public:
  // Throws std::runtime_error when the port cannot be had.
  explicit TcpServer(std::shared_ptr<Converter> converter, int port = 0);
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  int Port() const { return port_; }
  // Serves on the calling thread until Stop.
  void Run();
  // Serves on a thread of its own.
  void Start();
  // Any thread; ends Run and joins the thread of Start.
  void Stop();

 private:
  void Wake();
  void CloseClient();

  std::shared_ptr<Converter> conv_;
  std::unique_ptr<plat::Clock> clock_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int clientFd_ = -1;
  std::uint64_t link_ = 0;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace emu
