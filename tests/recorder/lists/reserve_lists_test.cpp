// Finding reservations in the lists and publishing the lists whole.

#include <gtest/gtest.h>

#include "recorder/lists/reserve_list_patch.h"
#include "recorder/lists/reserve_lists.h"
#include "tests/support/service_keys.h"
#include "util/keys.h"

namespace plimod::test {
namespace {

// Tests for how ReserveLists finds reservations and how it takes changes. Lookups match on the
// service key and event id and return the first matching entry in list order, both before and
// after IndexReserveList, and entries pushed later are still found. FindReserveForEvent only adds
// display-flag bits. PublishReserveLists swaps the shared lists while a reader keeps the snapshot
// it already took. PutReserveEntry and TakeServerVerdicts merge server data into the entries and
// the unrecordable list, and repeating either call gives the same lists.
ReserveEntry Entry(int reserveId, std::uint64_t serviceKey, std::uint16_t eventId, int recordMode = 1) {
  ReserveEntry entry;
  entry.reserveId = reserveId;
  entry.serviceKey = serviceKey;
  entry.eventId = eventId;
  entry.recordMode = recordMode;
  return entry;
}

// Splits the service key into its three ids so that FindReserveForEvent rebuilds the same key that
// Entry stored.
EpgEvent Event(std::uint64_t serviceKey, std::uint16_t eventId) {
  EpgEvent event;
  event.originalNetworkId = OnidOf(serviceKey);
  event.transportStreamId = TsidOf(serviceKey);
  event.serviceId = SidOf(serviceKey);
  event.eventId = eventId;
  return event;
}

TEST(ReserveListsTest, FindReserveTakesTheFirstEntryOfServiceAndEvent) {
  ReserveLists lists;
  lists.reserveList = {Entry(1, TrKey(0x400), 7), Entry(2, BsKey(0x101), 7), Entry(3, BsKey(0x101), 7),
                       Entry(4, BsKey(0x101), 8)};
  // Entries 2 and 3 both match BsKey(0x101) with event 7, and the earlier one in the list, 2, is
  // returned.
  EXPECT_EQ(FindReserve(lists, BsKey(0x101), 7)->reserveId, 2);
  EXPECT_EQ(FindReserve(lists, BsKey(0x101), 8)->reserveId, 4);
  // Bits above the service key (an event id in a programme key) do not count.
  EXPECT_EQ(FindReserve(lists, ProgramKey(9, TrKey(0x400)), 7)->reserveId, 1);
  // Event 7 exists, but only on TrKey(0x400), so a key whose service differs finds nothing.
  EXPECT_EQ(FindReserve(lists, TrKey(0x401), 7), nullptr);
  EXPECT_EQ(FindReserve(lists, TrKey(0x400), 8), nullptr);
}

TEST(ReserveListsTest, IndexedListsFindWhatAWalkFinds) {
  ReserveLists lists;
  lists.reserveList = {Entry(1, TrKey(0x400), 7), Entry(2, BsKey(0x101), 7), Entry(3, BsKey(0x101), 7),
                       Entry(3, BsKey(0x101), 8)};
  // Id 3 appears twice, for events 7 and 8, so the lookup by id must pick the one that comes
  // first.
  IndexReserveList(lists);
  EXPECT_EQ(FindReserve(lists, BsKey(0x101), 7)->reserveId, 2);
  EXPECT_EQ(FindReserve(lists, ProgramKey(9, TrKey(0x400)), 7)->reserveId, 1);
  EXPECT_EQ(FindReserve(lists, TrKey(0x400), 8), nullptr);
  EXPECT_EQ(FindReserveById(lists, 3)->eventId, 7);  // the first with the id
  EXPECT_EQ(FindReserveById(lists, 4), nullptr);
  // An entry added after indexing is still found: the lists are walked.
  lists.reserveList.push_back(Entry(5, TrKey(0x401), 1));
  EXPECT_EQ(FindReserve(lists, TrKey(0x401), 1)->reserveId, 5);
  EXPECT_EQ(FindReserveById(lists, 5)->reserveId, 5);
  // So is an unrecordable key pushed by hand.
  lists.unrecordableList.push_back(ProgramKey(1, TrKey(0x401)));
  EXPECT_TRUE(IsUnrecordableProgram(lists, ProgramKey(1, TrKey(0x401))));
}

TEST(ReserveListsTest, FindReserveForEventOnlyEverSetsTheMarks) {
  ReserveLists lists;
  // The disabled entry must still be returned, while an event with no entry gets nullptr.
  lists.reserveList = {Entry(1, TrKey(0x400), 7, kEntryRecordModeDisabled), Entry(2, TrKey(0x400), 8)};
  EpgEvent disabled = Event(TrKey(0x400), 7);
  disabled.displayFlags = 1;
  ASSERT_NE(FindReserveForEvent(lists, disabled), nullptr);
  // The existing bit 1 stays and 0xc is added, giving 0xd.
  EXPECT_EQ(disabled.displayFlags, 1u | 0xc);

  EpgEvent reserved = Event(TrKey(0x400), 8);
  EXPECT_EQ(FindReserveForEvent(lists, reserved)->reserveId, 2);
  // An enabled entry adds only kEventReservedFlag to flags that start at zero.
  EXPECT_EQ(reserved.displayFlags, kEventReservedFlag);

  EpgEvent other = Event(TrKey(0x400), 9);
  other.displayFlags = 0xc;
  EXPECT_EQ(FindReserveForEvent(lists, other), nullptr);
  // With no match, earlier marks are not cleared, so 0xc survives.
  EXPECT_EQ(other.displayFlags, 0xcu);
}

TEST(ReserveListsTest, UnrecordableListKeepsDuplicatesUntilCleared) {
  ReserveLists lists;
  // Slot 1 is given something so that ClearTunerSlots has contents to empty.
  lists.tunerSlots[1].push_back({ProgramKey(1, BsKey(1)), 0, 10});
  AddUnrecordableProgram(lists, ProgramKey(1, BsKey(1)));
  AddUnrecordableProgram(lists, ProgramKey(1, BsKey(1)));
  // No duplicate check is made, so two adds leave two copies of the key.
  EXPECT_EQ(lists.unrecordableList.size(), 2u);
  EXPECT_TRUE(IsUnrecordableProgram(lists, ProgramKey(1, BsKey(1))));
  EXPECT_FALSE(IsUnrecordableProgram(lists, ProgramKey(2, BsKey(1))));
  ClearTunerSlots(lists);
  EXPECT_TRUE(lists.unrecordableList.empty());
  EXPECT_TRUE(lists.tunerSlots[1].empty());
}

TEST(ReserveListsTest, ReadersKeepTheListsTheyTookAcrossAPublish) {
  // A null publish still leaves readers a non-null, empty set of lists.
  PublishReserveLists(nullptr);
  EXPECT_TRUE(CurrentReserveLists()->reserveList.empty());
  auto first = std::make_shared<ReserveLists>();
  first->reserveList = {Entry(1, TrKey(0x400), 7)};
  PublishReserveLists(first);
  // The held snapshot shares ownership of first's lists, so later publishes do not free them.
  const ReserveSnapshot held = CurrentReserveLists();
  PublishReserveLists(std::make_shared<ReserveLists>());
  EXPECT_EQ(held->reserveList.size(), 1u);
  EXPECT_TRUE(CurrentReserveLists()->reserveList.empty());
}

TEST(ReserveListsTest, ServersRowTakesThePlaceOfItsEntryOrOfOneWithoutAnIdAndRunsTwiceAlike) {
  const std::uint64_t key = ProgramKey(7, TrKey(0x400));
  ReserveLists lists;
  // The entry without an id has the server entry's service and event 7, so the server row replaces
  // it in place and keeps its tunerLabel.
  lists.reserveList = {Entry(3, TrKey(0x400), 6), Entry(kReserveIdNotKnown, TrKey(0x400), 7)};
  lists.reserveList[1].tunerLabel = L"BonDriver_A";
  ReserveEntry server = Entry(9, TrKey(0x400), 7);
  server.unrecordable = 1;
  // On the second run the entry is found by id 9, and the size stays 2 with the key listed only
  // once.
  for (int run = 0; run < 2; ++run) {
    PutReserveEntry(lists, server);
    ASSERT_EQ(lists.reserveList.size(), 2u) << run;
    EXPECT_EQ(lists.reserveList[1].reserveId, 9);
    EXPECT_EQ(lists.reserveList[1].tunerLabel, L"BonDriver_A");
    EXPECT_EQ(lists.unrecordableList, std::vector<std::uint64_t>{key});
  }
  server.unrecordable = 0;  // enabled again elsewhere: the verdict goes
  PutReserveEntry(lists, server);
  EXPECT_FALSE(IsUnrecordableProgram(lists, key));
  // A programme the list lacks is put in start order, once.
  ReserveEntry later = Entry(kReserveIdNotKnown, TrKey(0x400), 8);
  later.start = SystemTime{2030, 1, 0, 1, 0, 0, 0, 0};
  PutReserveEntry(lists, later);
  // Put and then Insert of the same programme still add only one entry, placed last by its start
  // time.
  InsertReserveEntry(lists, later);
  ASSERT_EQ(lists.reserveList.size(), 3u);
  EXPECT_EQ(lists.reserveList[2].eventId, 8);
  // Steps on the server's id find the entry still without one.
  SetReserveEntryMode(lists, ProgramKey(8, TrKey(0x400)), 12, 5);
  EXPECT_TRUE(lists.reserveList[2].Disabled());
  RemoveReserveEntry(lists, ProgramKey(8, TrKey(0x400)), 12);
  EXPECT_EQ(lists.reserveList.size(), 2u);
}

TEST(ReserveListsTest, ServersVerdictsReachEveryReservationButRecordingResultsAndRunTwiceAlike) {
  ReserveLists lists;
  lists.reserveList = {Entry(3, TrKey(0x400), 1), Entry(4, TrKey(0x400), 2), Entry(kReserveIdNotKnown, TrKey(0x400), 3),
                       Entry(-5, TrKey(0x400), 4), Entry(6, TrKey(0x400), 5)};
  lists.reserveList[1].unrecordable = 1;  // the server no longer holds it
  lists.reserveList[3].unrecordable = 2;  // a failed recording
  lists.reserveList[4].unrecordable = 1;  // its id is another programme's now
  AddUnrecordableProgram(lists, ProgramKey(2, TrKey(0x400)));
  // Id 3 matches its own entry. Id 7 is unknown but its key matches the entry without an id at
  // event 3. Id 6 names event 9, not entry 6's event 5.
  const std::vector<ServerVerdict> verdicts = {
      {3, ProgramKey(1, TrKey(0x400)), 1}, {7, ProgramKey(3, TrKey(0x400)), 1}, {6, ProgramKey(9, TrKey(0x400)), 1}};
  for (int run = 0; run < 2; ++run) {
    TakeServerVerdicts(lists, verdicts);
    std::vector<std::int32_t> taken;
    for (const ReserveEntry& entry : lists.reserveList) taken.push_back(entry.unrecordable);
    // Entry 4 is missing from the verdicts and entry 6's event does not match its verdict, so both
    // drop to 0, while the failed recording keeps its 2.
    EXPECT_EQ(taken, (std::vector<std::int32_t>{1, 0, 1, 2, 0})) << run;
    const std::vector<std::uint64_t> unrecordable = {ProgramKey(1, TrKey(0x400)), ProgramKey(3, TrKey(0x400)),
                                                     ProgramKey(4, TrKey(0x400))};
    // Key 4 comes from the failed recording, and key 2 goes because entry 4 was cleared.
    EXPECT_EQ(lists.unrecordableList, unrecordable) << run;
    EXPECT_FALSE(IsUnrecordableProgram(lists, ProgramKey(2, TrKey(0x400))));
  }
}

}  // namespace
}  // namespace plimod::test
