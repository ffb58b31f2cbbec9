// The programme detail page and its iEPG files on a string writer: every
// `pd` reply, the reservation links, the host exports with a stand-in
// opener, and the iEPG bytes against files written by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "pages/detail/host_file_open.h"
#include "pages/detail/iepg_file.h"
#include "pages/detail/program_detail_page.h"
#include "recorder/base/recorder_mode.h"
#include "recorder/lists/reserve_lists.h"
#include "tests/pages/page_test_fixture.h"
#include "util/conversions.h"
#include "util/module_paths.h"

namespace plimod::test {
namespace {

// Tests the programme detail page's replies for each `pd` value, the iEPG file bodies, the
// reservation links and the host exports. The fixture adds three named services, one unnamed
// service and one programme on each, then publishes an empty reservation list. `Detail` runs the
// page as the dispatcher does, reading `sid` and `eid` as hex. `Reserve` and `UseServerRecorder`
// change the shared reservation list and recorder mode, and TearDown resets both along with the
// host file opener.
constexpr std::uint64_t kTerrestrial = ServiceKey(0x7FE0, 0x7FE0, 0x0400);
constexpr std::uint64_t kBs = ServiceKey(0x0004, 0x4010, 101);
constexpr std::uint64_t kCs = ServiceKey(0x0006, 0x6020, 0x0200);
constexpr std::uint64_t kUnnamed = ServiceKey(0x7FE0, 0x7FE0, 0x0500);

std::string Expected(const std::string& name) {
  return ReadFileBytes(std::filesystem::path(PLIMOD_SOURCE_DIR) / "tests/pages/iepg" / name);
}

class ProgramDetailPageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    AddService(kTerrestrial, L"ＮＨＫ総合・東京");
    AddService(kBs, L"ＢＳテスト");
    AddService(kCs, L"ＣＳ局");
    EpgEvent late = MakeEvent(kTerrestrial, 0x10, WithDayOfWeek(At(2026, 12, 10, 23, 45)), 30,
                              L"深夜の話\u301C特別編");
    // The page rows checked further down still show the title with U+301C, so this normalised form
    // is held apart from the displayed title.
    late.SetNormalizedTitle(L"深夜の話~特別編");  // as the store would normalise it
    late.SetShortText(L"一行目\r\n二行目");
    late.SetExtendedText(L"詳しい<話>\r\n続き");
    AddEvent(late);
    EpgEvent brief = MakeEvent(kBs, 0x20, WithDayOfWeek(At(2026, 12, 10, 10, 0)), 0, L"短い番組");
    // Set directly to 61 seconds: a duration that is not a whole number of minutes, in a file
    // compared byte for byte.
    brief.durationSeconds = 61;
    brief.SetExtendedText(L"詳細だけ");
    AddEvent(brief);
    EpgEvent cs = MakeEvent(kCs, 0x30, WithDayOfWeek(At(2026, 12, 10, 12, 0)), 10, L"ＣＳの番組");
    cs.SetShortText(L"ＣＳの説明");
    AddEvent(cs);
    AddEvent(MakeEvent(kUnnamed, 0x40, WithDayOfWeek(At(2026, 12, 10, 12, 0)), 10));
    // The expected terrestrial files are produced with this channel name setting in place.
    Set(L"IEPG_CH_NAME", ChannelKeyText(kTerrestrial).c_str(), L"地上テスト");
    // Starts each test with no reservations, so nothing left by an earlier test shows on the page.
    PublishReserveLists(std::make_shared<ReserveLists>());
  }
  void TearDown() override {
    PublishReserveLists(std::make_shared<ReserveLists>());
    SetHostFileOpener(nullptr);
    IniFile off;
    // Detecting tuners from empty settings undoes the server mode that `UseServerRecorder` may
    // have turned on.
    DetectTuners(off);
    PageTest::TearDown();
  }

  // As the dispatcher calls it.
  std::string Detail(const std::string& query) {
    return Run(
        [](ReplyWriter& out, RequestParameters& p, IniFile&) {
          // Both ids arrive as hex text, so `sid=440100065` names kBs: 101 written in hex is 65.
          return ServeProgramDetailPage(out, p, ParseHex64(p.Value("sid")), ParseHex32(p.Value("eid")));
        },
        query);
  }

  void Reserve(std::uint64_t serviceKey, std::uint16_t eventId, std::int32_t recordMode) {
    auto lists = std::make_shared<ReserveLists>();
    ReserveEntry entry;
    // The id ends the reservation's name on the page, as `_0007` in `E_00107fe07fe00400_0007`.
    entry.reserveId = 7;
    entry.serviceKey = serviceKey;
    entry.eventId = eventId;
    entry.recordMode = recordMode;
    lists->reserveList.push_back(entry);
    PublishReserveLists(lists);
  }
  void UseServerRecorder() {
    // The server's settings file sits in the same folder as the recorder exe named below, and that
    // is how `DetectTuners` picks server mode.
    WriteFileBytes(recorder_.File("EpgTimerSrv.ini"), "[BonDriver_A.dll]\r\nMode=0\r\nCount=1\r\n");
    IniFile settings;
    settings.SetString(L"EPGDATACAP", L"ENABLE", L"1");
    settings.SetString(L"EPGDATACAP", L"EPGTIMEREXE", recorder_.File("EpgTimer_Bon.exe").wstring());
    DetectTuners(settings);
    ASSERT_TRUE(EpgTimerSrvMode());
  }

  TempFolder recorder_{"plimod-detail-recorder"};
};

TEST_F(ProgramDetailPageTest, IepgDownloadsMatchTheHandWrittenFiles) {
  // Each download is the full reply, headers included, compared byte for byte with the checked-in
  // file.
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=10&pd=iepg"), Expected("terrestrial.tvpi"));
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=10&pd=depg"), Expected("terrestrial.tvpid"));
  EXPECT_EQ(Detail("sid=440100065&eid=20&pd=iepg"), Expected("bs.tvpi"));
  EXPECT_EQ(Detail("sid=440100065&eid=20&pd=depg"), Expected("bs.tvpid"));
  EXPECT_EQ(Detail("sid=660200200&eid=30&pd=depg"), Expected("cs.tvpid"));
}

TEST_F(ProgramDetailPageTest, IepgEndTimes) {
  EpgEvent event = MakeEvent(kBs, 1, At(2026, 12, 10, 23, 59), 0);
  // The start is 23:59 and the duration is zero, so the end is 23:59 as well.
  EXPECT_EQ(IepgEnd(event).hour * 100 + IepgEnd(event).minute, 2359);  // no duration: ends at the start
  event.durationSeconds = 60;
  // 23:59 plus one minute wraps to 00:00, and the date is not part of the result.
  EXPECT_EQ(IepgEnd(event).hour * 100 + IepgEnd(event).minute, 0);
  event.durationSeconds = 25 * 3600;
  // 25 hours from 23:59 ends at 00:59 two days on. Only the hour and minute are compared.
  EXPECT_EQ(IepgEnd(event).hour * 100 + IepgEnd(event).minute, 59);
  // A part of a minute counts as a whole one.
  const struct {
    std::uint32_t seconds;
    int end;
  } partMinutes[] = {{1, 0}, {61, 1}, {119, 1}, {3599, 59}, {30 * 60 + 1, 30}};
  // Each case starts at 23:59. For example, 61 seconds reaches 00:00:01, and that part minute
  // rounds up to 00:01.
  for (const auto& [seconds, end] : partMinutes) {
    event.durationSeconds = seconds;
    EXPECT_EQ(IepgEnd(event).hour * 100 + IepgEnd(event).minute, end) << seconds;
  }
}

// The keys of a body's lines, a line ending at CR LF, a lone CR or a lone LF.
std::vector<std::string> LineKeys(const std::string& body) {
  std::vector<std::string> keys;
  for (std::size_t start = 0; start < body.size();) {
    // A line with no break after it runs to the end of the body.
    const std::size_t end = std::min(body.find_first_of("\r\n", start), body.size());
    // The key is the text before the first colon, or the whole line when it has none, so a blank
    // line gives an empty key.
    keys.push_back(body.substr(start, std::min(body.find(':', start), end) - start));
    // CR LF counts as one break, not two. Without that, every line would be followed by an empty
    // key.
    start = end + (body.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return keys;
}

TEST_F(ProgramDetailPageTest, LineBreaksInTextsNeverAddLinesToIepgFiles) {
  constexpr std::uint64_t kServiceName = ServiceKey(0x7FE0, 0x7FE0, 0x0410);
  constexpr std::uint64_t kOwnName = ServiceKey(0x7FE0, 0x7FE0, 0x0420);
  AddService(kServiceName, L"局\r\n名");
  AddService(kOwnName, L"別\n局");
  Set(L"IEPG_CH_NAME", ChannelKeyText(kOwnName).c_str(), L"自\r局");
  // Version 1 has no station-name line and ends at the subtitle. Any stray line break in a text
  // would add a key to these lists.
  const std::vector<std::string> v1 = {"Content-type", "version", "station", "year",          "month",
                                       "date",         "start",   "end",     "program-title", "program-subtitle"};
  // The final empty key is the blank line that comes before version 2's short text.
  const std::vector<std::string> v2 = {"Content-type", "version", "station",       "station-name", "year", "month",
                                       "date",         "start",   "end",           "program-title", "program-id", ""};
  for (std::uint64_t key : {kServiceName, kOwnName}) {
    EpgEvent event = MakeEvent(key, 1, At(2026, 12, 10, 10, 0), 30, L"一\r二\n三\r\n四");
    event.SetShortText(L"説\r\n明\r");
    EXPECT_EQ(LineKeys(TvpiBody(event, key, Settings())), v1) << key;
    // Version 2's short text comes last, after a blank line, line breaks and all.
    const std::string v2Body = TvpidBody(event, key);
    // Only the header is checked: the text is cut just after the first blank line.
    EXPECT_EQ(LineKeys(v2Body.substr(0, v2Body.find("\r\n\r\n") + 4)), v2) << key;
  }
}

TEST_F(ProgramDetailPageTest, IepgTextsAreCutOnACharacterBoundary) {
  EpgEvent event = MakeEvent(kBs, 1, At(2026, 12, 10, 10, 0), 1, L"a" + std::wstring(300, L'長'));
  const std::string body = TvpiBody(event, kBs, Settings());
  const std::size_t start = body.find("program-title: ") + 15;
  // The title is cut to whole characters: one byte for "a" and 510 bytes for 255 of the 300 '長'.
  // No character is split.
  EXPECT_EQ(body.find("\r\n", start) - start, 511u);  // "a" and 255 two-byte characters
}

TEST_F(ProgramDetailPageTest, PopupFragments) {
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=10&pd=detail"),
            "HTTP/1.0 200 OK\nContent-Type: text/html; charset=utf-8\n\n詳しい&lt;話&gt;<BR>続き");
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=10&pd=explan"),
            "HTTP/1.0 200 OK\nContent-Type: text/html; charset=utf-8\n\n一行目<BR>二行目<HR>\n詳しい&lt;話&gt;<BR>続き");
  EXPECT_EQ(Detail("sid=440100065&eid=20&pd=explan"),
            "HTTP/1.0 200 OK\nContent-Type: text/html; charset=utf-8\n\n詳細だけ");
}

TEST_F(ProgramDetailPageTest, UnknownProgrammeOrUnnamedServiceIsAnsweredNotFound) {
  const std::string notFound =
      "HTTP/1.0 404 Not Found\nContent-Type: text/plain; charset=utf-8\n\n番組が見つかりません\n";
  // Three cases get a 404: an unknown event, an unknown service, and the unnamed service's page.
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=99"), notFound);
  EXPECT_EQ(Detail("sid=7fe07fe00999&eid=10&pd=iepg"), notFound);
  EXPECT_EQ(Detail("sid=7fe07fe00500&eid=40"), notFound);
  // The unnamed service's digital iEPG still gets an answer of some kind.
  EXPECT_NE(Detail("sid=7fe07fe00500&eid=40&pd=depg"), "");
}

TEST_F(ProgramDetailPageTest, FullPageRowsAndLinks) {
  const std::string page = Detail("sid=7fe07fe00400&eid=10");
  EXPECT_EQ(page.find("HTTP/1.0 200 OK\nContent-Type: text/html; charset=utf-8\n\n<HTML><HEAD>\n\n"
                      "<TITLE>深夜の話\u301C特別編</TITLE>\n<META HTTP-EQUIV="),
            0u)
      << page;
  // Rows come in a fixed order: time, title, station, short text, extended text. The end 00:15 is
  // the start 23:45 plus 30 minutes.
  EXPECT_NE(page.find("plx.css' media='screen' type='text/css'>\n</HEAD><BODY>\n<table border=0><tbody>\n"
                      "<tr><td valign=top>日時</td><td>2026/12/10(木) 23:45:00～00:15:00 (30分)</td></tr>\n"
                      "<tr><td valign=top><nobr>番組名</nobr></td><td>深夜の話\u301C特別編</td></tr>\n"
                      "<tr><td valign=top>局名</td><td>ＮＨＫ総合・東京</td></tr>\n"
                      "<tr><td valign=top>説明</td><td>\n一行目<BR>二行目</td></tr>\n"
                      "<tr><td valign=top>詳細</td><td>\n詳しい&lt;話&gt;<BR>続き</td></tr>\n</tbody></table>\n"
                      "<hr>予約　<a href='?sid=7fe07fe00400&eid=10&pd=iepg'>iEPG</a>"
                      "　<a href='?sid=7fe07fe00400&eid=10&pd=depg'>iEPGデジタル</a>"
                      "　<a href='?sid=7fe07fe00400&eid=10&pd=iepgh'>iEPG(ホスト)</a>"
                      "　<a href='?sid=7fe07fe00400&eid=10&pd=depgh'>iEPGデジタル(ホスト)</a>"
                      " / <a href='?cmd=nrc&sid=7fe07fe00400'>ネットワークリモコン</a>"
                      "　<a href='?cmd=search&sh_idx=0&sid=7fe07fe00400&eid=10'>検索条件に登録</a><BR>\n"),
            std::string::npos)
      << page;
  // With no recorder enabled, there is no condition link, no auto-reservation link and no `<HR>`
  // block, and the page is not closed with `</HTML>`.
  EXPECT_EQ(page.find("検索条件:No."), std::string::npos);
  EXPECT_EQ(page.find("自動予約に登録"), std::string::npos);
  EXPECT_EQ(page.find("<HR>"), std::string::npos);
  EXPECT_EQ(page.find("</HTML>"), std::string::npos);
}

TEST_F(ProgramDetailPageTest, ConditionNumberMarksItsWordsAndLinksToIt) {
  // `cn=3` reads the SEARCH_03 section. Its word is marked in the title, and the page links to
  // that condition.
  Set(L"SEARCH_03", L"WORD", L"特別");
  Set(L"SEARCH_03", L"SEARCH_TITLE", L"1");
  const std::string page = Detail("sid=7fe07fe00400&eid=10&cn=3");
  EXPECT_NE(page.find("<td>深夜の話\u301C<font class=marker>特別</font>編</td>"), std::string::npos) << page;
  EXPECT_NE(page.find("</tbody></table>\n<a href='?cmd=search&sh_idx=3'>検索条件:No.3</a><br>\n<hr>予約"),
            std::string::npos);
  // The mark is the request's: the stored programme keeps no number.
  EXPECT_EQ(events_[kTerrestrial][0x10].conditionNumber, 0u);
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=10").find("class=marker"), std::string::npos);
}

TEST_F(ProgramDetailPageTest, ReservationBlockByRecorderAndRecordMode) {
  Set(L"EPGDATACAP", L"ENABLE", L"1");
  // The delete link carries the request token, so it must match the token the page writes.
  const std::string token = GetRequestToken();
  std::string page = Detail("sid=7fe07fe00400&eid=10");
  EXPECT_NE(page.find("自動予約に登録</a><BR>\n<HR>\n"), std::string::npos);
  EXPECT_EQ(page.find("予約済み"), std::string::npos);

  // Mode 1 is a live reservation: the page offers an edit link and a token-bearing delete link.
  Reserve(kTerrestrial, 0x10, 1);
  page = Detail("sid=7fe07fe00400&eid=10");
  const std::string id = "E_00107fe07fe00400_0007";
  EXPECT_NE(page.find("<HR>\nEpgTimer_Bon.exeで予約済み　<a href='?cmd=edc_edit&edcid=" + id +
                      "&silent=1'>予約を編集</a>　<a href='?cmd=epgtimer&delete=1&confirm=2&" + id +
                      "=1&silent=1&token=" + token + "'>予約を削除</a><BR><BR><BR><BR>"),
            std::string::npos)
      << page;

  UseServerRecorder();
  // In server mode a disable link is added after the delete link.
  EXPECT_NE(Detail("sid=7fe07fe00400&eid=10")
                .find("予約を削除</a>　<a href='?cmd=edc_edit&edcid=" + id + "&invalid=1&token=" + token +
                      "'>予約を無効</a><BR><BR><BR><BR>"),
            std::string::npos);
  // Mode 5 is shown as disabled, and the disable link is then left out.
  Reserve(kTerrestrial, 0x10, 5);
  page = Detail("sid=7fe07fe00400&eid=10");
  EXPECT_NE(page.find("EpgTimer_Bon.exeで予約済み(無効状態)　"), std::string::npos);
  EXPECT_EQ(page.find("予約を無効"), std::string::npos);
}

TEST_F(ProgramDetailPageTest, NewReservationFormFollowsTheBlockAndAutoReservationLinksItsCondition) {
  Set(L"EPGDATACAP", L"ENABLE", L"1");
  std::string page = Detail("sid=7fe07fe00400&eid=10");
  EXPECT_EQ(page.find("自動予約:No."), std::string::npos);
  const std::size_t block = page.find("<HR>\n");
  ASSERT_NE(block, std::string::npos) << page;
  EXPECT_NE(page.find("新規予約<BR>\n", block), std::string::npos) << page;

  Reserve(kTerrestrial, 0x10, 1);
  // The history entry joins the event id, the service key and condition 4. The page links to
  // `sh_idx=4` above its reservation block.
  Set(L"EPGDATACAP", L"AUTORESERVEHISTORY", L"00107fe07fe00400_4");
  page = Detail("sid=7fe07fe00400&eid=10");
  EXPECT_NE(page.find("</tbody></table>\n<a href='?cmd=autore&sh_idx=4'>自動予約:No.4</a><br>\n<hr>予約"),
            std::string::npos)
      << page;
  // The new-reservation form comes after the block for the existing reservation.
  EXPECT_LT(page.find("<BR><BR><BR><BR>"), page.find("新規予約<BR>\n"));
}

TEST_F(ProgramDetailPageTest, TvRockLinkNeedsItsUrl) {
  Set(L"TVROCK", L"ENABLE", L"1");
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=10").find("TvRock"), std::string::npos);
  Set(L"TVROCK", L"PROGRAMURL", L"http://tv:8969/nobody/");
  // The service id 0x0400 and the event id 0x10 appear in decimal, as 1024 and 16.
  EXPECT_NE(Detail("sid=7fe07fe00400&eid=10")
                .find("<HR>\n<A HREF='http://tv:8969/nobody/kws?r=1&c=1024&e=16' target=_blank>TvRockで予約</A>"),
            std::string::npos);
  // Only a web address becomes a link.
  Set(L"TVROCK", L"PROGRAMURL", L"javascript:alert(1)//");
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=10").find("TvRock"), std::string::npos);
}

TEST_F(ProgramDetailPageTest, HostExportWritesTheFileAndOpensIt) {
  std::vector<std::wstring> opened;
  std::optional<int> verdict;
  SetHostFileOpener([&](const std::wstring& path) {
    opened.push_back(path);
    // Returning nullopt counts as a successful open. Any number counts as a failure code.
    return verdict;
  });
  const std::string text = "HTTP/1.0 200 OK\nContent-Type: text/plain; charset=utf-8\n\n";
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=10&pd=depgh"), text + "実行しました");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], GetModuleDir() + L"plimo.tvpid");
  const std::string download = Expected("terrestrial.tvpid");
  // The exported file is the download without its HTTP header, starting from the first iEPG line.
  EXPECT_EQ(ReadFileBytes(std::filesystem::path(opened[0])), download.substr(download.find("Content-type:")));

  // Code 31 gives the no-file-association message before the failure line.
  verdict = 31;
  EXPECT_EQ(Detail("sid=7fe07fe00400&eid=10&pd=iepgh"), text + "ファイルの関連付けがありません\n失敗しました");
  EXPECT_EQ(opened.back(), GetModuleDir() + L"plimo.tvpi");
}

TEST_F(ProgramDetailPageTest, HostExportFromAForeignPageIsRefused) {
  bool opened = false;
  SetHostFileOpener([&](const std::wstring&) {
    opened = true;
    return std::nullopt;
  });
  RequestContext context;
  context.host = "127.0.0.1:18990";
  // The referer points at another site while the host is local, so the export is refused before
  // any file is opened.
  context.referer = "http://elsewhere.example/";
  ScopedRequestContext installed(context);
  context.params.Reset("pd=iepgh");
  std::string reply;
  {
    ReplyWriter out(&reply);
    // Only the low 16 bits of the event id count.
    ServeProgramDetailPage(out, context.params, kTerrestrial, 0xABCD0010);
  }
  EXPECT_EQ(reply, "HTTP/1.0 200 OK\nContent-Type: text/plain; charset=utf-8\n\n失敗しました");
  EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace plimod::test
