// The pages that show the reservation list while the recorder cannot be
// reached (the test server stopped) or its Program.txt read: the list as
// last loaded with a line above it, until a load goes through again.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pages/mobile/mobile_page.h"
#include "pages/recorder/edcb_status_page.h"
#include "pages/recorder/reserve_list_page.h"
#include "recorder/lists/reserve_list_keep.h"
#include "recorder/lists/reserve_list_load.h"
#include "recorder/base/reserve_row.h"
#include "tests/support/eventually.h"
#include "tests/pages/recorder/srv_page_fixture.h"

namespace plimod::test {
namespace {

constexpr std::uint64_t kService = ServiceKey(1, 2, 3);
constexpr const char* kServerLine = "<font color=red>予約サーバから予約を取得できませんでした</font><BR>\n";
constexpr const char* kPhoneLine = "予約ｻｰﾊﾞから予約を取得できませんでした<br>\n";

class ReserveLoadFailureTest : public SrvRecorderPageTest {
 protected:
  void SetUp() override {
    SrvRecorderPageTest::SetUp();
    FakeSrvState state;
    state.reservations = {SrvReservation(1, 0x11), SrvReservation(2, 0x12), SrvReservation(3, 0x13)};
    srv_.server().SetState(state);
  }
  void TearDown() override {
    StopReserveListRefresh();
    SrvRecorderPageTest::TearDown();
  }
  std::string ListPage() { return Run(ServeReserveListPage, "cmd=epgtimer&f=2"); }
  std::string PhoneList() {
    return Run([](ReplyWriter& out, RequestParameters&, IniFile&) { return ServeMobilePage(out); }, "c=n&f=2");
  }
  std::string StatusPage() { return Run(ServeEpgDataCapStatusPage, "cmd=edcb"); }
  // The rows of each page, and whether each says the load failed.
  void ExpectPages(int rows, bool failed, const std::string& line = kServerLine) {
    const std::string list = ListPage();
    EXPECT_EQ(CountOf(list, "<input type=checkbox name='E_"), rows);
    EXPECT_EQ(Contains(list, "<BR>\n" + line + "<form method=post"), failed) << list;
    const std::string phone = PhoneList();
    EXPECT_EQ(CountOf(phone, "edcid="), rows);
    if (line == kServerLine) {
      EXPECT_EQ(Contains(phone, "<hr>\n" + std::string(kPhoneLine)), failed) << phone;
    }
    const std::string status = StatusPage();
    EXPECT_EQ(Contains(status, "次の予約<BR>\n" + line), failed) << status;
    EXPECT_EQ(Contains(status, "予約1<BR>\n"), rows > 0);
  }
};

TEST_F(ReserveLoadFailureTest, AServerOutOfReachKeepsTheListWithALineUntilItAnswersAgain) {
  (void)LoadReserveList(Settings());
  ExpectPages(3, false);
  srv_.server().Stop();
  (void)LoadReserveList(Settings());  // a reload asked for
  ExpectPages(3, true);
  // What marks the programme table and the front page stays.
  EXPECT_NE(FindReserve(*CurrentReserveLists(), kService, 0x12), nullptr);
  ASSERT_TRUE(srv_.Start());
  (void)LoadReserveList(Settings());
  ExpectPages(3, false);
}

TEST_F(ReserveLoadFailureTest, AFirstLoadThatFailsShowsAnEmptyListWithTheLine) {
  srv_.server().Stop();
  ASSERT_TRUE(StartReserveListRefresh(Settings()));
  // The page waits for the first load since start, and its failure ends the wait.
  EXPECT_LT(TimeCommand([&] { ExpectPages(0, true); }, std::chrono::seconds(90)), std::chrono::seconds(30));
  ReserveListChanged();
  EXPECT_LT(TimeCommand([] { WaitForReserveListLoadEnd(std::chrono::seconds(60)); }, std::chrono::seconds(90)),
            std::chrono::seconds(30));
}

// The command of the tuner list, and of each list beside the reservations
// with the code a failing one answers: success without a body in the newer
// set; an error code in the older one, where that is an empty list.
std::uint32_t TunerCommand() { return SrvListsRecordingResults() ? 1016 : 16; }
std::vector<ScriptedReply> FailingSideLists(std::vector<std::uint32_t>& commands) {
  ScriptedReply failing;
  if (SrvListsRecordingResults()) {
    commands = {1016, 1017};
  } else {
    commands = {16};
    failing.code = 99;
  }
  return std::vector<ScriptedReply>(commands.size(), failing);
}

TEST_F(ReserveLoadFailureTest, AListBesideTheReservationsThatFailsLeavesThemFollowingTheServer) {
  std::vector<std::uint32_t> commands;
  const std::vector<ScriptedReply> failing = FailingSideLists(commands);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    srv_.server().Script(commands[i], failing[i]);  // for good, on top of the ones before
    FakeSrvState state;
    state.reservations = {SrvReservation(1, 0x11)};  // another client adds one
    srv_.server().SetState(state);
    ExpectPages(1, false);
    srv_.server().SetState(FakeSrvState{});  // and deletes it
    ExpectPages(0, false);
  }
}

ScriptedReply CutShort() {
  ScriptedReply reply;
  reply.statedSize = 100;
  reply.closeAfterBodyBytes = 0;
  return reply;
}

TEST_F(ReserveLoadFailureTest, AServerThatFailsAtOnceIsAskedAgainAtASteadyPace) {
  ASSERT_TRUE(StartReserveListRefresh(Settings()));
  ASSERT_EQ(CountOf(ListPage(), "<input type=checkbox name='E_"), 3);
  const auto loads = [&] { return srv_.server().BodiesOf(TunerCommand()).size(); };
  srv_.server().Script(TunerCommand(), CutShort());
  AgeKeptReserveListForTesting(std::chrono::seconds(5));
  ASSERT_TRUE(Eventually([&] { return Contains(ListPage(), kServerLine); }));
  const std::size_t failed = loads();
  // A person clicking fast meanwhile.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) EXPECT_EQ(CountOf(ListPage(), "<input type=checkbox name='E_"), 3);
  EXPECT_EQ(loads(), failed) << "loads as fast as pages ask";
  EXPECT_TRUE(Eventually([&] { return ListPage().size() > 0 && loads() > failed; })) << "no load after the pace";
}

TEST_F(ReserveLoadFailureTest, AHungServerIsSaidSoWithinItsTimeOutAndNoLongerSoonAfterItAnswers) {
  ASSERT_TRUE(StartReserveListRefresh(Settings()));
  ASSERT_FALSE(Contains(ListPage(), kServerLine));
  srv_.server().HoldReplies();
  const auto hung = std::chrono::steady_clock::now();
  // Pages looked at as a person would; each asks for a fresher list.
  ASSERT_TRUE(Eventually([&] { return Contains(ListPage(), kServerLine); }, std::chrono::seconds(60)));
  EXPECT_LT(std::chrono::steady_clock::now() - hung, std::chrono::seconds(40));
  EXPECT_EQ(CountOf(ListPage(), "<input type=checkbox name='E_"), 3);
  srv_.server().ReleaseReplies();
  const auto answers = std::chrono::steady_clock::now();
  ASSERT_TRUE(Eventually([&] { return !Contains(ListPage(), kServerLine); }, std::chrono::seconds(60)));
  EXPECT_LT(std::chrono::steady_clock::now() - answers, std::chrono::seconds(20));
}

TEST_F(ReserveLoadFailureTest, AProgramTxtMovedAwayKeepsTheListWithItsOwnLine) {
  UseRecorderIni("EpgTimer_Bon.ini");
  WriteFileBytes(ProgramTxt(), Line({.event = 0x11, .reserveId = 1, .title = L"予約1"}) + "\r\n" +
                                   Line({.event = 0x12, .reserveId = 2}) + "\r\n" + Line({.event = 0x13, .reserveId = 3}) +
                                   "\r\n");
  (void)LoadReserveList(Settings());
  ExpectPages(3, false);
  const std::filesystem::path away = ProgramTxt().string() + ".away";
  std::filesystem::rename(ProgramTxt(), away);
  (void)LoadReserveList(Settings());
  ExpectPages(3, true, "<font color=red>Program.txtオープンエラー " + ProgramTxt().string() + "</font><BR>\n");
  std::filesystem::rename(away, ProgramTxt());
  (void)LoadReserveList(Settings());
  ExpectPages(3, false);
}

}  // namespace
}  // namespace plimod::test
