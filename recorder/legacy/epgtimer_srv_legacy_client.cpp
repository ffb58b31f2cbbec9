/*
 * Sends commands of the older server command set over one pipe and connect event, and turns the
 * replies into codes and rows. Single commands go through Exchange, which yields to page turns and
 * then opens a connection of its own through SendByPipe. List reads go through Walk, which keeps
 * one connection open and repeats the follow-up command while the server answers kNext, passing
 * each reply body to a record reader. Connect outcomes are mapped into the server's code space, so
 * callers test one kind of value.
 */
#include "recorder/legacy/epgtimer_srv_legacy_client.h"

#include <optional>

#include "recorder/base/page_turns.h"
#include "recorder/legacy/legacy_records.h"

namespace plimod::EpgTimerSrvLegacyClient {

namespace {

// Single exchanges and walks both connect through this pipe, after waiting for the event named
// below.
constexpr std::string_view kPipeName = "EpgTimerSrvPipe";
constexpr std::string_view kEventName = "EpgTimerSrvConnect";
// Size of the pieces that WritePacket and ReadPacket move a packet in.
constexpr std::size_t kPieceBytes = 10240;

// Maps a connect outcome into the reply-code space; a value outside the enumerators falls through
// to kError.
std::uint32_t ConnectCode(ServerConnect outcome) {
  switch (outcome) {
    case ServerConnect::kConnected:
      return kSuccess;
    case ServerConnect::kEventFailed:
      return kError;
    case ServerConnect::kTimedOut:
      return kTimeOut;
    case ServerConnect::kPipeNotOpened:
      return kPipeNotOpened;
  }
  return kError;
}

// Copies the body, if any, and then overwrites its param with the command, so a body's own param
// never reaches the server; the yield comes first so that a page's change goes before this
// command.
std::uint32_t Exchange(std::uint32_t command, const CommandPacket* body, std::uint32_t timeoutMs,
                       CommandPacket& reply) {
  YieldToPageTurns();
  CommandPacket request;
  if (body != nullptr) request = *body;
  request.param = command;
  return SendByPipe(kEventName, kPipeName, timeoutMs, request, reply);
}

// Reads one list item of a reply into `out`; false when its record is broken.
template <class Row, class Read>
bool TakeItem(const CommandPacket& reply, std::vector<Row>& out, Read read) {
  if (reply.data.empty()) return true;  // an item code with no body adds nothing
  Row row;
  if (!read(row, reply.data)) return false;
  out.push_back(std::move(row));
  return true;
}

// One exchange on an open connection; nothing when no reply was read.
std::optional<std::uint32_t> SendAndRead(int fd, const CommandPacket& request, CommandPacket& reply) {
  // A failed write skips the read; either failure gives nothing, which callers turn into kError.
  if (!WritePacket(fd, request, kPieceBytes, kSrvIoTimeoutMs) || !ReadPacket(fd, reply, kPieceBytes, kSrvIoTimeoutMs)) {
    return std::nullopt;
  }
  return reply.param;
}

// Commands `first`, then `next` while the server answers 2, on one
// connection. Bounded by item count and bytes, since the server decides
// when the walk ends.
template <class Row, class Read>
std::uint32_t Walk(std::uint32_t first, std::uint32_t next, std::vector<Row>& out,
                   std::uint32_t timeoutMs, Read read, PeerReply* peer) {
  YieldToPageTurns();  // the walk is one command: it holds its connection
  PeerReply ignored = PeerReply::kFailed;
  // Without a caller's `peer`, the answers go to a local that is dropped.
  PeerReply& answer = peer != nullptr ? *peer : ignored;
  answer = PeerReply::kNoAnswer;
  UniqueFd pipe;
  // One connect attempt; a failure returns its mapped code at once with `answer` still kNoAnswer
  // and nothing appended.
  std::uint32_t code = ConnectCode(ConnectToServer(kEventName, kPipeName, timeoutMs, 1, pipe));
  if (code != kSuccess) return code;
  CommandPacket reply;
  std::optional<std::uint32_t> answered = SendAndRead(pipe.get(), CommandPacket{first, {}}, reply);
  std::size_t items = 0;
  std::size_t bytes = 0;
  for (;;) {
    if (!answered) {
      answer = PeerReply::kNoAnswer;
      return kError;
    }
    code = *answered;
    // A reply was read, so the server now counts as having answered; only a final kSuccess lifts
    // this to kRead.
    answer = PeerReply::kFailed;
    // Any server code other than 0 or 2 ends the walk with that code; rows already appended stay.
    if (code != kSuccess && code != kNext) return code;
    if (!TakeItem(reply, out, read)) return kError;
    // The final reply may carry the last item too, and it has already been taken above.
    if (code == kSuccess) {
      answer = PeerReply::kRead;
      return kSuccess;
    }
    // Only kNext replies count toward the limits: with kMaxWalkItems at 100000, the walk ends with
    // kError right after appending its 100000th kNext item.
    bytes += reply.data.size();
    if (++items >= kMaxWalkItems || bytes > kMaxPacketBytes) return kError;
    answered = SendAndRead(pipe.get(), CommandPacket{next, {}}, reply);
  }
}

}  // namespace

UniqueFd SendByPipeKeepOpen(std::string_view eventName, std::string_view pipeName,
                            std::uint32_t timeoutMs, const CommandPacket& request,
                            CommandPacket& reply, std::uint32_t& code) {
  UniqueFd pipe;
  // One attempt at the pipe: the older client does not retry.
  code = ConnectCode(ConnectToServer(eventName, pipeName, timeoutMs, 1, pipe));
  // `code` keeps the mapped connect outcome.
  if (code != kSuccess) return UniqueFd();
  code = SendOnOpenPipe(pipe.get(), request, reply);
  // Only kError closes the connection; the server's other codes, 2 included, leave it open for the
  // caller.
  if (code == kError) return UniqueFd();
  return pipe;
}

std::uint32_t SendByPipe(std::string_view eventName, std::string_view pipeName,
                         std::uint32_t timeoutMs, const CommandPacket& request,
                         CommandPacket& reply) {
  std::uint32_t code = kError;
  (void)SendByPipeKeepOpen(eventName, pipeName, timeoutMs, request, reply, code);
  return code;
}

std::uint32_t SendOnOpenPipe(int fd, const CommandPacket& request, CommandPacket& reply) {
  return SendAndRead(fd, request, reply).value_or(kError);
}

std::uint32_t AddReservation(const ReserveRow& row, std::uint32_t timeoutMs) {
  CommandPacket body;
  CommandPacket reply;
  WriteReserveRecord(row, body);
  // The reply body is not read; the code alone tells the outcome.
  return Exchange(13, &body, timeoutMs, reply);
}

std::uint32_t GetReservation(std::uint32_t reserveId, ReserveRow& row, std::uint32_t timeoutMs) {
  CommandPacket body;
  CommandPacket reply;
  WriteId(reserveId, body);
  const std::uint32_t code = Exchange(12, &body, timeoutMs, reply);
  if (code != kSuccess) return code;
  // Success with a body that holds no whole record would leave the row
  // unfilled: report it as the failure it is.
  return ReadReserveRecord(row, reply.data) ? kSuccess : kError;
}

std::uint32_t DeleteReservations(const std::vector<ReserveRow>& rows, std::uint32_t timeoutMs) {
  CommandPacket body;
  CommandPacket reply;
  WriteReserveList(rows, body);
  // All rows go in one list body, so the server answers them with one code.
  return Exchange(61, &body, timeoutMs, reply);
}

std::uint32_t ChangeReservation(const ReserveRow& row, std::uint32_t timeoutMs) {
  CommandPacket body;
  CommandPacket reply;
  WriteReserveRecord(row, body);
  return Exchange(15, &body, timeoutMs, reply);
}

std::uint32_t EnumReservations(std::vector<ReserveRow>& rows, std::uint32_t timeoutMs, PeerReply* peer) {
  // The walk appends to `rows` without clearing it first.
  return Walk(
      10, 11, rows, timeoutMs,
      [](ReserveRow& row, std::span<const std::uint8_t> body) { return ReadReserveRecord(row, body); }, peer);
}

std::uint32_t EnumTunerReservations(std::vector<TunerReserveRow>& tuners, std::uint32_t timeoutMs,
                                    PeerReply* peer) {
  return Walk(
      16, 17, tuners, timeoutMs,
      [](TunerReserveRow& tuner, std::span<const std::uint8_t> body) { return ReadTunerReserveRecord(tuner, body); },
      peer);
}

}  // namespace plimod::EpgTimerSrvLegacyClient
