// The reservation operations over the older command set (plimod-b), one
// for one. Recording results are neither listed nor deleted here.

#include <algorithm>

#include "recorder/legacy/epgtimer_srv_legacy_client.h"
#include "recorder/base/reserve_row.h"

namespace plimod {

namespace legacy = EpgTimerSrvLegacyClient;

int SrvAddReservation(const ReserveRow& row, std::uint32_t timeoutMs) {
  return static_cast<int>(legacy::AddReservation(row, timeoutMs));
}

// The older command set adds one row per command; a refused row leaves
// the rows after it to their own commands.
std::vector<std::optional<int>> SrvAddReservations(const std::vector<ReserveRow>& rows, std::uint32_t timeoutMs,
                                                   const SrvAddTurns& turns) {
  // One slot per row; a slot stays empty unless its command runs or the fill below reaches it.
  std::vector<std::optional<int>> results(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::size_t> one{i};
    // Each row takes its own turn under its own index, so another add can come between two rows.
    const std::optional<int> result = turns.Command(one, [&] { return SrvAddReservation(rows[i], timeoutMs); });
    results[i] = result;
    // An unreachable server would fail the rest the same way, so this result is copied to this row
    // and to every later one, and those rows are never sent.
    if (result && SrvUnreachable(*result)) {
      std::fill(results.begin() + static_cast<std::ptrdiff_t>(i), results.end(), result);
      break;
    }
  }
  return results;
}

int SrvGetReservation(std::uint32_t reserveId, ReserveRow& row, std::uint32_t timeoutMs) {
  return static_cast<int>(legacy::GetReservation(reserveId, row, timeoutMs));
}

int SrvDeleteReservations(const std::vector<ReserveRow>& rows, std::uint32_t timeoutMs) {
  return static_cast<int>(legacy::DeleteReservations(rows, timeoutMs));
}

int SrvChangeReservation(const ReserveRow& row, std::uint32_t timeoutMs) {
  return static_cast<int>(legacy::ChangeReservation(row, timeoutMs));
}

int SrvEnumReservations(std::vector<ReserveRow>& rows, std::uint32_t timeoutMs) {
  return static_cast<int>(legacy::EnumReservations(rows, timeoutMs));
}

int SrvEnumReservedRows(std::vector<ReserveRow>& rows, std::uint32_t timeoutMs) {
  // Reads the same walk as SrvEnumReservations.
  return static_cast<int>(legacy::EnumReservations(rows, timeoutMs));
}

int SrvEnumReservedPrograms(std::vector<std::uint64_t>& programKeys, std::uint32_t timeoutMs) {
  std::vector<ReserveRow> rows;
  // The rows go to a local vector, so on any failure `programKeys` is left as it was; on success
  // the keys are appended in the server's order.
  const std::uint32_t code = legacy::EnumReservations(rows, timeoutMs);
  if (code != legacy::kSuccess) return static_cast<int>(code);
  programKeys.reserve(programKeys.size() + rows.size());
  for (const ReserveRow& row : rows) programKeys.push_back(ProgramKeyOf(row));
  return static_cast<int>(legacy::kSuccess);
}

int SrvEnumTunerReservations(std::vector<TunerReserveRow>& tuners, std::uint32_t timeoutMs) {
  return static_cast<int>(legacy::EnumTunerReservations(tuners, timeoutMs));
}

PeerReply SrvReadReservations(std::vector<ReserveRow>& rows, std::uint32_t timeoutMs) {
  PeerReply peer = PeerReply::kNoAnswer;
  (void)legacy::EnumReservations(rows, timeoutMs, &peer);
  return peer;
}

// Appends nothing and reports a full read, so callers see an empty result rather than a server out
// of reach; SrvListsRecordingResults returning false agrees with this.
PeerReply SrvReadRecordingResults(std::vector<ReserveRow>&, std::uint32_t) { return PeerReply::kRead; }

PeerReply SrvReadTuners(std::vector<TunerReserveRow>& tuners, std::uint32_t timeoutMs) {
  PeerReply peer = PeerReply::kNoAnswer;
  (void)legacy::EnumTunerReservations(tuners, timeoutMs, &peer);
  return peer;
}

bool SrvUnreachable(int result) {
  // Only time-out and pipe-not-opened count here. kError, which a failed connect event also maps
  // to, does not, so SrvAddReservations goes on sending later rows in that case.
  return result == static_cast<int>(legacy::kTimeOut) || result == static_cast<int>(legacy::kPipeNotOpened);
}

bool SrvListsRecordingResults() { return false; }

// Each look at the list here is a full walk, with one exchange per reservation.
bool SrvListLookWalks() { return true; }

std::uint32_t SrvDeleteRecordedInfo(const std::vector<std::uint32_t>&) {
  return 0;  // the older command set has no such command: nothing was deleted
}

}  // namespace plimod
