/*
 * Edits a copy of the lists in place for this program's own reservation changes: each step finds
 * the programme's entry by key plus id, or by key alone for an entry still without an id, changes
 * the reserve list, and then brings the unrecordable list back in line with the entries;
 * TakeServerVerdicts instead resets every verdict from the server's list and rebuilds that list.
 */
#include "recorder/lists/reserve_list_patch.h"

#include <algorithm>
#include <unordered_map>

namespace plimod {

namespace {

// An entry without an id matches any id of its programme, so a step on reservation 7 also reaches
// the entry added before the server numbered it.
bool Names(const ReserveEntry& entry, std::uint64_t programKey, std::int32_t reserveId) {
  return entry.ProgramKey() == programKey && (entry.reserveId == reserveId || entry.reserveId == kReserveIdNotKnown);
}

// The steps walk the list: its look-ups are rebuilt only after the change.
// The entry of the id comes before one without an id.
ReserveEntry* FindEntry(ReserveLists& lists, std::uint64_t programKey, std::int32_t reserveId) {
  // The exact id wins even over an earlier unnumbered entry; failing that the first unnumbered one
  // is taken, and nullptr when neither is there.
  ReserveEntry* unnumbered = nullptr;
  for (ReserveEntry& entry : lists.reserveList) {
    if (!Names(entry, programKey, reserveId)) continue;
    if (entry.reserveId == reserveId) return &entry;
    if (unnumbered == nullptr) unnumbered = &entry;
  }
  return unnumbered;
}

bool HoldsProgramme(const ReserveLists& lists, std::uint64_t programKey) {
  return std::any_of(lists.reserveList.begin(), lists.reserveList.end(),
                     [programKey](const ReserveEntry& entry) { return entry.ProgramKey() == programKey; });
}

// A start that cannot be converted counts as 0, so it sorts before every convertible start.
std::int64_t StartTicks(const ReserveEntry& entry) { return SystemTimeToTicks(entry.start).value_or(0); }

void ForgetUnrecordable(ReserveLists& lists, std::uint64_t programKey) {
  auto& keys = lists.unrecordableList;
  // The count follows the shortened list only when it equalled the list's size before the removal;
  // a count that was behind stays as it was.
  const bool counted = lists.unrecordableCounted == keys.size();
  keys.erase(std::remove(keys.begin(), keys.end(), programKey), keys.end());
  lists.unrecordableKeys.erase(programKey);
  if (counted) lists.unrecordableCounted = keys.size();
}

// The programme is unrecordable while one of its entries has the server's
// verdict.
void NoteVerdict(ReserveLists& lists, std::uint64_t programKey) {
  // Any flagged entry of the programme keeps it unrecordable, and adding only when absent keeps a
  // second run from adding it twice.
  const bool flagged = std::any_of(lists.reserveList.begin(), lists.reserveList.end(), [programKey](const ReserveEntry& e) {
    return e.unrecordable != 0 && e.ProgramKey() == programKey;
  });
  if (!flagged) {
    ForgetUnrecordable(lists, programKey);
  } else if (!IsUnrecordableProgram(lists, programKey)) {
    AddUnrecordableProgram(lists, programKey);
  }
}

}  // namespace

void PutReserveEntry(ReserveLists& lists, const ReserveEntry& entry) {
  const std::uint64_t key = entry.ProgramKey();
  // The server's row carries no tuner (ServerReserveEntry sets none), so the tuner of the entry it
  // replaces is kept.
  if (ReserveEntry* kept = FindEntry(lists, key, entry.reserveId)) {
    ReserveEntry put = entry;
    put.tunerKey = kept->tunerKey;
    put.tunerLabel = kept->tunerLabel;
    *kept = std::move(put);
  } else {
    InsertReserveEntry(lists, entry);
  }
  NoteVerdict(lists, key);
}

void InsertReserveEntry(ReserveLists& lists, const ReserveEntry& entry) {
  // This return is what lets a second run of the same insert change nothing.
  if (HoldsProgramme(lists, entry.ProgramKey())) return;
  const std::int64_t start = StartTicks(entry);
  auto& list = lists.reserveList;
  // Inserting before the first strictly later start puts it after equal starts: with starts 10,
  // 20, 20, 30, a new 20 goes to index 3.
  const auto later = std::find_if(list.begin(), list.end(),
                                  [start](const ReserveEntry& other) { return StartTicks(other) > start; });
  list.insert(later, entry);
}

void RemoveReserveEntry(ReserveLists& lists, std::uint64_t programKey, std::int32_t reserveId) {
  auto& list = lists.reserveList;
  // Every entry Names matches is removed, so a second run finds nothing left.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const ReserveEntry& entry) { return Names(entry, programKey, reserveId); }),
             list.end());
  if (!HoldsProgramme(lists, programKey)) ForgetUnrecordable(lists, programKey);
}

void ChangeReserveEntry(ReserveLists& lists, std::uint64_t programKey, std::int32_t reserveId,
                        const ReserveLine& line) {
  ReserveEntry* entry = FindEntry(lists, programKey, reserveId);
  if (entry == nullptr) return;
  // The line carries no comment, tuner or verdict, so those come from the entry replaced; when no
  // entry is found the lists stay unchanged.
  ReserveEntry changed = ReserveEntryOfLine(line, programKey, reserveId);
  if (line.batchPath == kKeepRecorderValue) changed.batch = entry->batch;
  changed.comment = entry->comment;
  changed.tunerKey = entry->tunerKey;
  changed.tunerLabel = entry->tunerLabel;
  changed.unrecordable = entry->unrecordable;
  *entry = std::move(changed);
}

void SetReserveEntryMode(ReserveLists& lists, std::uint64_t programKey, std::int32_t reserveId,
                         std::int32_t recordMode) {
  if (ReserveEntry* entry = FindEntry(lists, programKey, reserveId)) entry->recordMode = recordMode;
}

void TakeServerVerdicts(ReserveLists& lists, const std::vector<ServerVerdict>& verdicts) {
  std::unordered_map<std::int32_t, const ServerVerdict*> byId;
  std::unordered_map<std::uint64_t, const ServerVerdict*> byProgramme;
  for (const ServerVerdict& verdict : verdicts) {
    // emplace keeps the first verdict per id and per programme, so an unnumbered entry takes its
    // programme's first verdict in the server's order.
    byId.emplace(verdict.reserveId, &verdict);
    byProgramme.emplace(verdict.programKey, &verdict);
  }
  for (ReserveEntry& entry : lists.reserveList) {
    // Negative ids are recording results, which keep the verdict they have.
    if (entry.reserveId < 0) continue;
    const std::uint64_t key = entry.ProgramKey();
    const ServerVerdict* held = nullptr;
    if (entry.reserveId == kReserveIdNotKnown) {
      if (const auto found = byProgramme.find(key); found != byProgramme.end()) held = found->second;
    } else if (const auto found = byId.find(entry.reserveId); found != byId.end() && found->second->programKey == key) {
      held = found->second;
    }
    entry.unrecordable = held != nullptr ? held->unrecordable : 0;
  }
  lists.unrecordableList.clear();
  lists.unrecordableKeys.clear();
  lists.unrecordableCounted = 0;
  for (const ReserveEntry& entry : lists.reserveList) {
    if (entry.unrecordable != 0 && !IsUnrecordableProgram(lists, entry.ProgramKey())) {
      AddUnrecordableProgram(lists, entry.ProgramKey());
    }
  }
}

}  // namespace plimod
