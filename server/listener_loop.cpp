/*
 * Runs the listening thread's epoll loop and routes each readiness event or expired deadline by
 * the connection's phase. The constructor registers the listening socket under tag 0 and the wake
 * descriptor under tag 1. A failed epoll_create1 or registration leaves epoll_ invalid, so Ready
 * is false and RunListenerLoop returns false without setting listening. Each pass waits,
 * dispatches its events, takes finished worker replies after a wake, looks at slow readers, serves
 * the worker queue, expires due deadlines and resumes accepting. WaitMs ends the wait at the
 * earliest timer any of these steps needs.
 */
#include "server/listener_loop.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "server/listener_state.h"

namespace plimod {

namespace listener {

namespace {

// The loop looks at its stop flag at least this often.
constexpr Ms kLongestWait{1000};
// Events beyond 64 stay ready and come back from the next wait, as these registrations are
// level-triggered.
constexpr int kEventsPerWait = 64;

}  // namespace

ListenerLoop::ListenerLoop(int listen_fd, int wake_fd, const ListenerSetup& setup)
    : listen_fd_(listen_fd),
      wake_fd_(wake_fd),
      setup_(setup),
      max_connections_(static_cast<std::size_t>(std::max(1, setup.config.max_connections))),
      head_timeout_(setup.config.head_timeout_ms),
      io_timeout_(setup.config.io_timeout_ms),
      drain_timeout_(setup.config.drain_timeout_ms),
      write_timeout_(setup.config.write_timeout_ms),
      waiting_reply_limit_(setup.config.waiting_reply_limit),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      next_id_(kFirstConnectionId) {
  for (auto [fd, tag] : {std::pair{listen_fd_, kListenTag}, std::pair{wake_fd_, kWakeTag}}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = tag;
    // Once epoll_ is reset, the second registration is skipped and Ready reports false.
    if (epoll_ && ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event) != 0) epoll_.reset();
  }
}

void ListenerLoop::Run(const std::atomic<bool>& stop) {
  epoll_event events[kEventsPerWait];
  while (!stop) {
    int ready = ::epoll_wait(epoll_.get(), events, kEventsPerWait, WaitMs());
    // On EINTR, ready is -1, so no event is handled, but the timer steps below still run.
    if (ready < 0 && errno != EINTR) return;
    // Checked again after the wait, so a stop announced through the wake descriptor returns before
    // any event is served.
    if (stop) return;
    bool woken = false;  // a worker's reply may be in
    for (int i = 0; i < ready; ++i) {
      const std::uint64_t tag = events[i].data.u64;
      if (tag == kListenTag) {
        AcceptPending();
      } else if (tag == kWakeTag) {
        ClearWake();
        woken = true;
      } else {
        OnReady(tag, events[i].events);
      }
    }
    if (woken) TakeFinishedReplies();
    LookAtReadersWhenDue();
    ServeWorkerQueue();
    ExpireDeadlines();
    ResumeAcceptingWhenRoom();
  }
}

void ListenerLoop::OnReady(std::uint64_t id, std::uint32_t events) {
  auto found = connections_.find(id);
  // An event earlier in the same batch may already have closed this connection.
  if (found == connections_.end()) return;
  Connection& c = *found->second;
  switch (c.phase) {
    case Phase::kHead:
      ReadHead(id, c);
      return;
    case Phase::kBody:
      ReadBody(id, c);
      return;
    case Phase::kWaitWorker:
      Close(id);  // nothing is watched while waiting, so this is an error or a hang-up
      return;
    case Phase::kWorking:
      OnWorkingEvent(id, c, events);
      return;
    case Phase::kWrite:
      SendReply(id, c);
      return;
    case Phase::kDrain:
      Drain(id, c);
      return;
  }
}

void ListenerLoop::Expire(std::uint64_t id, Connection& c) {
  switch (c.phase) {
    case Phase::kHead:
      // A connection that asked nothing gets nothing: a browser's spare one
      // would show any answer as its next page.
      if (c.exchange.received.empty()) return Close(id);
      // What arrived in time is the request, as a single receive once read it.
      return Proceed(id, c, HandleHttpRequest(c.exchange, setup_));
    case Phase::kWaitWorker:
      AnswerWorkerBusy(c.exchange);
      return StartReply(id, c);
    case Phase::kWorking:
      return ExpireWorking(id, c);
    case Phase::kWrite:  // a client that stopped taking its reply, unless it took more since the last look
      if (NoteWhatClientTook(c, Clock::now())) return;
      return DropReply(id);
    case Phase::kBody:  // a body still short: no answer fits
    case Phase::kDrain:
      return Close(id);
  }
}

// Scans every connection only when the earliest known deadline has come; otherwise it costs one
// comparison.
void ListenerLoop::ExpireDeadlines() {
  const Clock::time_point now = Clock::now();
  if (now < next_expiry_) return;
  // Rebuilt from the deadlines not yet due; Expire's calls to SetDeadline lower it again for
  // connections that move to a new phase.
  next_expiry_ = Clock::time_point::max();
  // Ids are gathered first because Expire can erase from connections_, which would break the
  // iteration.
  std::vector<std::uint64_t> due;
  for (const auto& [id, c] : connections_) {
    if (c->deadline <= now) {
      due.push_back(id);
    } else {
      next_expiry_ = std::min(next_expiry_, c->deadline);
    }
  }
  for (std::uint64_t id : due) {
    // Looked up again, since an earlier expiry in this pass may have removed it.
    auto found = connections_.find(id);
    if (found != connections_.end()) Expire(id, *found->second);
  }
}

// Example: a deadline 0.4 ms away gives ceil 1 ms, so the wait ends at or after it rather than
// returning at 0 and spinning.
int ListenerLoop::WaitMs() const {
  const Clock::time_point now = Clock::now();
  Clock::time_point until = std::min(now + kLongestWait, next_expiry_);
  // While accepting is paused, the end of its rest also bounds the wait.
  if (!accepting_ && accept_rest_until_ > now) until = std::min(until, accept_rest_until_);
  // ReleaseHeldReply sets room_check_at_ to the minimum, which makes this wait 0 while pages still
  // queue.
  if (!worker_queue_.empty()) until = std::min(until, room_check_at_);
  until = std::min(until, next_look_);
  if (until <= now) return 0;
  return static_cast<int>(std::chrono::ceil<Ms>(until - now).count());
}

// A later deadline does not raise next_expiry_; it stays a lower bound until the next scan.
void ListenerLoop::SetDeadline(Connection& c, Clock::time_point deadline) {
  c.deadline = deadline;
  next_expiry_ = std::min(next_expiry_, deadline);
}

void ListenerLoop::Watch(std::uint64_t id, Connection& c, std::uint32_t events) {
  // Skips the system call when the interest is unchanged.
  if (c.interest == events) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  ::epoll_ctl(epoll_.get(), c.interest == kUnwatched ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.socket.get(), &event);
  c.interest = events;
}

void ListenerLoop::Close(std::uint64_t id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  Connection& c = *found->second;
  // Keeps draining_ equal to the connections in kDrain, which OpenConnections subtracts.
  if (c.phase == Phase::kDrain) --draining_;
  // Returns its reply's bytes to the waiting total, which may let a queued page go.
  ReleaseHeldReply(c);
  if (c.ticket) (void)c.ticket->Withdraw();  // a queued page nobody waits for
  connections_.erase(found);
}

void ListenerLoop::ClearWake() {
  std::uint64_t count = 0;
  // Reading an eventfd's counter resets it to zero, so the level-triggered wake stops firing until
  // the next write.
  [[maybe_unused]] ssize_t ignored = ::read(wake_fd_, &count, sizeof count);
}

}  // namespace listener

bool RunListenerLoop(int listen_fd, int wake_fd, const std::atomic<bool>& stop, std::atomic<bool>& listening,
                     const ListenerSetup& setup) {
  listener::ListenerLoop loop(listen_fd, wake_fd, setup);
  if (!loop.Ready()) return false;
  // Set only after Ready, so a caller waiting on it never sees true for a loop that could not
  // start.
  listening = true;
  loop.Run(stop);
  return true;
}

}  // namespace plimod
