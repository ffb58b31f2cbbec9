#pragma once
// Rebuilding the reservation lists from the recorder in use.

#include "recorder/lists/reserve_lists.h"
#include "settings/ini_file.h"

namespace plimod {

// Builds the lists anew from the reservation server (its mode) or from the
// text-file recorder's reservation text, on the caller's thread, publishes
// them (unless a load begun later already has) and returns them. Pages
// read the kept list instead (recorder/lists/reserve_list_keep.h).
// From the server, the reservations decide: a load that cannot read them
// (no answer, or a list refused) is a failed load: the list as last loaded
// stays (see EndReserveListLoad), and only the first load since start gives
// what the server gave, empty lists. A tuner or result list that fails
// beside reservations read stays as last read. A command that gets no
// answer ends the load. Each list's failure is logged once, and again only
// after it has been read since.
// The text-file recorder's own files (RecInfo.txt, Reserve.txt) are read
// whether or not Program.txt can be; a Program.txt that cannot be read is
// taken as last read, and the pages say so.
ReserveSnapshot LoadReserveList(const IniFile& settings);

// Forgets what loads of the process kept (the kept list, the last
// Program.txt, the failures logged), as at start: tests that run one after
// another in one process. Stops the refresh worker first.
void ForgetReserveListLoadsForTesting();

}  // namespace plimod
