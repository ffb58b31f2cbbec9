// The test reservation server as a program of its own (the demo's
// recorder): serves until SIGTERM or SIGINT.
//   fake_epgtimersrv [--pipe NAME] [--event NAME] [--parent PID] [--folder DIR]
//                    [--delay-ms MS] [--refuse-title TEXT] [--empty-records N]
//                    [--print-requests 1] [--answer CMD:CODE,...] [--cut CMD,...]
//                    [--tuners N]
// The pipe is made in EPGTIMER_PIPE_DIR, and the event's name takes
// EPGTIMER_EVENT_PREFIX unless --event names it: without them it would take
// the names every real client on the machine looks for, so it refuses.
// Prints "ready" once it accepts connections. With --parent it also stops
// when that process, its parent, ends (the demo starts it from the shell
// that becomes the program); a PID that is not its parent is said on
// standard error, and it exits 1. With --folder it keeps its reservations in
// DIR/Reserve.txt, read back at start. With --delay-ms every reply is held
// back that long. With --refuse-title every add of a row whose title
// contains TEXT (UTF-8) is refused with an error code, and a list add
// holding such a row is refused whole. With --empty-records the reservation
// list answers N empty records (4 bytes each, their size alone, in the
// newer command set; a text length of 0 in each step of the older set's
// walk) in place of the reservations, a load for benches. With
// --print-requests 1 it prints "request <connection> <command>" as each
// request comes. With --answer every request of each command CMD is
// answered with the code CODE and no body; with --cut the connection of
// each request of CMD is closed after a header that promises a body (a
// server failing at once). With --tuners N it plans the reservations on N
// tuners and marks each enabled one that finds them all taken at its start
// as unrecordable (0, the default, marks none). SIGUSR1 reads the
// reservations of --folder's Reserve.txt again (a change another client
// made).

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>
#include <utility>

#include "platform/text_codec.h"
#include "tests/fakes/epgtimer_srv/fake_epgtimer_srv.h"

namespace {

constexpr char kUsage[] =
    "usage: fake_epgtimersrv [--pipe NAME] [--event NAME] [--parent PID] [--folder DIR]\n"
    "                        [--delay-ms MS] [--refuse-title TEXT] [--empty-records N]\n"
    "                        [--print-requests 1] [--answer CMD:CODE,...] [--cut CMD,...]\n"
    "                        [--tuners N]\n"
    "  EPGTIMER_PIPE_DIR (the pipe's folder) must be set, and EPGTIMER_EVENT_PREFIX\n"
    "  unless --event is given. --parent is the process that starts it, or left out.\n";

struct Options {
  std::string pipe = "EpgTimerSrvPipe";
  std::string event = "EpgTimerSrvConnect";
  bool eventGiven = false;
  long parent = 0;
  std::string folder;
  unsigned long delayMs = 0;
  std::string refuseTitle;
  unsigned long emptyRecords = 0;
  bool printRequests = false;
  std::vector<std::pair<std::uint32_t, plimod::test::ScriptedReply>> scripts;
  int tuners = 0;
};

// "CMD:CODE,CMD:CODE" (or "CMD,CMD" where `withCode` is false) as replies
// on the lines of `base`; false when an item does not read.
bool ReadScripts(const std::string& items, bool withCode, const plimod::test::ScriptedReply& base, Options& options) {
  for (std::size_t at = 0; at <= items.size();) {
    const std::size_t end = std::min(items.find(',', at), items.size());
    const std::string item = items.substr(at, end - at);
    char* rest = nullptr;
    plimod::test::ScriptedReply reply = base;
    const unsigned long command = std::strtoul(item.c_str(), &rest, 10);
    if (rest == item.c_str()) return false;
    if (withCode) {
      if (*rest != ':') return false;
      const char* code = rest + 1;
      reply.code = static_cast<std::uint32_t>(std::strtoul(code, &rest, 10));
      if (rest == code) return false;
    }
    if (*rest != '\0') return false;
    options.scripts.emplace_back(static_cast<std::uint32_t>(command), reply);
    at = end + 1;
  }
  return true;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// False on an unknown option or one without its value.
bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return false;
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--pipe") {
      options.pipe = value;
    } else if (name == "--event") {
      options.event = value;
      options.eventGiven = true;
    } else if (name == "--parent") {
      options.parent = std::strtol(value, nullptr, 10);
    } else if (name == "--folder") {
      options.folder = value;
    } else if (name == "--delay-ms") {
      options.delayMs = std::strtoul(value, nullptr, 10);
    } else if (name == "--refuse-title") {
      options.refuseTitle = value;
    } else if (name == "--empty-records") {
      options.emptyRecords = std::strtoul(value, nullptr, 10);
    } else if (name == "--print-requests") {
      options.printRequests = std::strcmp(value, "0") != 0;
    } else if (name == "--answer") {
      if (!ReadScripts(value, true, plimod::test::ScriptedReply{}, options)) return false;
    } else if (name == "--cut") {
      plimod::test::ScriptedReply cut;
      cut.statedSize = 100;
      cut.closeAfterBodyBytes = 0;
      if (!ReadScripts(value, false, cut, options)) return false;
    } else if (name == "--tuners") {
      options.tuners = static_cast<int>(std::strtol(value, nullptr, 10));
    } else {
      return false;
    }
  }
  return IsSet("EPGTIMER_PIPE_DIR") && (options.eventGiven || IsSet("EPGTIMER_EVENT_PREFIX"));
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // the serving thread inherits it
  signal(SIGPIPE, SIG_IGN);
  if (options.parent > 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Another process, or the parent ended before the request took hold:
    // nothing would stop this server with the one that started it.
    if (const pid_t parent = ::getppid(); parent != options.parent) {
      std::fprintf(stderr,
                   "fake_epgtimersrv: --parent %ld is not the process that started it (%ld);"
                   " give that one or leave --parent out\n",
                   options.parent, static_cast<long>(parent));
      return 1;
    }
  }

  plimod::test::FakeEpgTimerSrv server(options.pipe, options.event);
  if (!options.folder.empty()) server.KeepReservationsIn(options.folder);
  server.DelayEveryReply(static_cast<std::uint32_t>(options.delayMs));
  server.RefuseTitle(plimod::Utf8ToWide(options.refuseTitle));
  server.PrintRequests(options.printRequests);
  for (auto& [command, reply] : options.scripts) server.Script(command, std::move(reply));
  server.PlanOnTuners(options.tuners);
  if (options.emptyRecords > 0) {
    plimod::test::FakeSrvState state = server.State();
    state.emptyRecords = static_cast<std::uint32_t>(options.emptyRecords);
    server.SetState(std::move(state));
  }
  if (!server.Start()) {
    std::fprintf(stderr, "fake_epgtimersrv: cannot listen on %s\n", options.pipe.c_str());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  int received = 0;
  while (sigwait(&stopSignals, &received) == 0 && received == SIGUSR1) server.ReloadReservations();
  server.Stop();
  return 0;
}
