#pragma once
// The reservation lists of the reservation server: its reservations (and
// recording results) in its order, each with the tuner it is planned on,
// and the server's own verdicts of what cannot be recorded.

#include <vector>

#include "recorder/lists/reserve_list_patch.h"
#include "recorder/lists/reserve_lists.h"
#include "recorder/base/reserve_row.h"

namespace plimod {

// One of the server's rows as the pages show it, without its tuner (only
// the tuners' listing tells that).
ReserveEntry ServerReserveEntry(const ReserveRow& row);
// The verdicts of the server's reservations among the rows (recording
// results are left out).
std::vector<ServerVerdict> ServerVerdictsOf(const std::vector<ReserveRow>& rows);

// The entries of the server's reservation rows, each on its tuner, and of
// its recording-result rows, in the rows' orders (the texts of both are
// converted together).
struct ServerEntries {
  std::vector<ReserveEntry> reservations;
  std::vector<ReserveEntry> results;
};
ServerEntries ServerReserveEntries(const std::vector<ReserveRow>& rows, const std::vector<ReserveRow>& results,
                                   const std::vector<TunerReserveRow>& tuners);

// For a load whose tuner list failed: each reservation stays on the tuner
// `last` had it on (none for one `last` does not hold).
void KeepTunersAsLastRead(std::vector<ReserveEntry>& reservations, const ReserveLists& last);
// For a load whose recording results failed: those `last` holds.
std::vector<ReserveEntry> ResultEntriesOf(const ReserveLists& last);

// Appends the entries, the results put among the reservations by start as
// the server's listing of both orders them (a result first among equal
// starts), with the server's verdicts.
void AddServerEntries(ReserveLists& lists, ServerEntries entries);

}  // namespace plimod
