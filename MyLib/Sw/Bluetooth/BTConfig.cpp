#include "MyLib/Sw/Bluetooth/BTConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "MyLib/Sw/Bluetooth/LinkWords.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Thread.h"

using plat::bt::EBluetooth;
using plat::bt::TBluetoothDevicePtr;
using plat::bt::TBluetoothSocketPtr;
using plat::bt::TBytes;

TRxStream RxStream;

namespace {

// Connection-log texts.
const char kAttemptLine[] = "\n\n\nПопытка подключения/ Connection attempt#: ";
const char kTryingLine[] = "\nПокдлючаюсь к:\nTrying to connect to: \n";
const char kDeviceFound[] = "\n DEVICE FOUND: ";
const char kSuccessRemembered[] = "\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! :)\nSUCCESSFULLY CONNECTED! :)";
const char kAutosearch[] =
    "\n\n Устройство не найдено, делаю автопоиск: \nDevice not found, trying to autosearch\n...";
const char kSuccessAutosearch[] = "\nУСПЕШНО ПОДКЛЮЧИЛИСЬ! \nSUCCESSFULLY CONNECTED! \n   :)";
const char kNotFound[] = "\n\nУСТРОЙСТВО НЕ НАЙДЕНО! \nDEVICE NOT FOUND! \n   :(";
const char kNoPaired[] =
    "\nНе найдено спаренных блютуз устройств!\n Not found paired bluetooth devices!";
const char kReplyOk[] = "\nOK!";
const char kReplyBad[] = "\nОШИБКА/FALSE!";
const char kFirmware[] = "\nПрошивка/Firmvare V:";
const char kGetServicesError[] = "\n\n  GetServices_exception: \n";
const char kConnectError[] = "\n ConnectionToAddress_exception:\n ";
const char kPowerHint[] =
    "\n\n Проверьте включено ли питание устройства или перезапустите адаптер Bluetooth\n Please "
    "check power supply of the device or  try to restart Bluetooth adater";
const char kDrainEndless[] =
    "\nУстройство не прекращает передачу, пропускаю/ Device keeps sending, skipped";

// The task whose body runs on this thread, for the cancel checks of the search.
thread_local const plat::TTask* tCurrentTask = nullptr;

plat::Clock& TheClock() {
  return plat::Runtime::Current().GetClock();
}

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

std::string UuidLine(const plat::bt::TBluetoothService& s) {
  const plat::bt::TGUID& g = s.UUID;
  std::string line = s.Name + "\nUUID: '" + Hex(g.D1, 8) + " " + Hex(g.D2, 4) + " " + Hex(g.D3, 4) +
                     " " + Hex(g.D4[0], 2) + Hex(g.D4[1], 2) + " ";
  for (int i = 2; i < 8; ++i) line += Hex(g.D4[i], 2);
  return line + "'\n";
}

// Runs one step of the search; true when it ran through. A failure of the platform goes to
// `failed`; a cancel and the end of the UI loop pass on, since they end the whole search.
template <class Step, class Failed>
bool RunStep(Step&& step, Failed&& failed) {
  try {
    step();
    return true;
  } catch (const plat::EOperationCancelled&) {
    throw;
  } catch (const plat::ELoopStopped&) {
    throw;
  } catch (const plat::Exception& e) {
    failed(e);
    return false;
  }
}

TBluetoothSocketPtr NeedSocket(const plat::TGuarded<TBluetoothSocketPtr>& s) {
  TBluetoothSocketPtr sock = s.load();
  if (!sock) throw EBluetooth("Socket is not connected");
  return sock;
}

}  // namespace

// ---- receive buffer

std::int64_t TRxStream::RxReadPos() const {
  std::lock_guard lk(m_);
  return readPos_;
}

std::int64_t TRxStream::RxWritePos() const {
  std::lock_guard lk(m_);
  return writePos_;
}

std::int64_t TRxStream::Unread() const {
  std::lock_guard lk(m_);
  return writePos_ - readPos_;
}

void TRxStream::Append(const std::uint8_t* data, std::size_t n) {
  if (n == 0) return;
  std::lock_guard lk(m_);
  // Bytes handed out are never needed again: drop them once they are the larger part.
  const std::size_t consumed = static_cast<std::size_t>(readPos_ - base_);
  if (consumed >= 4096 && consumed * 2 >= data_.size()) {
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(consumed));
    base_ = readPos_;
  }
  data_.insert(data_.end(), data, data + n);
  writePos_ += static_cast<std::int64_t>(n);
}

int TRxStream::Take(std::uint8_t* buf, int count) {
  if (count <= 0) return 0;
  std::lock_guard lk(m_);
  const std::int64_t n = std::min<std::int64_t>(count, writePos_ - readPos_);
  if (n > 0) std::memcpy(buf, data_.data() + (readPos_ - base_), static_cast<std::size_t>(n));
  if (n == count) readPos_ += n;
  return static_cast<int>(n);
}

// ---- link object

TBTMethod::TBTMethod(plat::TComponent* owner, TOrlekBroadcaster* broadcaster,
                     std::shared_ptr<plat::bt::IBluetoothBackend> backend)
    : plat::TComponent(owner), Broadcaster(broadcaster) {
  // The adapter component belongs to the link object, so that it outlives the search tasks
  // that the destructor waits for.
  Bluetooth =
      backend ? new plat::bt::TBluetooth(this, std::move(backend)) : new plat::bt::TBluetooth(this);
  try {
    Bluetooth->SetEnabled(true);
  } catch (const plat::Exception& e) {
    plat::log::Warning(plat::log::TCategory::Link, "Bluetooth not enabled: " + e.Message());
    plat::ShowMessage(e.Message());
  }
}

TBTMethod::~TBTMethod() {
  Shutdown();
}

void TBTMethod::AddAcceptedId(std::int32_t id) {
  AcceptedIds.push_back(id);
}

std::int32_t TBTMethod::GetReceivedReplyLen() const {
  return ReceivedReplyLen;
}

std::int32_t TBTMethod::GetDeviceId() const {
  return ReplyBuf[0] + 256 * ReplyBuf[1];
}

// ---- byte transport

void TBTMethod::SendBuffer(const void* buf, int count) {
  const auto* p = static_cast<const std::uint8_t*>(buf);
  TBytes data(p, p + std::max(count, 0));
  NeedSocket(Socket)->SendData(data);
}

int TBTMethod::ReceiveBuffer(void* buf, int count, int timeoutMs) {
  if (count <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buf);
  if (RxStream.Unread() >= count) return RxStream.Take(out, count);
  plat::TStopwatch pull = plat::TStopwatch::StartNew(TheClock());
  const plat::TStopwatch call = plat::TStopwatch::StartNew(TheClock());
  // The time-out bounds one pull: bytes that keep coming keep the call going, but only up to
  // kReceiveCallTimeouts time-outs, so that a converter that drips cannot hold its caller.
  const std::int64_t callLimitMs = std::int64_t{kReceiveCallTimeouts} * timeoutMs;
  int pullMs = timeoutMs;
  while (RxStream.Unread() < count) {
    const TBytes got = NeedSocket(Socket)->ReceiveData(pullMs);
    RxStream.Append(got.data(), got.size());
    if (pull.ElapsedMilliseconds() >= timeoutMs) break;
    const std::int64_t leftMs = callLimitMs - call.ElapsedMilliseconds();
    if (leftMs <= 0) break;
    pullMs = static_cast<int>(std::min<std::int64_t>(timeoutMs, leftMs));
    pull.Start();
  }
  return RxStream.Take(out, count);
}

int TBTMethod::ReceiveOnce(void* buf, int count, int timeoutMs) {
  const TBytes got = NeedSocket(Socket)->ReceiveData(timeoutMs);
  if (got.empty()) return 0;
  const std::size_t n =
      std::min<std::size_t>(got.size(), static_cast<std::size_t>(std::max(count, 0)));
  if (n > 0) std::memcpy(buf, got.data(), n);
  return static_cast<int>(got.size());
}

// ---- reports (UI thread)

void TBTMethod::PostLogText() {
  TBroadcastMessage msg;
  msg.Msg = msgStatusText;
  msg.Text = LogText;
  if (Broadcaster) Broadcaster->Broadcast(&msg);
}

void TBTMethod::PublishMessageText() {
  LogText = MessageText;
  PostLogText();
}

void TBTMethod::PublishNoPairedDevices() {
  LogText += kNoPaired;
  PostLogText();
}

void TBTMethod::PostConnected() {
  TOrlekMessage msg(msgConnected);
  if (Broadcaster) Broadcaster->Broadcast(&msg);
}

void TBTMethod::Report(void (TBTMethod::*report)()) {
  CheckCancel();
  // Once the link object is going, a report that still reaches the UI thread posts nothing:
  // its receivers may be gone already.
  plat::TThread::Synchronize(nullptr, [this, report] {
    if (!closing_) (this->*report)();
  });
  CheckCancel();
}

// ---- cancel marks

bool TBTMethod::CancelRequested() const {
  return closing_ || (tCurrentTask && tCurrentTask->CancelRequested());
}

void TBTMethod::CheckCancel() const {
  if (CancelRequested()) throw plat::EOperationCancelled();
}

void TBTMethod::Pause(std::int64_t ms) {
  const plat::TTask* me = tCurrentTask;
  plat::Clock& clock = TheClock();
  clock.WaitUntil(clock.Deadline(ms),
                  [this, me] { return closing_.load() || (me && me->CancelRequested()); });
  CheckCancel();
}

// ---- tasks

plat::ITask TBTMethod::MakeTask(void (TBTMethod::*body)()) {
  auto self = std::make_shared<std::atomic<const plat::TTask*>>(nullptr);
  plat::ITask task = plat::TTask::Create([this, body, self] {
    tCurrentTask = self->load();
    struct Leave {
      ~Leave() { tCurrentTask = nullptr; }
    } leave;
    (this->*body)();
  });
  self->store(task.get());
  return task;
}

plat::ITask TBTMethod::GetConnectTask() const {
  std::lock_guard lk(searchMutex_);
  return ConnectTask;
}

plat::ITask TBTMethod::GetWatchdogTask() const {
  std::lock_guard lk(searchMutex_);
  return WatchdogTask;
}

void TBTMethod::StartConnectTask() {
  ConnectToBtThroughTask_Br_Not_Equal_0_Check_Only();
}

void TBTMethod::ConnectToBtThroughTask_Br_Not_Equal_0_Check_Only() {
  std::lock_guard lk(searchMutex_);
  if (closing_) return;
  if (searchAlive_) {
    // One search at a time. When its connect task has just ended and the watchdog has not yet
    // looked, make sure the watchdog goes on even if it finds the link connected.
    if (ConnectTask && ConnectTask->BodyEnded()) restartWanted_ = true;
    return;
  }
  // A cancelled connect task that is still finishing its step keeps the socket and the log.
  if (ConnectTask && !ConnectTask->BodyEnded()) return;
  searchAlive_ = true;
  restartWanted_ = false;
  try {
    ConnectTask = MakeTask(&TBTMethod::ConnectTaskProc);
    lastConnectStartMs_ = TheClock().NowMs();
    ConnectTask->Start();
    WatchdogTask = MakeTask(&TBTMethod::WatchdogTaskProc);
    WatchdogTask->Start();
  } catch (...) {
    searchAlive_ = false;
    throw;
  }
}

void TBTMethod::CreateTaskConnectAndStart_Br_Not_Equal_0_Check_Only() {
  std::lock_guard lk(searchMutex_);
  if (closing_) return;
  ConnectTask = MakeTask(&TBTMethod::ConnectTaskProc);
  lastConnectStartMs_ = TheClock().NowMs();
  ConnectTask->Start();
}

void TBTMethod::CancelTasks() {
  std::lock_guard lk(searchMutex_);
  if (WatchdogTask) WatchdogTask->Cancel();
  if (ConnectTask) ConnectTask->Cancel();
}

void TBTMethod::CloseSocketIfAny() {
  if (TBluetoothSocketPtr s = Socket.load()) s->Close();
}

void TBTMethod::SendWord(std::string_view word) {
  SendBuffer(word.data(), static_cast<int>(word.size()));
}

void TBTMethod::SetConnected(bool on) {
  if (on) lossTold_ = false;
  connected_ = on;
  if (plat::Runtime* rt = plat::Runtime::TryCurrent()) rt->GetClock().Notify();
}

bool TBTMethod::MarkLost() {
  const bool first = !lossTold_.exchange(true);
  SetConnected(false);
  return first;
}

void TBTMethod::LinkBroken() {
  if (!MarkLost()) return;
  // Before the report: the identify of the search it starts resumes the log only when marked.
  if (LogRunning) LogRestartPending = true;
  PostLoss(0);
}

void TBTMethod::EndLogRun() {
  LogRunning = false;
  LogRestartPending = false;
}

void TBTMethod::LinkSilent(std::int32_t readCount) {
  if (MarkLost()) PostLoss(readCount);
}

void TBTMethod::PostLoss(std::int32_t readCount) {
  if (!plat::Runtime::TryCurrent()) return;
  std::weak_ptr<bool> alive = alive_;
  try {
    // Posted, also from the UI thread: the exchange that found the loss ends first. Runs on the
    // UI thread.
    plat::TThread::ForceQueue(nullptr, [this, alive, readCount] {
      if (!alive.lock() || closing_ || !Broadcaster) return;
      TLinkLostMessage lost(readCount);
      Broadcaster->Broadcast(&lost);
    });
  } catch (const plat::ELoopStopped&) {
    // The program is closing: nobody is left to search.
    plat::log::Debug(plat::log::TCategory::Link, "link lost while closing; no new search");
  }
}

void TBTMethod::AdoptSocket(TBluetoothSocketPtr socket) {
  Socket.store(std::move(socket));
  SetConnected(true);
}

void TBTMethod::DropLink() {
  CloseSocketIfAny();
  MarkLost();
}

std::vector<std::uint8_t> TBTMethod::ReplyBytes() const {
  const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(
      ReceivedReplyLen.load(), 0, static_cast<std::int32_t>(ReplyBuf.size())));
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = ReplyBuf[i].load();
  return bytes;
}

bool TBTMethod::ReplyIsCurrentFirmware() const {
  const std::int32_t received = ReceivedReplyLen.load();
  return received != 1 && ReplyBuf[2].load() == kCurrentFirmware &&
         received == ExpectedReplyLen.load();
}

void TBTMethod::Shutdown() {
  closing_ = true;
  CancelTasks();
  try {
    CloseSocketIfAny();  // wakes a receive blocked on it
  } catch (const std::exception& e) {
    plat::log::Warning(plat::log::TCategory::Link,
                       std::string("closing the socket at shut-down failed: ") + e.what());
  }
  plat::Runtime* rt = plat::Runtime::TryCurrent();
  if (!rt) return;
  rt->GetClock().Notify();
  const plat::ITask connect = GetConnectTask();
  const plat::ITask watchdog = GetWatchdogTask();
  auto ended = [connect, watchdog] {
    return (!connect || connect->BodyEnded()) && (!watchdog || watchdog->BodyEnded());
  };
  // A task may wait for the UI thread in a report: the loop is served while waiting for it.
  plat::WaitServingLoop(ended);
}

void TBTMethod::WatchdogTaskProc() {
  const plat::TTask* me = tCurrentTask;
  plat::Clock& clock = TheClock();
  auto stop = [this, me] { return closing_.load() || (me && me->CancelRequested()); };
  struct Alive {
    TBTMethod* link;
    const plat::TTask* me;
    ~Alive() {
      if (link->watchdogLeaving_) link->watchdogLeaving_();
      {
        // Once a connected search let go, a new one may already have started: that one is
        // not this watchdog's to end.
        std::lock_guard lk(link->searchMutex_);
        if (link->WatchdogTask.get() == me) link->searchAlive_ = false;
      }
      TheClock().Notify();
    }
  } alive{this, me};
  for (;;) {
    const plat::ITask task = GetConnectTask();
    // Block until the connect task ends; no polling.
    if (task) clock.WaitUntil(plat::Clock::kForever, [&] { return task->BodyEnded() || stop(); });
    if (stop()) return;
    // A connect task cancelled by someone else ends the search as well.
    if (task && task->Status() == plat::TTaskStatus::Canceled) return;
    // Without a UI loop no report can run: a new connect task would only fail again.
    if (plat::Runtime::Current().Loop().Terminated()) return;
    std::int64_t due;
    {
      std::lock_guard lk(searchMutex_);
      if (IsConnected() && !restartWanted_) {
        searchAlive_ = false;
        return;
      }
      due = lastConnectStartMs_ + kRestartGapMs;
    }
    // A connect task that ended at once is not restarted at once.
    if (clock.NowMs() < due) clock.WaitUntil(due, stop);
    std::lock_guard lk(searchMutex_);
    if (stop()) return;
    if (task) task->Cancel();
    restartWanted_ = false;
    ConnectTask = MakeTask(&TBTMethod::ConnectTaskProc);
    lastConnectStartMs_ = clock.NowMs();
    ConnectTask->Start();
  }
}

void TBTMethod::ConnectTaskProc() {
  if (IsConnected()) {
    try {
      CloseSocketIfAny();
    } catch (...) {
      plat::log::Warning(
          plat::log::TCategory::Link,
          "closing the old socket before a search failed: " + plat::log::CaughtText());
    }
  }
  SetConnected(false);
  try {
    while (RunPass() == PassEnd::NextPass) {
    }
  } catch (const plat::EOperationCancelled& e) {
    plat::log::Debug(plat::log::TCategory::Link, "search ended: " + e.Message());
  } catch (const plat::ELoopStopped& e) {
    plat::log::Debug(plat::log::TCategory::Link, "search ended: " + e.Message());
  } catch (const plat::Exception& e) {
    // Ends the task; the watchdog starts the next one.
    plat::log::Warning(plat::log::TCategory::Link, "search pass ended: " + e.Message());
  }
}

TBTMethod::PassEnd TBTMethod::RunPass() {
  CheckCancel();
  MessageText = kAttemptLine + std::to_string(AttemptNo.load());
  Report(&TBTMethod::PublishMessageText);
  ++AttemptNo;
  GetPairedDevices();
  if (!PairedDevices || PairedDevices->empty()) {
    Report(&TBTMethod::PublishNoPairedDevices);
    Pause(5000);
    return PassEnd::EndTask;
  }
  TargetAddress = DeviceAddress.load();
  MessageText += kTryingLine + TargetAddress;
  Report(&TBTMethod::PublishMessageText);
  for (int i = 0; i < static_cast<int>(PairedDevices->size()); ++i) {
    CheckCancel();
    const TBluetoothDevicePtr dev = DeviceAt(i);
    if (dev->Address() != TargetAddress) continue;
    LogText += kDeviceFound + dev->DeviceName() + " " + dev->Address();
    Report(&TBTMethod::PostLogText);
    if (TryConnectServices_Br_Not_Equal_0_Check_Only(i)) return FinishPass(i, kSuccessRemembered);
  }
  LogText += kAutosearch;
  Report(&TBTMethod::PostLogText);
  for (int i = 0; i < static_cast<int>(PairedDevices->size()); ++i) {
    CheckCancel();
    if (TryConnectServices_Br_Not_Equal_0_Check_Only(i)) return FinishPass(i, kSuccessAutosearch);
  }
  LogText += kNotFound;
  Report(&TBTMethod::PostLogText);
  Pause(2000);
  return PassEnd::NextPass;
}

TBTMethod::PassEnd TBTMethod::FinishPass(int index, const char* successLine) {
  // A short reply from older firmware connects all the same, without the success line.
  if (ReceivedReplyLen == ExpectedReplyLen) {
    LogText += successLine;
    Report(&TBTMethod::PostLogText);
  }
  SetConnected(true);
  DeviceAddress.store(DeviceAt(index)->Address());
  Report(&TBTMethod::PostConnected);
  return PassEnd::Connected;
}

plat::bt::TBluetoothDeviceList* TBTMethod::GetPairedDevices() {
  plat::bt::TBluetoothDeviceList* list = nullptr;
  RunStep(
      [&] {
        if (!Bluetooth->StateConnected()) {
          // Says why this pass finds no paired device.
          LogText += "\n" + Bluetooth->AdapterProblem();
          Report(&TBTMethod::PostLogText);
          return;
        }
        Bluetooth->DiscoverDevices(2000);
        Bluetooth->SocketTimeout = 2000;
        list = Bluetooth->PairedDevices();
      },
      [this](const plat::Exception& e) {
        plat::log::Warning(plat::log::TCategory::Link, "paired devices not listed: " + e.Message());
        if (!closing_) plat::ShowMessage(e.Message());
      });
  if (list) PairedDevices = list;
  return list;
}

TBluetoothDevicePtr TBTMethod::DeviceAt(int index) const {
  if (!PairedDevices || index < 0 || index >= static_cast<int>(PairedDevices->size()) ||
      !(*PairedDevices)[static_cast<std::size_t>(index)])
    throw plat::Exception("List index out of bounds (" + std::to_string(index) + ")");
  return (*PairedDevices)[static_cast<std::size_t>(index)];
}

plat::bt::TBluetoothSocketPtr TBTMethod::CreateDeviceSocket(plat::bt::TBluetoothDevice* device,
                                                            plat::bt::TGUID service, bool secure) {
  Socket.store(nullptr);
  TBluetoothSocketPtr s = Bluetooth->CreateClientSocket(device, service, secure);
  Socket.store(s);
  return s;
}

bool TBTMethod::TryConnectServices_Br_Not_Equal_0_Check_Only(int index) {
  Services.reset();
  plat::bt::TBluetoothServiceList list;
  const bool listed = RunStep([&] { list = DeviceAt(index)->GetServices(); },
                              [this](const plat::Exception& e) {
                                LogText += kGetServicesError + e.Message() + kPowerHint;
                                Report(&TBTMethod::PostLogText);
                                Pause(5000);
                              });
  if (!listed) return false;
  Services = std::move(list);
  if (Services->empty()) return false;
  LogText += "\n" + DeviceAt(index)->DeviceName();
  Report(&TBTMethod::PostLogText);
  for (const plat::bt::TBluetoothService& service : *Services) {
    LogText += "\n" + UuidLine(service);
    Report(&TBTMethod::PostLogText);
    if (Hex(service.UUID.D1, 8) != "00001101") continue;
    // The socket of this try is closed however the try ends, unless a converter was accepted.
    struct TCloseUnlessAccepted {
      TBTMethod& link;
      bool accepted = false;
      ~TCloseUnlessAccepted() {
        if (!accepted) link.CloseSocketIfAny();
      }
    } attempt{*this};
    const bool ran = RunStep(
        [&] {
          TBluetoothDevicePtr dev = DeviceAt(index);
          TBluetoothSocketPtr socket = CreateDeviceSocket(dev.get(), service.UUID, false);
          if (!socket) throw EBluetooth("Bluetooth is not enabled");
          socket->Connect();
          attempt.accepted = Identify();
        },
        [this](const plat::Exception& e) {
          LogText += kConnectError + e.Message() + kPowerHint;
          Report(&TBTMethod::PostLogText);
          Pause(5000);
        });
    if (!ran) break;
    if (attempt.accepted) return true;
  }
  CloseSocketIfAny();
  return false;
}

bool TBTMethod::Identify() {
  plat::Clock& clock = TheClock();
  std::uint8_t drained = 0;
  // Quiet the line: one stop word, and one more for every byte that still comes. Bytes an
  // earlier connection left unread come first; they say nothing of the device on this socket,
  // so only the bytes after them count toward the bound.
  std::int64_t stale = RxStream.Unread();
  logResumed_ = false;
  SendWord(cmd::kStop);
  std::int64_t drainStart = clock.NowMs();
  for (int rounds = 0;;) {
    CheckCancel();
    if (ReceiveBuffer(&drained, 1, cmd::kIdentifyDrainPullMs) == 0) break;
    if (stale > 0) {
      if (--stale == 0) drainStart = clock.NowMs();
      SendWord(cmd::kStop);
      continue;
    }
    // A device that streams without pause is not a converter waiting for its stop word.
    if (++rounds >= kDrainMaxRounds || clock.NowMs() - drainStart >= kDrainMaxMs) {
      LogText += kDrainEndless;
      Report(&TBTMethod::PostLogText);
      return false;
    }
    SendWord(cmd::kStop);
  }

  const int expected = ExpectedReplyLen;
  const int want = std::clamp(expected, 0, static_cast<int>(ReplyBuf.size()));
  std::vector<std::uint8_t> reply(std::max<std::size_t>(9, static_cast<std::size_t>(want)));
  SendWord(cmd::kIdentify);
  const int n = ReceiveBuffer(reply.data(), want, cmd::kIdentifyReplyMs);
  ReceivedReplyLen = n;
  const char* mark = n == expected ? kReplyOk : kReplyBad;
  MessageText += mark;
  LogText += mark;
  for (int i = 0; i < n; ++i)
    ReplyBuf[static_cast<std::size_t>(i)] = reply[static_cast<std::size_t>(i)];
  Report(&TBTMethod::PostLogText);

  const int len = ReceivedReplyLen;
  const bool shortReply = len == 1 || len == 2;
  std::uint8_t firmware = 0;
  if (shortReply) {
    firmware = ReplyBuf[0];
  } else {
    const std::int32_t id = GetDeviceId();
    const bool known = std::find(AcceptedIds.begin(), AcceptedIds.end(), id) != AcceptedIds.end();
    if (len == 0 || !known) return false;
    firmware = ReplyBuf[2];
  }
  LogText += kFirmware + std::to_string(firmware / 10) + "." + std::to_string(firmware % 10);
  Report(&TBTMethod::PostLogText);

  const bool resumeLog = LogRestartPending && LogRunning;
  if (resumeLog) {
    SendWord(cmd::kLogStart);
    logResumed_ = true;
  }
  if (shortReply) {
    LogRestartPending = false;
  } else if (resumeLog) {
    Pause(300);
    LogRestartPending = false;
  }
  clock.Notify();
  return true;
}
