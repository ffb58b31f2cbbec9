/*
 * A client for a remote control service over TCP. One process-wide RemoteState holds the socket,
 * the host and port it dials, and three time-outs. RemoteTransact sends one request and gathers
 * its reply. It connects first when there is no socket, and it drops the socket when the send or
 * the receive fails or the reply is empty, so the next call connects afresh. List replies are
 * parsed from tab-separated text, and number replies from their leading digits.
 * TuneRemoteToService starts from the current Bon and walks the list, switching to each one and
 * looking for a service of the given name.
 */
#include "services/remote_control.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/file.h"
#include "util/format.h"

namespace plimod {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kChunkBytes = 256;
constexpr std::size_t kRequestSize = 64;
// Bounds the request text that NumberRequest formats; a format and one int fit well within it.
constexpr std::size_t kNameSize = 64;  // 63 bytes and a NUL

struct RemoteState {
  UniqueFd socket;
  std::string host;
  std::string port;
  std::chrono::milliseconds connectTimeout = kRemoteConnectTimeout;
  std::chrono::milliseconds receiveTimeout = kRemoteReceiveTimeout;
  std::chrono::milliseconds followUpWait = kRemoteFollowUpWait;
};

// A function-local static, built on first use and shared by every call in this file.
RemoteState& State() {
  static RemoteState state;
  return state;
}

// atoi without its overflow: leading blanks, a sign, digits; clamped.
int LeadingNumber(const char* text) {
  // strtoll saturates on overflow and the clamp brings it into int range: "99999999999" gives
  // INT_MAX; text with no digits gives 0.
  const long long value = std::strtoll(text, nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Retries an interrupted poll with the full timeout. It is true when any event is reported, errors
// and hang-ups included, so the following call sees the error itself.
bool WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
  pollfd watch{fd, events, 0};
  int ready;
  do {
    ready = poll(&watch, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

bool RemoteAddress(sockaddr_in& address) {
  const RemoteState& state = State();
  char* end = nullptr;
  // Trailing text after the digits is ignored: "8080x" gives 8080, and an empty port gives 0 and
  // fails.
  const long port = std::strtol(state.port.c_str(), &end, 10);
  if (port <= 0 || port > 65535) return false;
  address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // The host must be an IPv4 literal; no name lookup is done.
  return inet_pton(AF_INET, state.host.c_str(), &address.sin_addr) == 1;
}

// A connect that gives up after the connect bound instead of the system's
// minutes-long retries.
bool ConnectWithin(const UniqueFd& fd, const sockaddr_in& address, std::chrono::milliseconds timeout) {
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A non-blocking connect reports EINPROGRESS; writability then ends the wait, and SO_ERROR
    // tells whether it succeeded.
    if (errno != EINPROGRESS || !WaitFor(fd.get(), POLLOUT, timeout)) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  const int flags = fcntl(fd.get(), F_GETFL);
  // Blocking mode is restored, so later send and recv block; ReceiveReply bounds its reads with
  // poll.
  return flags >= 0 && fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Collects chunks while they keep coming; false when a receive failed.
bool ReceiveReply(int fd, std::string& reply) {
  // The first bytes must come within receiveTimeout. After that, each chunk must follow within
  // followUpWait, and the whole reply must end before the same deadline.
  const auto deadline = Clock::now() + State().receiveTimeout;
  if (!WaitFor(fd, POLLIN, State().receiveTimeout)) return false;
  ssize_t got = 0;
  do {
    char chunk[kChunkBytes];
    got = recv(fd, chunk, sizeof chunk, 0);
    // A chunk that would overfill the reply is dropped; reading goes on.
    if (got > 0 && reply.size() + static_cast<std::size_t>(got) < kRemoteReplySize) reply.append(chunk, got);
  } while (got > 0 && WaitFor(fd, POLLIN, State().followUpWait) && Clock::now() < deadline);
  // Ending on a peer close (recv returns 0) counts as success; only a recv error fails.
  return got >= 0;
}

int ListRequest(const char* request, std::vector<RemoteListEntry>& entries, int& current) {
  std::string reply;
  // -1 on a failed transaction; otherwise the parsed result.
  if (!RemoteTransact(request, reply)) return -1;
  return ParseRemoteList(reply, entries, current);
}

int NumberRequest(const char* format, int id) {
  char request[kRequestSize];
  FormatA(request, sizeof request, format, id);
  std::string reply;
  if (!RemoteTransact(request, reply)) return -1;
  // A reply with no leading number gives 0, the same as a zero reply.
  return LeadingNumber(reply.c_str());
}

bool HasServiceNamed(const std::vector<RemoteListEntry>& services, const std::string& name, int& id) {
  // With duplicate names, the first entry wins.
  for (const RemoteListEntry& service : services) {
    if (service.name == name) {
      id = service.id;
      return true;
    }
  }
  return false;
}

}  // namespace

int RemoteConnect() {
  RemoteState& state = State();
  // An existing connection also returns 0, so 1 means only that a new connection was made.
  if (state.socket) return 0;
  sockaddr_in address;
  if (!RemoteAddress(address)) return 0;
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd || !ConnectWithin(fd, address, state.connectTimeout)) return 0;
  state.socket = std::move(fd);
  return 1;
}

int RemoteDisconnect() {
  State().socket.reset();
  return 1;
}

int RemoteTransact(std::string_view request, std::string& reply) {
  reply.clear();
  if (!State().socket) RemoteConnect();
  const int fd = State().socket.get();
  // MSG_NOSIGNAL turns a closed peer into an error rather than SIGPIPE; a short send counts as
  // failure.
  const bool sent = fd >= 0 && send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                                   static_cast<ssize_t>(request.size());
  if (!sent || !ReceiveReply(fd, reply) || reply.empty()) {
    RemoteDisconnect();
    return 0;
  }
  return 1;
}

// Reads "result\tcurrent\tid\tname...". Example "0\t1\t5\tA\t7\tB": tabs at 1 and 3, current 1;
// pos 4 gives id 5, name "A"; pos 8 gives id 7 and the last name "B"; result 0. Entries are
// appended to what the vector already holds. Fewer than two tabs returns -1 with nothing changed.
int ParseRemoteList(std::string_view reply, std::vector<RemoteListEntry>& entries, int& current) {
  // The reply is read as the text it is up to a NUL.
  const std::string text(reply.substr(0, reply.find('\0')));
  const char* s = text.c_str();
  const int result = LeadingNumber(s);
  const std::size_t firstTab = text.find('\t');
  if (firstTab == std::string::npos) return -1;
  const int reportedCurrent = LeadingNumber(s + firstTab + 1);
  const std::size_t secondTab = text.find('\t', firstTab + 1);
  if (secondTab == std::string::npos) return -1;
  std::size_t pos = secondTab + 1;
  while (true) {
    RemoteListEntry entry;
    entry.id = LeadingNumber(s + pos);
    const std::size_t nameStart = text.find('\t', pos);
    if (nameStart == std::string::npos) break;
    const std::size_t nameEnd = text.find('\t', nameStart + 1);
    if (nameEnd == std::string::npos) {
      char name[kNameSize];
      // The last name runs to the end of the text and is formatted into a kNameSize buffer.
      FormatA(name, sizeof name, "%s", s + nameStart + 1);
      entry.name = name;
      entries.push_back(std::move(entry));
      break;
    }
    // Cut at exactly 63 bytes, as the server's names always were.
    entry.name = text.substr(nameStart + 1, std::min(nameEnd - nameStart - 1, kNameSize - 1));
    entries.push_back(std::move(entry));
    pos = nameEnd + 1;
  }
  // -1 means none reported, so the caller's value stays.
  if (reportedCurrent != -1) current = reportedCurrent;
  return result;
}

int RemoteGetBonList(std::vector<RemoteListEntry>& entries, int& current) {
  return ListRequest("GetBonList", entries, current);
}

int RemoteGetServiceList2(std::vector<RemoteListEntry>& entries, int& current) {
  return ListRequest("GetServiceList2", entries, current);
}

int RemoteSetBon(int id) { return NumberRequest("SetBon:%d", id); }

int RemoteSetService2(int id) { return NumberRequest("SetService2:%d", id); }

bool TuneRemoteToService(const std::string& name, const std::string& host, const std::string& port, bool search) {
  State().host = host;
  State().port = port;
  RemoteConnect();
  std::vector<RemoteListEntry> bonDrivers;
  int current = 0;
  // Any nonzero result, -1 for a failed transaction included, ends the search.
  if (RemoteGetBonList(bonDrivers, current) != 0) {
    RemoteDisconnect();
    return false;
  }
  const int count = static_cast<int>(bonDrivers.size());
  // An index the list does not have is read like "none": start at the first.
  const int start = current >= 0 && current < count ? current : 0;
  for (int step = 0; step < count; ++step) {
    // Example: count 3, current 1 visits indexes 1, 2, 0 and switches to 2 and 0 only; current 5
    // starts at 0 and switches to all three.
    const int index = (start + step) % count;
    if (index != current) RemoteSetBon(bonDrivers[index].id);
    if (!search) continue;
    std::vector<RemoteListEntry> services;
    int serviceCurrent = 0;
    int serviceId = 0;
    if (RemoteGetServiceList2(services, serviceCurrent) == 0 && HasServiceNamed(services, name, serviceId)) {
      RemoteSetService2(serviceId);
      RemoteDisconnect();
      return true;
    }
  }
  RemoteDisconnect();
  return false;
}

void SetRemoteTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds receive,
                       std::chrono::milliseconds followUp) {
  State().connectTimeout = connect;
  State().receiveTimeout = receive;
  State().followUpWait = followUp;
}

}  // namespace plimod
