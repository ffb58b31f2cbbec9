/*
 * Turns the reservation server's rows into list entries. TunerTable numbers the tuners from the
 * tuner rows, and TunersByReserveId maps each reservation id to one of them, whose key and label
 * go on the entry. EntryTexts carries the converted titles and stations of the last load between
 * calls under one mutex, so repeated texts are not converted again. AddServerEntries merges new
 * results and reservations into the list by start, while KeepTunersAsLastRead and ResultEntriesOf
 * take parts of the last lists for side lists that could not be read.
 */
#include "recorder/lists/reserve_list_server.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "util/conversions.h"
#include "util/keys.h"

namespace plimod {

namespace {

struct Tuner {
  std::int64_t key = 0;  // BonDriver index x 256 + tuner id
  std::wstring label;
  // Points into the tuner row, so the rows must outlive the table and the map built from it.
  const std::vector<std::uint32_t>* reserveIds = nullptr;
};

// "BonDriver_A.dll" -> "BonDriver_A"; only a lower-case ".dll" is cut.
std::wstring DriverName(const std::wstring& fileName) {
  // The cut is at the first ".dll" anywhere in the name; with none, find gives npos and the whole
  // name stays.
  return fileName.substr(0, fileName.find(L".dll"));
}

// The tuners in ascending key order. BonDriver files are numbered in order
// of first appearance; the tuners of a file that has several are told apart
// by their ids.
std::vector<Tuner> TunerTable(const std::vector<TunerReserveRow>& rows) {
  std::vector<std::wstring> drivers;
  std::map<std::size_t, int> tunersOfDriver;
  std::map<std::int64_t, std::pair<std::size_t, const TunerReserveRow*>> byKey;
  for (const TunerReserveRow& row : rows) {
    auto driver = std::find(drivers.begin(), drivers.end(), row.tunerName);
    if (driver == drivers.end()) driver = drivers.insert(drivers.end(), row.tunerName);
    const auto index = static_cast<std::size_t>(driver - drivers.begin());
    ++tunersOfDriver[index];
    // Rows A.dll id 0, B.dll id 0, A.dll id 1 give A index 0 and B index 1, keys 0, 256 and 1,
    // listed 0, 1, 256 and labelled A(0), A(1), B; a later row with an existing key replaces the
    // earlier one.
    byKey[static_cast<std::int64_t>(index) * 256 + row.tunerId] = {index, &row};
  }
  std::vector<Tuner> tuners;
  for (const auto& [key, found] : byKey) {
    const auto& [index, row] = found;
    Tuner tuner{key, DriverName(row->tunerName), &row->reserveIds};
    if (tunersOfDriver[index] >= 2) tuner.label += L"(" + std::to_wstring(row->tunerId) + L")";
    tuner.label.resize(std::min(tuner.label.size(), kTunerLabelMaxChars));
    tuners.push_back(std::move(tuner));
  }
  return tuners;
}

// Each reserve id to the first tuner, in ascending key order, whose list
// holds it.
std::unordered_map<std::uint32_t, const Tuner*> TunersByReserveId(const std::vector<Tuner>& tuners) {
  std::unordered_map<std::uint32_t, const Tuner*> byId;
  for (const Tuner& tuner : tuners) {
    // emplace keeps the first tuner found, so an id listed by several tuners goes to the one of
    // lowest key.
    for (const std::uint32_t id : *tuner.reserveIds) byId.emplace(id, &tuner);
  }
  return byId;
}

const Tuner* TunerOf(const std::unordered_map<std::uint32_t, const Tuner*>& byId, std::int32_t reserveId) {
  if (reserveId < 0) return nullptr;  // a recording result is on no tuner's list
  const auto found = byId.find(static_cast<std::uint32_t>(reserveId));
  return found == byId.end() ? nullptr : found->second;
}

// Year to second, as the server's listing orders its rows.
std::array<std::uint16_t, 6> StartFields(const ReserveEntry& entry) {
  const SystemTime& t = entry.start;
  // std::array compares lexicographically, so the year decides first and the second last.
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

SystemTime Normalised(const SystemTime& start) {
  // A round trip through ticks rewrites the fields in their normal form; a time that either
  // conversion rejects is kept as given.
  if (const auto ticks = SystemTimeToTicks(start)) {
    if (const auto fields = TicksToSystemTime(*ticks)) return *fields;
  }
  return start;
}

// Most comments are empty: no converter for those.
std::string NarrowText(const std::wstring& text, std::size_t maxBytes) {
  // Non-empty text is converted to the system code page and then cut to maxBytes by CutCp932.
  return text.empty() ? std::string() : CutCp932(WideToAnsi(text), maxBytes);
}

// Titles and stations in the system code page. Stations repeat over the
// rows, and most titles come again in the next load: the texts of the last
// load are kept and looked up before converting. Only the last load's are
// kept, so the cache never outgrows the list.
class NarrowTexts {
 public:
  explicit NarrowTexts(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  // Take empties the shared map into last_ and Give replaces it with now_, so texts this load did
  // not use are dropped.
  void Take(std::unordered_map<std::wstring, std::string>& kept) { last_ = std::move(kept); }
  void Give(std::unordered_map<std::wstring, std::string>& kept) { kept = std::move(now_); }

  const std::string& Of(const std::wstring& text) {
    // Looks in this load's texts first, then moves the text out of the last load's, converting
    // only when neither has it; the moved-from entry in last_ is never read again, as later
    // look-ups hit now_. The returned reference stays valid as now_ grows, since unordered_map
    // does not move its elements.
    if (auto found = now_.find(text); found != now_.end()) return found->second;
    auto last = last_.find(text);
    std::string narrow = last != last_.end() ? std::move(last->second) : NarrowText(text, maxBytes_);
    return now_.emplace(text, std::move(narrow)).first->second;
  }

 private:
  std::size_t maxBytes_;
  std::unordered_map<std::wstring, std::string> last_;
  std::unordered_map<std::wstring, std::string> now_;
};

struct KeptTexts {
  std::mutex mutex;  // loads may run on several threads; one of them keeps its texts
  std::unordered_map<std::wstring, std::string> titles;
  std::unordered_map<std::wstring, std::string> stations;
};

KeptTexts& Kept() {
  static KeptTexts kept;
  return kept;
}

struct EntryTexts {
  NarrowTexts titles{kEntryTitleMaxBytes};
  NarrowTexts stations{kEntryStationMaxBytes};

  // Takes the shared texts on construction and gives back this load's on destruction; a load begun
  // while another holds them gets the moved-out maps, and the one that ends last leaves its texts.
  // Copying is deleted, as a copy would give back twice.
  EntryTexts() {
    std::lock_guard lock(Kept().mutex);
    titles.Take(Kept().titles);
    stations.Take(Kept().stations);
  }
  ~EntryTexts() {
    std::lock_guard lock(Kept().mutex);
    titles.Give(Kept().titles);
    stations.Give(Kept().stations);
  }
  EntryTexts(const EntryTexts&) = delete;
  EntryTexts& operator=(const EntryTexts&) = delete;
};

ReserveEntry EntryOfRow(const ReserveRow& row, EntryTexts& texts) {
  ReserveEntry entry;
  entry.reserveId = row.reserveId;
  entry.start = Normalised(row.start);
  entry.durationSeconds = static_cast<std::int32_t>(row.duration);
  entry.title = texts.titles.Of(row.title);
  entry.station = texts.stations.Of(row.station);
  // Comments are converted every time, past the caches.
  entry.comment = NarrowText(row.comment, kEntryCommentMaxBytes);
  entry.serviceKey = ServiceKey(row.originalNetworkId, row.transportStreamId, row.serviceId);
  entry.eventId = row.eventId;
  entry.follow = row.follow;
  entry.recordMode = static_cast<std::int32_t>(row.recordMode);
  entry.priority = row.priority;
  entry.pittari = static_cast<std::int32_t>(row.pittari);
  // The batch flag is 1 for any path but an empty one or "0".
  entry.batch = !row.batchPath.empty() && row.batchPath != L"0" ? 1 : 0;
  entry.unrecordable = static_cast<std::int32_t>(row.unrecordable);
  return entry;
}

}  // namespace

ReserveEntry ServerReserveEntry(const ReserveRow& row) {
  // No tuner is set here; PutReserveEntry keeps the tuner of the entry it replaces.
  EntryTexts texts;
  return EntryOfRow(row, texts);
}

std::vector<ServerVerdict> ServerVerdictsOf(const std::vector<ReserveRow>& rows) {
  std::vector<ServerVerdict> verdicts;
  verdicts.reserve(rows.size());
  for (const ReserveRow& row : rows) {
    // Rows with ids of 0 or below give no verdict.
    if (row.reserveId <= 0) continue;
    verdicts.push_back({row.reserveId, ProgramKeyOf(row), static_cast<std::int32_t>(row.unrecordable)});
  }
  return verdicts;
}

ServerEntries ServerReserveEntries(const std::vector<ReserveRow>& rows, const std::vector<ReserveRow>& results,
                                   const std::vector<TunerReserveRow>& tuners) {
  const std::vector<Tuner> table = TunerTable(tuners);
  const auto byId = TunersByReserveId(table);
  EntryTexts texts;
  ServerEntries entries;
  entries.reservations.reserve(rows.size());
  for (const ReserveRow& row : rows) {
    ReserveEntry& entry = entries.reservations.emplace_back(EntryOfRow(row, texts));
    // Only reservations get a tuner; the result rows below never do.
    if (const Tuner* tuner = TunerOf(byId, entry.reserveId)) {
      entry.tunerKey = static_cast<std::int32_t>(tuner->key);
      entry.tunerLabel = tuner->label;
    }
  }
  entries.results.reserve(results.size());
  for (const ReserveRow& row : results) entries.results.push_back(EntryOfRow(row, texts));
  return entries;
}

void KeepTunersAsLastRead(std::vector<ReserveEntry>& reservations, const ReserveLists& last) {
  for (ReserveEntry& entry : reservations) {
    // With the tuner list unread, each reservation takes the tuner of the last lists' entry of its
    // id; an id not found there, or of 0 or below, gets kNoTunerKey and no label.
    const ReserveEntry* kept = entry.reserveId > 0 ? FindReserveById(last, entry.reserveId) : nullptr;
    entry.tunerKey = kept != nullptr ? kept->tunerKey : kNoTunerKey;
    entry.tunerLabel = kept != nullptr ? kept->tunerLabel : std::wstring();
  }
}

std::vector<ReserveEntry> ResultEntriesOf(const ReserveLists& last) {
  std::vector<ReserveEntry> results;
  // Negative ids mark the recording results.
  std::copy_if(last.reserveList.begin(), last.reserveList.end(), std::back_inserter(results),
               [](const ReserveEntry& entry) { return entry.reserveId < 0; });
  return results;
}

void AddServerEntries(ReserveLists& lists, ServerEntries entries) {
  auto& list = lists.reserveList;
  // Only the entries appended from here on are merged; those already in the list stay where they
  // are.
  const auto from = static_cast<std::ptrdiff_t>(list.size());
  list.reserve(list.size() + entries.results.size() + entries.reservations.size());
  std::move(entries.results.begin(), entries.results.end(), std::back_inserter(list));
  // inplace_merge needs each of the two runs already in start order, as the server lists its rows.
  const auto middle = static_cast<std::ptrdiff_t>(list.size());
  std::move(entries.reservations.begin(), entries.reservations.end(), std::back_inserter(list));
  // Stable: among equal starts the results stay first.
  std::inplace_merge(list.begin() + from, list.begin() + middle, list.end(),
                     [](const ReserveEntry& a, const ReserveEntry& b) { return StartFields(a) < StartFields(b); });
  for (auto entry = list.begin() + from; entry != list.end(); ++entry) {
    // Each appended entry with a verdict puts its programme on the unrecordable list.
    if (entry->unrecordable != 0) AddUnrecordableProgram(lists, entry->ProgramKey());
  }
}

}  // namespace plimod
