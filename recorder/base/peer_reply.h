#pragma once
// How one call to the reservation server ended. A server that gives no
// answer (absent, refusing connections, cutting the connection, or silent
// past the time-out) will not answer the next command of a batch either;
// one that answers with an error code, or with a body that does not decode,
// failed that one list and may still answer the others.

namespace plimod {

enum class PeerReply {
  kNoAnswer,
  kFailed,
  kRead,
};

}  // namespace plimod
