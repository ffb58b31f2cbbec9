#include "recorder/changes/reservations.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/text_codec.h"
#include "recorder/changes/add_turns.h"
#include "recorder/text_file/program_txt_append.h"
#include "recorder/base/recorder_mode.h"
#include "recorder/base/recorder_paths.h"
#include "recorder/base/recorder_text.h"
#include "recorder/lists/reserve_entry.h"
#include "recorder/lists/reserve_list_keep.h"
#include "recorder/lists/reserve_list_patch.h"
#include "recorder/lists/reserve_list_server.h"
#include "recorder/base/reserve_row.h"
#include "util/keys.h"
#include "util/module_paths.h"

namespace plimod {
namespace {

constexpr std::uint32_t kServerWaitMs = 15000;

using Clock = std::chrono::steady_clock;

std::wstring RowText(std::string_view cp932) { return CleanRecorderText(Cp932ToWide(cp932)); }

std::wstring RowPath(std::string_view cp932) {
  std::wstring path = RowText(cp932);
  UnquotePath(path);
  return path;
}

// Recording folders: the server separates its entries by TAB, so a TAB
// stays; each entry is cleaned on its own.
std::wstring RowFolders(std::string_view cp932) {
  std::wstring folders;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = cp932.find('\t', start);
    folders += RowText(cp932.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    folders += L'\t';
    start = tab + 1;
  }
  UnquotePath(folders);
  return folders;
}

// What both adding and changing take from the line.
void SetLineValues(const ReserveLine& line, ReserveRow& row) {
  row.title = RowText(line.title);
  row.start = line.start;
  row.duration = static_cast<std::uint32_t>(DurationSecondsOf(line));
  row.station = RowText(line.station);
  row.priority = static_cast<std::uint8_t>(line.priority);
  row.follow = static_cast<std::uint8_t>(line.follow);
  row.recordMode = static_cast<std::uint32_t>(line.recordMode);
  row.pittari = static_cast<std::uint32_t>(line.pittari);
  row.carriedByte = 0;
  row.postAction = static_cast<std::uint16_t>(line.postAction);
  row.resumeRestart = static_cast<std::uint32_t>(line.resumeRestart);
  row.marginEnable = static_cast<std::uint32_t>(line.marginEnable);
  row.marginStart = static_cast<std::uint32_t>(line.marginStart);
  row.marginEnd = static_cast<std::uint32_t>(line.marginEnd);
  row.serviceFlags = ServiceBitsOfOptions(line.serviceOptions);
}

ReserveRow NewRow(const ReserveLine& line) {
  ReserveRow row;
  SetLineValues(line, row);
  row.originalNetworkId = static_cast<std::uint16_t>(line.networkId);
  row.transportStreamId = static_cast<std::uint16_t>(line.transportStreamId);
  row.serviceId = static_cast<std::uint16_t>(line.serviceId);
  row.eventId = static_cast<std::uint16_t>(line.eventId);
  row.comment = RowText(line.comment);
  row.batchPath = RowPath(line.batchPath);
  row.folderText = RowFolders(line.recFolder);
  return row;
}

std::uint64_t LineProgramKey(const ReserveLine& line) {
  return ProgramKey(static_cast<std::uint16_t>(line.eventId),
                    ServiceKey(static_cast<std::uint16_t>(line.networkId),
                               static_cast<std::uint16_t>(line.transportStreamId),
                               static_cast<std::uint16_t>(line.serviceId)));
}

AddOutcome OutcomeOf(const std::optional<int>& result) {
  if (!result) return AddOutcome::kAlreadyReserved;  // another sender added it meanwhile
  if (*result == 0) return AddOutcome::kAdded;
  return SrvUnreachable(*result) ? AddOutcome::kUnreachable : AddOutcome::kFailed;
}

std::vector<std::uint64_t> ProgrammesOf(const std::vector<ReserveRow>& rows, const std::vector<std::size_t>& at) {
  std::vector<std::uint64_t> programmes;
  programmes.reserve(at.size());
  for (std::size_t i : at) programmes.push_back(ProgramKeyOf(rows[i]));
  return programmes;
}

// When this program last sent an add the kept list does not show (an add
// that patches no list, or one whose answer may have been lost), as ticks
// of the steady clock: the kept list tells what is reserved only once a
// load that began after it brought it.
std::atomic<Clock::rep>& UnshownAddAt() {
  static std::atomic<Clock::rep> at{Clock::time_point::min().time_since_epoch().count()};
  return at;
}

// Noted before the programme is let go, so an add of it that waited for
// the turn knows.
void NoteUnshownAdd() { UnshownAddAt() = Clock::now().time_since_epoch().count(); }

// `shown`: the sender patches the kept list with what it added before it
// lets the programmes go.
SrvAddTurns TurnsOf(AddSender& sender, const std::vector<ReserveRow>& rows, bool shown) {
  return {[&sender, &rows](std::vector<std::size_t>& at) {
            const std::vector<bool> go = sender.Take(ProgrammesOf(rows, at));
            std::size_t kept = 0;
            for (std::size_t i = 0; i < at.size(); ++i) {
              if (go[i]) at[kept++] = at[i];
            }
            at.resize(kept);
          },
          [&sender, &rows, shown](const std::vector<std::size_t>& at, int result) {
            if (!shown && !at.empty() && !SrvUnreachable(result)) NoteUnshownAdd();
            sender.Done(ProgrammesOf(rows, at), result);
          }};
}

AddOutcome LookFailure(int result) { return SrvUnreachable(result) ? AddOutcome::kUnreachable : AddOutcome::kFailed; }

// A look at the server's list in the sender's turn; `reserved` gets the
// programmes it holds. The look's result.
int LookAtServerList(AddSender& sender, std::unordered_set<std::uint64_t>& reserved) {
  std::vector<std::uint64_t> listed;
  (void)sender.Take({});
  const int result = SrvEnumReservedPrograms(listed, kServerWaitMs);
  sender.Done({}, result);
  reserved.insert(listed.begin(), listed.end());
  return result;
}

std::vector<AddOutcome> AddToServer(const std::vector<ReserveLine>& lines, AddKind kind) {
  std::vector<std::uint64_t> programmes;
  for (const ReserveLine& line : lines) programmes.push_back(LineProgramKey(line));
  AddSender sender(kind, programmes);
  std::vector<AddOutcome> outcomes(lines.size(), AddOutcome::kAlreadyReserved);
  std::unordered_set<std::uint64_t> reserved;
  if (const int result = LookAtServerList(sender, reserved); result != 0) {
    outcomes.assign(lines.size(), LookFailure(result));
    return outcomes;
  }
  std::vector<ReserveRow> rows;
  std::vector<std::size_t> rowLines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!reserved.insert(programmes[i]).second) continue;
    rows.push_back(NewRow(lines[i]));
    rowLines.push_back(i);
  }
  if (rows.empty()) return outcomes;
  const std::vector<std::optional<int>> results =
      SrvAddReservations(rows, kServerWaitMs, TurnsOf(sender, rows, false));
  ReserveListChanged();
  for (std::size_t r = 0; r < rows.size(); ++r) outcomes[rowLines[r]] = OutcomeOf(results[r]);
  return outcomes;
}

// Where a look at the server's list is a walk: whether the kept list holds
// the programme, once it shows every add this program sent; nothing when
// the server is to be asked.
std::optional<bool> KeptListHolds(std::uint64_t programme) {
  if (!SrvListLookWalks()) return std::nullopt;
  const std::optional<KeptReserveList> kept = ReserveListKept();
  if (!kept || UnshownAddAt().load() >= kept->readAt.time_since_epoch().count()) return std::nullopt;
  return FindReserve(*kept->lists, ServiceKeyOf(programme), EidOf(programme)) != nullptr;
}

// Before a page's add, in the sender's turn: the outcome when it ends
// there (reserved already, or the look failed); nothing to go on.
std::optional<AddOutcome> ReservedBeforePageAdd(AddSender& sender, std::uint64_t programme) {
  std::optional<bool> held = KeptListHolds(programme);
  if (!held) {
    std::unordered_set<std::uint64_t> reserved;
    if (const int result = LookAtServerList(sender, reserved); result != 0) return LookFailure(result);
    held = reserved.contains(programme);
  }
  if (*held) return AddOutcome::kAlreadyReserved;
  return std::nullopt;
}

// The kept list after a page's add to the server: the new reservation as
// the server's list read back holds it, with its id, and every reservation
// with the server's verdict; without that look, the line's entry alone,
// without an id.
ReserveSnapshot ShowPageAdd(const IniFile& settings, const ReserveLine& line, std::uint64_t programme) {
  ReserveEntry entry = ReserveEntryOfLine(line, programme, kReserveIdNotKnown);
  std::optional<std::vector<ServerVerdict>> verdicts;
  if (const std::optional<std::vector<ReserveRow>> rows = ServerReservations()) {
    const auto row = std::find_if(rows->begin(), rows->end(),
                                  [programme](const ReserveRow& r) { return ProgramKeyOf(r) == programme; });
    if (row != rows->end()) entry = ServerReserveEntry(*row);
    verdicts = ServerVerdictsOf(*rows);
  }
  return ApplyOwnReserveChange(settings, [entry, verdicts](ReserveLists& lists) {
    PutReserveEntry(lists, entry);
    if (verdicts) TakeServerVerdicts(lists, *verdicts);
  });
}

PageAdd AddPageToServer(const IniFile& settings, const ReserveLine& line) {
  const std::uint64_t programme = LineProgramKey(line);
  AddSender sender(AddKind::kOne, {programme});
  if (const std::optional<AddOutcome> ended = ReservedBeforePageAdd(sender, programme)) return {*ended, nullptr};
  const std::vector<ReserveRow> rows{NewRow(line)};
  const AddOutcome outcome = OutcomeOf(SrvAddReservations(rows, kServerWaitMs, TurnsOf(sender, rows, true)).front());
  if (outcome == AddOutcome::kAdded) return {outcome, ShowPageAdd(settings, line, programme)};
  if (outcome == AddOutcome::kFailed) NoteUnshownAdd();  // its answer may have been lost
  ReserveListChanged();
  return {outcome, nullptr};
}

// One line at a time: the look for the programme and the append go
// together, and two appends never meet at the file's end.
AddOutcome AddToProgramTxt(const IniFile& settings, const ReserveLine& line) {
  static std::mutex& appending = *new std::mutex;  // a sender may overrun the program's end
  const std::lock_guard lock(appending);
  const auto path = LocateProgramTxt(settings);
  if (!path) return AddOutcome::kFailed;
  if (ProgramTxtHoldsProgramme(*path, LineProgramKey(line))) return AddOutcome::kAlreadyReserved;
  return AppendProgramTxtLine(*path, FormatProgramTxtLine(line)) ? AddOutcome::kAdded : AddOutcome::kFailed;
}

// The server's reservation `reserveId`, when it still belongs to the programme.
std::optional<ReserveRow> GetMatchingRow(std::uint64_t programKey, int reserveId) {
  ReserveRow row;
  if (SrvGetReservation(static_cast<std::uint32_t>(reserveId), row, kServerWaitMs) != 0) {
    return std::nullopt;
  }
  if (ProgramKeyOf(row) != programKey) return std::nullopt;
  return row;
}

// After a command that may have changed a reservation; true when it did.
bool SentChange(int result) {
  ReserveListChanged();
  return result == 0;
}

}  // namespace

AddOutcome AddNewReservation(const IniFile& settings, const ReserveLine& line) {
  if (EpgTimerSrvMode()) return AddToServer({line}, AddKind::kOne).front();
  return AddToProgramTxt(settings, line);
}

std::vector<AddOutcome> AddNewReservations(const IniFile& settings, const std::vector<ReserveLine>& lines) {
  if (lines.empty()) return {};
  if (EpgTimerSrvMode()) return AddToServer(lines, AddKind::kSeveral);
  std::vector<AddOutcome> outcomes;
  outcomes.reserve(lines.size());
  for (const ReserveLine& line : lines) outcomes.push_back(AddToProgramTxt(settings, line));
  return outcomes;
}

bool AddReservation(const IniFile& settings, const ReserveLine& line) {
  return AddNewReservation(settings, line) == AddOutcome::kAdded;
}

PageAdd AddPageReservation(const IniFile& settings, const ReserveLine& line) {
  if (EpgTimerSrvMode()) return AddPageToServer(settings, line);
  const AddOutcome outcome = AddToProgramTxt(settings, line);
  if (outcome != AddOutcome::kAdded) return {outcome, nullptr};
  // The text-file recorder's list is its files, read again.
  const ReserveEntry entry = ReserveEntryOfLine(line, LineProgramKey(line), kReserveIdNotKnown);
  return {outcome, ApplyOwnReserveChange(settings, [entry](ReserveLists& lists) { PutReserveEntry(lists, entry); })};
}

// Without the server the client would wait its whole connect time-out for
// nothing, so the text-file mode fails at once.
bool ChangeReservation(const ReserveLine& line, std::uint64_t programKey, int reserveId) {
  if (!EpgTimerSrvMode()) return false;
  std::optional<ReserveRow> row = GetMatchingRow(programKey, reserveId);
  if (!row) return false;
  SetLineValues(line, *row);
  if (line.batchPath != kKeepRecorderValue) row->batchPath = RowPath(line.batchPath);
  if (line.recFolder != kKeepRecorderValue) row->folderText = RowFolders(line.recFolder);
  return SentChange(SrvChangeReservation(*row, kServerWaitMs));
}

bool DeleteReservation(std::uint64_t programKey, int reserveId) {
  return DeleteProgrammeReservation(programKey, reserveId) == DeleteOutcome::kDeleted;
}

DeleteOutcome DeleteProgrammeReservation(std::uint64_t programKey, int reserveId) {
  if (!EpgTimerSrvMode()) return DeleteOutcome::kFailed;
  ReserveRow row;
  if (SrvGetReservation(static_cast<std::uint32_t>(reserveId), row, kServerWaitMs) != 0) return DeleteOutcome::kFailed;
  if (ProgramKeyOf(row) != programKey) return DeleteOutcome::kOtherProgramme;
  return SentChange(SrvDeleteReservations({row}, kServerWaitMs)) ? DeleteOutcome::kDeleted : DeleteOutcome::kFailed;
}

std::optional<ReserveRow> FindServerReservation(std::uint64_t programKey) {
  std::optional<std::vector<ReserveRow>> rows = ServerReservations();
  if (!rows) return std::nullopt;
  for (ReserveRow& row : *rows) {
    if (row.reserveId > 0 && ProgramKeyOf(row) == programKey) return std::move(row);
  }
  return std::nullopt;
}

std::optional<std::vector<ReserveRow>> ServerReservations() {
  std::vector<ReserveRow> rows;
  if (SrvEnumReservedRows(rows, kServerWaitMs) != 0) return std::nullopt;
  return rows;
}

std::optional<std::int32_t> ServerReserveIdOf(std::uint64_t programKey, std::int32_t reserveId) {
  if (reserveId != kReserveIdNotKnown) return reserveId;
  const std::optional<ReserveRow> row = FindServerReservation(programKey);
  if (!row) return std::nullopt;
  return row->reserveId;
}

bool ChangeReservationTitle(std::string_view cp932Title, std::uint64_t programKey, int reserveId) {
  if (!EpgTimerSrvMode()) return false;
  std::optional<ReserveRow> row = GetMatchingRow(programKey, reserveId);
  if (!row) return false;
  row->title = RowText(cp932Title);
  return SentChange(SrvChangeReservation(*row, kServerWaitMs));
}

}  // namespace plimod
