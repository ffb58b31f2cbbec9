#include "recorder/lists/reserve_list_load.h"

#include <malloc.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "recorder/base/recorder_mode.h"
#include "recorder/base/recorder_paths.h"
#include "recorder/lists/reserve_list_keep.h"
#include "recorder/lists/reserve_list_server.h"
#include "recorder/lists/reserve_list_text.h"
#include "recorder/lines/reserve_text.h"
#include "util/log.h"

namespace plimod {

namespace {

constexpr std::uint32_t kServerTimeoutMs = 15000;

// A failure logged once while it lasts, again after a success between.
class FailureNote {
 public:
  explicit FailureNote(const char* line) : line_(line) {}

  void Note(bool failed) {
    if (!failed) {
      logged_ = false;
    } else if (!logged_.exchange(true)) {
      LogWrite("%s", line_);
    }
  }
  void Forget() { logged_ = false; }

 private:
  const char* line_;
  std::atomic<bool> logged_{false};
};

FailureNote& ListFailure() {
  static FailureNote note("予約サーバの予約一覧を読めませんでした\n");
  return note;
}
FailureNote& TunerFailure() {
  static FailureNote note("予約サーバのチューナー一覧を読めませんでした\n");
  return note;
}
FailureNote& ResultFailure() {
  static FailureNote note("予約サーバの録画結果を読めませんでした\n");
  return note;
}

// What a refused answer had made, freed between rows that stay, would
// otherwise stay in the resident set.
void GiveBackRefusedAnswer(PeerReply reply) {
  if (reply == PeerReply::kFailed) malloc_trim(0);
}

// A side list answered: its failure is noted; one never answered is not.
void NoteSideList(FailureNote& note, PeerReply reply) {
  if (reply != PeerReply::kNoAnswer) note.Note(reply != PeerReply::kRead);
  GiveBackRefusedAnswer(reply);
}

// The reservations decide: read, they are the list, whatever the side
// lists did (a failed one stays as `last` had it); not read, the load
// failed. A command that gets no answer ends the load there, as the next
// would wait its time-out too.
ReserveLoadOutcome LoadFromServer(ReserveLists& lists, const ReserveLists& last) {
  std::vector<TunerReserveRow> tuners;
  const PeerReply tunersRead = SrvReadTuners(tuners, kServerTimeoutMs);
  if (tunersRead == PeerReply::kNoAnswer) {
    ListFailure().Note(true);
    return ReserveLoadOutcome::kFailed;
  }
  std::vector<ReserveRow> rows;
  const PeerReply rowsRead = SrvReadReservations(rows, kServerTimeoutMs);
  ListFailure().Note(rowsRead != PeerReply::kRead);
  GiveBackRefusedAnswer(rowsRead);
  if (rowsRead != PeerReply::kRead) return ReserveLoadOutcome::kFailed;
  NoteSideList(TunerFailure(), tunersRead);
  std::vector<ReserveRow> resultRows;
  PeerReply resultsRead = PeerReply::kRead;
  if (SrvListsRecordingResults()) {
    resultsRead = SrvReadRecordingResults(resultRows, kServerTimeoutMs);
    NoteSideList(ResultFailure(), resultsRead);
  }
  ServerEntries entries = ServerReserveEntries(rows, resultRows, tuners);
  if (tunersRead != PeerReply::kRead) KeepTunersAsLastRead(entries.reservations, last);
  if (resultsRead != PeerReply::kRead) entries.results = ResultEntriesOf(last);
  AddServerEntries(lists, std::move(entries));
  return ReserveLoadOutcome::kRead;
}

// The text of the last Program.txt read, which stands in for it while it
// cannot be read.
struct KeptProgramTxt {
  std::mutex mutex;
  std::wstring path;
  std::string text;
};

KeptProgramTxt& KeptProgram() {
  static KeptProgramTxt& kept = *new KeptProgramTxt;  // loads may overrun the program's end
  return kept;
}

// Program.txt as it stands (the reservations when it holds any, else the
// recorder's own files), or, when it cannot be read, its text as last read
// followed by the recorder's own files.
ReserveLoadOutcome LoadFromText(const IniFile& settings, ReserveLists& lists) {
  const std::optional<std::wstring> programTxt = LocateProgramTxt(settings);
  std::string program;
  const bool read = programTxt && ReadFileToString(*programTxt, program);
  if (!read) program.clear();
  {
    KeptProgramTxt& kept = KeptProgram();
    std::lock_guard lock(kept.mutex);
    if (read) {
      kept.path = *programTxt;
      kept.text = program;
    } else if (programTxt && kept.path == *programTxt) {
      program = kept.text;
    }
  }
  const std::string text = read && !program.empty() ? program : program + LoadRecorderOwnText(settings);
  const int skipped = AddTextReservations(lists, text, ReadTunerCounts(settings, DetectedTunerCounts()));
  if (skipped > 0) LogWrite("予約ファイルの日時が正しくない予約を%d件読み飛ばしました\n", skipped);
  return read ? ReserveLoadOutcome::kRead : ReserveLoadOutcome::kPartlyRead;
}

}  // namespace

ReserveSnapshot LoadReserveList(const IniFile& settings) {
  const ReserveListLoadTicket ticket = BeginReserveListLoad(settings);
  auto lists = std::make_shared<ReserveLists>();
  ReserveLoadOutcome outcome = ReserveLoadOutcome::kRead;
  if (ticket.stamp.server) {
    outcome = LoadFromServer(*lists, *CurrentReserveLists());
  } else {
    outcome = LoadFromText(settings, *lists);
  }
  IndexReserveList(*lists);
  return EndReserveListLoad(ticket, std::move(lists), outcome);
}

void ForgetReserveListLoadsForTesting() {
  StopReserveListRefresh();
  ForgetKeptReserveListForTesting();
  ListFailure().Forget();
  TunerFailure().Forget();
  ResultFailure().Forget();
  KeptProgramTxt& kept = KeptProgram();
  std::lock_guard lock(kept.mutex);
  kept.path.clear();
  kept.text.clear();
}

}  // namespace plimod
