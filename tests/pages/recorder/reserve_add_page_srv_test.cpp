// Adds of one programme through the reservation page against the test
// reservation server, through the client the program links.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "epg/epg_busy_flag.h"
#include "pages/recorder/reserve_add_page.h"
#include "recorder/base/reserve_row.h"
#include "recorder/changes/reservations.h"
#include "recorder/lists/reserve_list_keep.h"
#include "recorder/lists/reserve_list_load.h"
#include "tests/pages/recorder/srv_page_fixture.h"

namespace plimod::test {
namespace {

class ReserveAddSrvTest : public SrvRecorderPageTest {
 protected:
  void SetUp() override {
    SrvRecorderPageTest::SetUp();
    EpgEvent event;
    event.originalNetworkId = 1;
    event.transportStreamId = 2;
    event.serviceId = 3;
    event.eventId = 0x11;
    event.start = TimeOf(2025, 3, 2, 21, 0, 0);
    event.durationSeconds = 1800;
    event.SetTitle(L"番組");
    AddEvent(event);
    AddService(ServiceKey(1, 2, 3), L"局");
  }
  void TearDown() override {
    StopReserveListRefresh();
    SrvRecorderPageTest::TearDown();
  }
  std::string SilentAdd() { return Run(ServeReserveAddPage, "cmd=edc&sid=100020003&eid=11&silent=1"); }
  std::size_t Stored() { return srv_.server().State().reservations.size(); }
  // Listings of the tuners' reservations, in either command set: only a load
  // of the whole list sends them.
  std::size_t TunerListings() { return srv_.server().BodiesOf(1016).size() + srv_.server().BodiesOf(16).size(); }
  // The kept list's reservation of the programme, when it has one.
  static std::optional<ReserveEntry> Kept() {
    const ReserveSnapshot lists = CurrentReserveLists();
    const ReserveEntry* entry = FindReserve(*lists, ServiceKey(1, 2, 3), 0x11);
    return entry ? std::optional<ReserveEntry>(*entry) : std::nullopt;
  }
  // A quick click as the dispatcher runs it, holding the EPG busy flag;
  // `letGo` tells whether the flag was free before the page answered.
  std::string QuickClick(bool& letGo) {
    std::atomic<bool> holding{false};
    std::atomic<bool> answered{false};
    std::string reply;
    std::thread page([&] {
      const PageEpgBusyHold hold(0);
      holding = true;
      reply = Run(ServeReserveAddPage, "cmd=edc&sid=100020003&eid=11&q=1");
      answered = true;
    });
    while (!holding) std::this_thread::yield();
    letGo = false;
    while (!answered && !letGo) {
      letGo = !EpgBusyFlag.IsBusy();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    page.join();
    return reply;
  }
};

TEST_F(ReserveAddSrvTest, SilentAddsOfOneProgrammeReserveItOnceInTurnOrAtOnce) {
  const std::string refused = "HTTP/1.0 200 OK\nContent-Type: text/plain; charset=utf-8\n\nすでに予約されています \n";
  EXPECT_TRUE(Contains(SilentAdd(), "登録しました<BR>\n"));
  EXPECT_EQ(SilentAdd(), refused);
  EXPECT_EQ(Stored(), 1u);

  // A slow server lets every tap look before the first one adds.
  srv_.server().SetState({});
  srv_.server().DelayEveryReply(20);
  std::vector<std::string> replies(8);
  std::vector<std::thread> taps;
  for (std::string& reply : replies) taps.emplace_back([&reply, this] { reply = SilentAdd(); });
  for (std::thread& tap : taps) tap.join();
  EXPECT_EQ(std::count(replies.begin(), replies.end(), refused), 7);
  EXPECT_EQ(Stored(), 1u);
}

// With the kept list loaded: where a look at the server's list is a walk,
// the add takes its look before from the kept list, and still reserves
// the programme once when pages add it together.
TEST_F(ReserveAddSrvTest, SilentAddsOfOneProgrammeAtOnceReserveItOnceWithTheKeptList) {
  ASSERT_TRUE(StartReserveListRefresh(Settings()));
  (void)ReserveListToShow(Settings());
  srv_.server().DelayEveryReply(20);
  std::vector<std::string> replies(4);
  std::vector<std::thread> taps;
  for (std::string& reply : replies) taps.emplace_back([&reply, this] { reply = SilentAdd(); });
  for (std::thread& tap : taps) tap.join();
  const auto added = [](const std::string& reply) { return Contains(reply, "登録しました"); };
  EXPECT_EQ(std::count_if(replies.begin(), replies.end(), added), 1);
  EXPECT_EQ(Stored(), 1u);
}

// The automatic reservation's add patches no list: an add of its programme
// right after it asks the server.
TEST_F(ReserveAddSrvTest, AnAddRightAfterTheAutomaticReservationsAddOfTheProgrammeFindsIt) {
  ASSERT_TRUE(StartReserveListRefresh(Settings()));
  (void)ReserveListToShow(Settings());
  srv_.server().DelayEveryReply(50);  // the list's next load comes after the page's add
  ReserveLine line;
  line.networkId = 1;
  line.transportStreamId = 2;
  line.serviceId = 3;
  line.eventId = 0x11;
  line.start = TimeOf(2025, 3, 2, 21, 0, 0);
  ASSERT_EQ(AddNewReservations(Settings(), {line}), std::vector<AddOutcome>{AddOutcome::kAdded});
  EXPECT_TRUE(Contains(SilentAdd(), "すでに予約されています"));
  EXPECT_EQ(Stored(), 1u);
}

// 20 held, the kept list loaded: the add looks at the server's list once
// where a look is a walk (after the add, for the id and the verdicts), and
// in one command before and after the add elsewhere.
TEST_F(ReserveAddSrvTest, AnAddWithTwentyHeldWalksTheListOnce) {
  FakeSrvState state;
  for (std::uint16_t i = 0; i < 20; ++i) {
    SrvReserveData held = SrvReservation(i + 1u, static_cast<std::uint16_t>(0x100 + i));
    held.start = TimeOf(2025, 3, 3, i, 0, 0);
    state.reservations.push_back(held);
  }
  state.nextReserveId = 21;
  srv_.server().SetState(state);
  ASSERT_TRUE(StartReserveListRefresh(Settings()));
  ASSERT_EQ(ReserveListToShow(Settings())->reserveList.size(), 20u);
  const std::size_t before = srv_.server().Requests().size();
  EXPECT_TRUE(Contains(SilentAdd(), "登録しました<BR>\n"));
  // The page's exchanges: up to a load the add asked for, which lists the
  // tuners first.
  std::vector<RecordedRequest> requests = srv_.server().Requests();
  requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
  const auto load = std::find_if(requests.begin(), requests.end(), [](const RecordedRequest& r) {
    const std::vector<std::uint32_t> command = CommandsOf({r});
    return command == std::vector<std::uint32_t>{16} || command == std::vector<std::uint32_t>{1016};
  });
  requests.erase(load, requests.end());
  const std::vector<std::uint32_t> commands = CommandsOf(requests);
  const auto looks =
      std::count_if(commands.begin(), commands.end(), [](std::uint32_t c) { return c == 10 || c == 1011; });
  EXPECT_EQ(looks, SrvListLookWalks() ? 1 : 2);
  // A walk of the 21 held and the add; or look, add, look.
  EXPECT_EQ(requests.size(), SrvListLookWalks() ? 22u : 3u);
}

TEST_F(ReserveAddSrvTest, QuickClicksSendOnlyTheirOwnCommandsWithTheGuideLetGo) {
  LoadReserveList(Settings());  // the list as the worker keeps it
  const std::size_t listings = TunerListings();
  srv_.server().DelayEveryReply(100);
  const std::string plain = "HTTP/1.0 200 OK\nContent-Type: text/plain; charset=utf-8\n\n";
  bool letGo = false;
  EXPECT_TRUE(Contains(QuickClick(letGo), "登録しました<BR>\n"));
  EXPECT_TRUE(letGo) << "the page held the busy flag while the server answered";
  ASSERT_EQ(Stored(), 1u);
  EXPECT_TRUE(Kept()) << "the add does not show in the kept list";
  // Before a load brings its id, a second click still deletes it.
  EXPECT_EQ(QuickClick(letGo), plain + "予約を削除しました \n");
  EXPECT_TRUE(letGo);
  EXPECT_EQ(Stored(), 0u);
  EXPECT_FALSE(Kept());
  EXPECT_TRUE(Contains(QuickClick(letGo), "登録しました<BR>\n"));
  EXPECT_EQ(TunerListings(), listings) << "a page loaded the whole list";
}

TEST_F(ReserveAddSrvTest, AddShowsInTheKeptListAtOnceAndWithItsIdAfterTheWorkersLoad) {
  ASSERT_TRUE(StartReserveListRefresh(Settings()));
  ASSERT_TRUE(ReserveListToShow(Settings())->reserveList.empty());
  EXPECT_TRUE(Contains(SilentAdd(), "登録しました<BR>\n"));
  ASSERT_TRUE(Kept());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Kept()->reserveId == kReserveIdNotKnown && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Kept()->reserveId, static_cast<std::int32_t>(srv_.server().State().reservations.at(0).reserveId))
      << "the list was never loaded again after the add";
}

}  // namespace
}  // namespace plimod::test
