/*
 * Sends each command to the reservation server over a connection of its own. Command first yields
 * to page turns, then takes its turn through the lock. It encodes the body into the request's data
 * and runs Exchange, and it decodes the reply's data into the output only when the server's code
 * is success. Exchange waits for the connect event, opens the pipe and gives each connect failure
 * its own code. It also says whether a reply was read, so the list commands can tell a server that
 * never answered from one that answered with a failure.
 */
#include "recorder/srv/epgtimer_srv_client.h"

#include <utility>

#include "recorder/base/page_turns.h"
#include "recorder/srv/cmd_stream.h"

namespace plimod {

namespace {

// Packets are written and read in pieces of at most this many bytes.
constexpr std::size_t kPipePieceBytes = 0x100000;
// The pipe's folder is never missing, so opening it again is the retry.
constexpr int kPipeOpenAttempts = 2;

// Typed null pointers let the Command template deduce Body or Out for commands that carry no body
// or expect no reply data.
constexpr const std::uint32_t* kNoBody = nullptr;
constexpr std::vector<std::uint32_t>* kNoReply = nullptr;

// A command's turn at the server. One that waited out the lock goes on
// without it and, at its end, frees nothing.
class LockHolder {
 public:
  // held_ records whether Acquire got the lock within waitMs, and the destructor releases only in
  // that case.
  LockHolder(TurnLock& lock, std::uint32_t waitMs) : lock_(lock), held_(lock.Acquire(waitMs)) {}
  ~LockHolder() {
    if (held_) lock_.Release();
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  TurnLock& lock_;
  bool held_;
};

}  // namespace

EpgTimerSrvClient::EpgTimerSrvClient(std::string pipeName, std::string eventName,
                                     std::uint32_t connectTimeoutMs, std::uint32_t lockWaitMs,
                                     std::uint32_t ioTimeoutMs)
    : pipeName_(std::move(pipeName)),
      eventName_(std::move(eventName)),
      connectTimeoutMs_(connectTimeoutMs),
      lockWaitMs_(lockWaitMs),
      ioTimeoutMs_(ioTimeoutMs) {}

EpgTimerSrvClient::~EpgTimerSrvClient() = default;

bool EpgTimerSrvClient::Lock(std::uint32_t ms) {
  (void)lock_.Acquire(ms);
  return true;
}

void EpgTimerSrvClient::Unlock() { lock_.Release(); }

std::uint32_t EpgTimerSrvClient::SendByPipe(const CommandPacket& request, CommandPacket& reply) {
  bool answered = false;
  // The answered flag is dropped here: callers of SendByPipe see only the code.
  return Exchange(request, reply, answered);
}

std::uint32_t EpgTimerSrvClient::Exchange(const CommandPacket& request, CommandPacket& reply, bool& answered) {
  answered = false;
  // Empty names are refused with 204 before any connect is tried.
  if (pipeName_.empty() || eventName_.empty()) return kSrvInvalidArgument;
  UniqueFd pipe;
  switch (ConnectToServer(eventName_, pipeName_, connectTimeoutMs_, kPipeOpenAttempts, pipe)) {
    case ServerConnect::kConnected:
      break;
    case ServerConnect::kEventFailed:
      return kSrvError;
    case ServerConnect::kTimedOut:
      return kSrvTimeOut;
    case ServerConnect::kPipeNotOpened:
      return kSrvPipeNotOpened;
  }
  // A write or read failure after connecting still gives 0, and answered stays false.
  if (!WritePacket(pipe.get(), request, kPipePieceBytes, ioTimeoutMs_) ||
      !ReadPacket(pipe.get(), reply, kPipePieceBytes, ioTimeoutMs_)) {
    return kSrvError;
  }
  answered = true;
  return reply.param;
}

template <class Body, class Out>
std::uint32_t EpgTimerSrvClient::Command(std::uint32_t code, const Body* body, Out* out, PeerReply* peer) {
  // Yielding before taking the lock lets a waiting page change go ahead instead of queueing behind
  // this command.
  YieldToPageTurns();
  const LockHolder holder(lock_, lockWaitMs_);
  // Set to kFailed first, so the early return on an encoding failure leaves the peer marked
  // failed.
  if (peer != nullptr) *peer = PeerReply::kFailed;
  CommandPacket request{code, {}};
  if (body != nullptr) {
    // The data buffer is sized to the exact stream size before the body is written into it.
    request.data.resize(CmdStreamSize(*body));
    std::size_t written = 0;
    if (!CmdStreamWrite(*body, request.data, written)) return kSrvError;
  }
  CommandPacket reply;
  bool answered = false;
  std::uint32_t result = Exchange(request, reply, answered);
  // A reply that cannot be decoded turns a success into 0, even though the server answered.
  if (result == kSrvSuccess && out != nullptr) {
    std::size_t used = 0;
    if (!CmdStreamRead(*out, reply.data, used)) result = kSrvError;
  }
  // A pipe that never opened gives kNoAnswer, a success that decoded gives kRead, and a server
  // that answered with any other code gives kFailed.
  if (peer != nullptr) *peer = !answered ? PeerReply::kNoAnswer : result == kSrvSuccess ? PeerReply::kRead : PeerReply::kFailed;
  return result;
}

std::uint32_t EpgTimerSrvClient::EnumReserve(std::vector<SrvReserveData>& out, PeerReply* reply) {
  return Command(1011, kNoBody, &out, reply);
}

std::uint32_t EpgTimerSrvClient::GetReserve(std::uint32_t reserveId, SrvReserveData& out) {
  return Command(1012, &reserveId, &out);
}

std::uint32_t EpgTimerSrvClient::AddReserve(const std::vector<SrvReserveData>& reserves) {
  return Command(1013, &reserves, kNoReply);
}

std::uint32_t EpgTimerSrvClient::DelReserve(const std::vector<std::uint32_t>& reserveIds) {
  return Command(1014, &reserveIds, kNoReply);
}

std::uint32_t EpgTimerSrvClient::ChgReserve(const std::vector<SrvReserveData>& reserves) {
  return Command(1015, &reserves, kNoReply);
}

std::uint32_t EpgTimerSrvClient::EnumTunerReserve(std::vector<SrvTunerReserve>& out, PeerReply* reply) {
  return Command(1016, kNoBody, &out, reply);
}

std::uint32_t EpgTimerSrvClient::EnumRecResult(std::vector<SrvRecFileInfo>& out, PeerReply* reply) {
  return Command(1017, kNoBody, &out, reply);
}

std::uint32_t EpgTimerSrvClient::DelRecResult(const std::vector<std::uint32_t>& resultIds) {
  return Command(1018, &resultIds, kNoReply);
}

EpgTimerSrvClient& ProgramSrvClient() {
  // Built with the default names and waits on the first call.
  static EpgTimerSrvClient client;
  return client;
}

}  // namespace plimod
