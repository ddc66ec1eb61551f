#pragma once
// The Bluetooth link: the search for the paired converter (connect task and watchdog), the
// identify handshake, the connection log and the byte transport over the client socket.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MyLib/Sw/Bluetooth/OrlekBroadcaster.h"
#include "platform/Component.h"
#include "platform/Guarded.h"
#include "platform/Task.h"
#include "platform/bluetooth/Bluetooth.h"

// The process-wide receive buffer: every byte ReceiveBuffer pulls from a socket, in arrival
// order, across all connections. Only ReceiveBuffer takes bytes out; nothing ever clears it.
class TRxStream {
 public:
  // Bytes handed out so far, and the end of the stored bytes (absolute positions).
  std::int64_t RxReadPos() const;
  std::int64_t RxWritePos() const;
  std::int64_t Unread() const;

  void Append(const std::uint8_t* data, std::size_t n);
  // Copies up to count unread bytes into buf; consumes them only when there were count.
  int Take(std::uint8_t* buf, int count);

 private:
  mutable std::mutex m_;
  std::vector<std::uint8_t> data_;  // holds the bytes from base_ on
  std::int64_t base_ = 0;
  std::int64_t readPos_ = 0;
  std::int64_t writePos_ = 0;
};

extern TRxStream RxStream;

class TBTMethod : public plat::TComponent {
 public:
  // backend: for tests, the Bluetooth backend to use instead of the environment's choice.
  TBTMethod(plat::TComponent* owner, TOrlekBroadcaster* broadcaster,
            std::shared_ptr<plat::bt::IBluetoothBackend> backend = nullptr);
  // Ends a running search first (see Shutdown).
  ~TBTMethod() override;

  // The serial-port client socket. Other parts close it with `if (auto s = Socket.load())
  // s->Close();`, which also wakes a receive blocked on it.
  plat::TGuarded<plat::bt::TBluetoothSocketPtr> Socket;
  // The adapter component, enabled at construction.
  plat::bt::TBluetooth* Bluetooth = nullptr;
  // Address of the device that connected last, tried first by each pass.
  plat::TGuarded<std::string> DeviceAddress{std::string("UNKNOWN_ADDRESS")};
  TOrlekBroadcaster* const Broadcaster;
  // Set by the data log when its link is lost; cleared after an identify resumed the log.
  std::atomic<bool> LogRestartPending{false};
  std::atomic<bool> LogRunning{false};
  // The run is over, however it ended: no identify resumes it (both flags clear). Any thread.
  void EndLogRun();
  // The last identify sent the stream word to resume a run; true once per such identify, so that
  // the window can stop a stream whose run ended while the identify ran.
  bool TakeLogResumed() { return logResumed_.exchange(false); }
  // The last identify reply: converter id (low byte first) and firmware byte, or the firmware
  // byte alone from older firmware. Zero before the first reply.
  std::array<std::atomic<std::uint8_t>, 257> ReplyBuf{};
  std::atomic<std::int32_t> ExpectedReplyLen{0};
  std::atomic<std::int32_t> ReceivedReplyLen{0};

  // A converter was identified on Socket and the link stands.
  bool IsConnected() const { return connected_.load(); }
  // Takes an open socket to a converter as the standing link (the search does this once it has
  // identified one).
  void AdoptSocket(plat::bt::TBluetoothSocketPtr socket);
  // Closes the socket and wakes whoever waits on it (a worker that holds it gets an error), and
  // lets the link go; a link dropped here is not lost again.
  void DropLink();
  // The converter stopped answering: the link no longer counts as standing; the socket stays
  // until the next search or DropLink.
  void MarkDisconnected() { SetConnected(false); }
  // The link is lost: it no longer counts as standing. True for the first caller since the link
  // was last connected, which runs the loss steps; false once they have run. Any thread.
  bool MarkLost();
  // An exchange found the link broken (the device closed it, the socket failed). Once per link
  // (MarkLost): a running log is marked for its restart, and msgLinkLost goes to the UI thread,
  // whose handler drops the socket and searches again. Any thread; returns at once.
  void LinkBroken();
  // The data log's frames stopped coming (readCount bytes of the last one came): once per link,
  // msgLinkLost carrying readCount goes to the UI thread as for LinkBroken. Posted by the link,
  // not by the run, so that a stop of the run cannot keep the search from starting.
  void LinkSilent(std::int32_t readCount);
  // The last identify reply as it came (ReceivedReplyLen bytes of ReplyBuf).
  std::vector<std::uint8_t> ReplyBytes() const;
  // The reply had the expected length and names the current firmware.
  bool ReplyIsCurrentFirmware() const;

  // Converter ids accepted from a full identify reply; filled once at start, before any search.
  void AddAcceptedId(std::int32_t id);
  const std::vector<std::int32_t>& GetAcceptedIds() const { return AcceptedIds; }
  std::int32_t GetReceivedReplyLen() const;
  // Number of the next search pass; counts on across searches.
  std::int32_t GetAttemptNo() const { return AttemptNo.load(); }
  // What the connect code has left: the connection log of the last pass, the text of that pass,
  // the services of the device tried last (none while they were not fetched) and the paired
  // devices of the last successful query (null before one). The connect task writes them: read
  // them on the UI thread during a report, or once no search runs.
  std::string GetLogText() const { return LogText; }
  std::string GetMessageText() const { return MessageText; }
  const std::optional<plat::bt::TBluetoothServiceList>& GetServicesTried() const {
    return Services;
  }
  const plat::bt::TBluetoothDeviceList* GetLastPairedDevices() const { return PairedDevices; }
  // Converter id of the last identify reply (0 to 65535).
  std::int32_t GetDeviceId() const;

  // Byte transport over Socket. Errors of the socket pass to the caller; without a socket they
  // raise the error of a closed one.
  void SendBuffer(const void* buf, int count);
  // The next count bytes of the receive buffer, pulling from the socket while fewer are there,
  // the last pull took less than timeoutMs and the call has lasted less than
  // kReceiveCallTimeouts times timeoutMs. Consumes them only when all count came.
  [[nodiscard]] int ReceiveBuffer(void* buf, int count, int timeoutMs);
  // One pull past the receive buffer; returns how many bytes it brought (may exceed count).
  [[nodiscard]] int ReceiveOnce(void* buf, int count, int timeoutMs);

  // Starts a search unless one is alive.
  void StartConnectTask();
  void ConnectToBtThroughTask_Br_Not_Equal_0_Check_Only();
  // A connect task without its watchdog. Kept: the system's interface names it; nothing calls it.
  void CreateTaskConnectAndStart_Br_Not_Equal_0_Check_Only();
  // Cancels the watchdog, then the connect task; both bodies end at their next check.
  void CancelTasks();
  // Cancels the search, closes the socket and waits until both task bodies have ended, serving
  // the UI loop meanwhile so that a report in progress can finish. UI thread only.
  void Shutdown();
  // A search runs: set when one starts, cleared when its watchdog ends.
  bool SearchAlive() const { return searchAlive_; }
  plat::ITask GetConnectTask() const;
  plat::ITask GetWatchdogTask() const;

  // Task bodies.
  void ConnectTaskProc();
  void WatchdogTaskProc();
  // The paired devices if the adapter is on and answers, else null (PairedDevices unchanged).
  plat::bt::TBluetoothDeviceList* GetPairedDevices();
  // Tries the serial-port services of the paired device at index; true when a converter on it
  // was identified and accepted, with the socket left open in Socket.
  bool TryConnectServices_Br_Not_Equal_0_Check_Only(int index);
  plat::bt::TBluetoothSocketPtr CreateDeviceSocket(plat::bt::TBluetoothDevice* device,
                                                   plat::bt::TGUID service, bool secure);

  // Connection-log reports; they run on the UI thread.
  void PostLogText();
  void PublishMessageText();
  void PublishNoPairedDevices();
  void PostConnected();

  // Longest identify drain before the device is given up as one that never stops sending.
  static constexpr int kDrainMaxRounds = 512;
  static constexpr std::int64_t kDrainMaxMs = 5000;
  // Firmware byte of the identify reply that the program is made for (version 1.7).
  static constexpr std::uint8_t kCurrentFirmware = 0x11;
  // Least time between two starts of a connect task by the watchdog.
  static constexpr std::int64_t kRestartGapMs = 500;
  // A ReceiveBuffer call ends once it has lasted this many of its time-outs, even while bytes
  // keep coming; a converter answers in milliseconds, one that drips is given up as silent.
  static constexpr int kReceiveCallTimeouts = 3;

 private:
  enum class PassEnd { NextPass, EndTask, Connected };
  PassEnd RunPass();
  PassEnd FinishPass(int index, const char* successLine);
  bool Identify();
  plat::bt::TBluetoothDevicePtr DeviceAt(int index) const;
  void CloseSocketIfAny();
  // Runs a report on the UI thread and waits for it; raises the cancel error when the search
  // was cancelled.
  void Report(void (TBTMethod::*report)());
  bool CancelRequested() const;
  void CheckCancel() const;
  // A pause on the program's clock that ends early when the search is cancelled.
  void Pause(std::int64_t ms);
  plat::ITask MakeTask(void (TBTMethod::*body)());

  void SendWord(std::string_view word);
  // Posts msgLinkLost to the UI thread; the loss has been marked.
  void PostLoss(std::int32_t readCount);

  // State of the connect code. The list of paired devices belongs to Bluetooth.
  std::vector<std::int32_t> AcceptedIds;
  plat::bt::TBluetoothDeviceList* PairedDevices = nullptr;
  std::optional<plat::bt::TBluetoothServiceList> Services;
  std::string LogText;
  std::atomic<std::int32_t> AttemptNo{1};
  std::string MessageText;
  // The address the current pass tries first.
  std::string TargetAddress;
  // The one place that sets the connected flag.
  void SetConnected(bool on);

  std::atomic<bool> connected_{false};
  // The loss of the current link has been told; cleared when a link is connected.
  std::atomic<bool> lossTold_{true};
  // Expires with the object: a posted loss report checks it before it touches anything.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::atomic<bool> closing_{false};
  std::atomic<bool> logResumed_{false};
  std::atomic<bool> searchAlive_{false};
  // A start came while the connect task had ended and the watchdog had not yet decided.
  bool restartWanted_ = false;
  std::int64_t lastConnectStartMs_ = 0;
  mutable std::mutex searchMutex_;  // guards the task handles and the search state
  plat::ITask ConnectTask;
  plat::ITask WatchdogTask;

  // Tests only: runs on a watchdog's thread once it has let its search go and before its last
  // look at the search state, so that a test can start the next search in exactly that gap.
  std::function<void()> watchdogLeaving_;
  friend struct TBTMethodTestSeam;
};
