/*
 * Moves bytes between the server's sockets and its buffers. Each loop takes what the socket allows
 * right now and retries on EINTR. On EAGAIN it returns kWouldBlock, so the caller can resume later
 * with its buffer and its counters (sent, offset, drained) unchanged.
 */
#include "server/connection.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace plimod {

namespace {

constexpr std::size_t kFileChunk = 65536;

IoStatus StatusOfError() { return errno == EAGAIN || errno == EWOULDBLOCK ? IoStatus::kWouldBlock : IoStatus::kFailed; }

}  // namespace

void PrepareClientSocket(int fd) {
  // With TCP_CORK on, partial segments are held back, so pieces written separately can leave
  // together.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}

void ResetOnClose(int fd) {
  // Linger on with a zero timeout makes close send a reset and drop any unsent data.
  linger abort{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

IoStatus ReceiveAvailable(int fd, std::string& buffer, std::size_t limit) {
  char chunk[16384];
  while (buffer.size() < limit) {
    // Capping each recv keeps the buffer from growing past limit; at limit the function returns
    // kDone even if more bytes are waiting.
    std::size_t room = std::min(limit - buffer.size(), sizeof chunk);
    ssize_t n = ::recv(fd, chunk, room, 0);
    if (n > 0) {
      buffer.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return IoStatus::kPeerClosed;
    } else if (errno != EINTR) {
      return StatusOfError();
    }
  }
  return IoStatus::kDone;
}

IoStatus SendAvailable(int fd, const std::string& bytes, std::size_t& sent) {
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return StatusOfError();
    }
  }
  return IoStatus::kDone;
}

IoStatus SendFileAvailable(int fd, int file, off_t& offset) {
  for (;;) {
    // sendfile advances offset itself, so a resumed call continues where the last one stopped.
    ssize_t n = ::sendfile(fd, file, &offset, kFileChunk);
    if (n == 0) return IoStatus::kDone;  // the end of the file, as a read of 0 bytes says
    if (n < 0 && errno != EINTR) return StatusOfError();
  }
}

std::size_t BytesTaken(int fd, std::size_t handed) {
  int queued = 0;
  // Without the count, what send took stands for what the client took.
  if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0) return handed;
  // With 1000 bytes handed over and 300 still queued, the result is 700; a queue larger than
  // handed clamps to 0.
  return handed - std::min(handed, static_cast<std::size_t>(queued));
}

IoStatus DiscardAvailable(int fd, std::size_t& drained) {
  char sink[4096];
  // Since drained persists across calls, discarding stops once kMaxDrainBytes have been read in
  // total.
  while (drained < kMaxDrainBytes) {
    ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n > 0) {
      drained += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return IoStatus::kPeerClosed;
    } else if (errno != EINTR) {
      return StatusOfError();
    }
  }
  return IoStatus::kDone;
}

}  // namespace plimod
