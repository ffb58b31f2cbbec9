// The GTK desktop on a virtual display: it is chosen when a display is
// present, the tray icon and its menu, and each dialog opened from the
// program's own entry point, photographed, filled in and closed as a user
// would. Screenshots land in <build>/gtk-screenshots.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "app/desktop_access.h"
#include "app/desktop_factory.h"
#include "app/dialogs.h"
#include "app/gtk/gtk_desktop.h"
#include "app/tray_icon.h"
#include "app/tray_menu_items.h"
#include "platform/main_loop.h"
#include "platform/main_window.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/window_messages.h"
#include "server/http_config.h"
#include "server/http_server.h"
#include "settings/settings.h"
#include "tests/app/dialog_fakes.h"
#include "tests/app/gtk/xvfb_display.h"

// GTK, GLib and the indicator keep one-time allocations to the end of the
// process; the leak checker is told to leave those libraries alone.
extern "C" const char* __lsan_default_suppressions() {
  // Each line is one leak-sanitizer suppression pattern, matched as a substring against the frames
  // of a reported leak, so a partial name such as libpango covers every library whose name
  // contains it.
  return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libgtk-3.so\n"
         "leak:libgdk-3.so\nleak:libfontconfig.so\nleak:libpango\nleak:libdbusmenu\n"
         "leak:libayatana\nleak:libcairo.so\nleak:libX11.so\n";
}

namespace plimod {
namespace {

using testing::TempFolder;

// PLIMOD_BINARY_DIR has to expand to a string literal, because it is joined to the suffix by
// literal concatenation.
const std::filesystem::path kScreenshots = PLIMOD_BINARY_DIR "/gtk-screenshots";
// WhenShown polls every kTickMs, so kMaxTicks allows 3000 × 20 ms = 60 s, and kTicksToDraw waits
// ten found-ticks, about 200 ms, before a step runs.
constexpr int kTickMs = 20;
constexpr int kMaxTicks = 3000;      // a minute for a window to show on a busy machine
constexpr int kTicksToDraw = 10;     // after it is mapped

// Depth-first search by widget name (not title), checking the root before its children and
// stopping at the first match; nullptr when nothing below `root` carries the name.
GtkWidget* FindNamed(GtkWidget* root, const char* name) {
  if (g_strcmp0(gtk_widget_get_name(root), name) == 0) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget* found = nullptr;
  for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
    found = FindNamed(GTK_WIDGET(child->data), name);
  }
  g_list_free(children);
  return found;
}

// Only mapped toplevels count, matched by widget name; when several share the name, the one listed
// last wins because later matches overwrite `found`.
GtkWidget* FindShownWindow(const char* name) {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* window = windows; window != nullptr; window = window->next) {
    GtkWidget* widget = GTK_WIDGET(window->data);
    if (gtk_widget_get_mapped(widget) && g_strcmp0(gtk_widget_get_name(widget), name) == 0) found = widget;
  }
  g_list_free(windows);
  return found;
}

// Answers Cancel on each mapped GtkDialog so that whatever waits on it can return and the test
// fails instead of hanging; plain windows are left open.
void CancelEveryDialog() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window != nullptr; window = window->next) {
    if (GTK_IS_DIALOG(window->data) && gtk_widget_get_mapped(GTK_WIDGET(window->data))) {
      gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_CANCEL);
    }
  }
  g_list_free(windows);
}

// Grabs the window's current contents at its current size from the display server;
// create_directories does nothing when the folder exists.
void Screenshot(GtkWidget* window, const char* name) {
  std::filesystem::create_directories(kScreenshots);
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(gdkWindow, 0, 0, gdk_window_get_width(gdkWindow),
                                                  gdk_window_get_height(gdkWindow));
  // ASSERT in this helper only returns from Screenshot; the calling test goes on.
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(gdk_pixbuf_save(picture, (kScreenshots / name).c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
}

// Runs `step` on the window named `name` once it has shown and drawn;
// cancels every dialog when it does not show in time.
void WhenShown(const char* name, std::function<void(GtkWidget*)> step) {
  // Heap-owned by the GLib timeout source: the destroy notify deletes it once the tick returns
  // G_SOURCE_REMOVE.
  struct Waiting {
    std::string name;
    std::function<void(GtkWidget*)> step;
    int ticks = 0;
    int shownTicks = 0;
  };
  // Captureless, so it converts to a plain GSourceFunc and reaches its state only through `data`.
  auto tick = [](gpointer data) -> gboolean {
    auto* waiting = static_cast<Waiting*>(data);
    GtkWidget* window = FindShownWindow(waiting->name.c_str());
    // shownTicks counts only ticks on which the window was found and is never reset, so the ten
    // ticks need not be consecutive.
    if (window != nullptr && ++waiting->shownTicks >= kTicksToDraw) {
      waiting->step(window);
      return G_SOURCE_REMOVE;
    }
    // `ticks` counts every tick, shown or not, so a window that flickers still gives up after 3001
    // ticks.
    if (++waiting->ticks > kMaxTicks) {
      ADD_FAILURE() << "window " << waiting->name << " did not show";
      CancelEveryDialog();
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  };
  // The timeout is on the default main context, so it fires only while something iterates that
  // context: a running dialog or IterateUntil.
  g_timeout_add_full(G_PRIORITY_DEFAULT, kTickMs, tick, new Waiting{name, std::move(step)},
                     [](gpointer data) { delete static_cast<Waiting*>(data); });
}

// Runs the loop until `done` or a bound.
void IterateUntil(const std::function<bool()>& done) {
  // At most 30000 non-blocking iterations, each followed by a 2000 µs sleep (kTickMs × 100), which
  // is again about 60 s plus the work done.
  for (int i = 0; i < kMaxTicks * 10 && !done(); ++i) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(kTickMs * 100);
  }
}

// A missing entry fails through ASSERT, which only leaves this helper; the dialog step carries on.
void SetEntry(GtkWidget* dialog, const char* name, const char* text) {
  GtkWidget* entry = FindNamed(dialog, name);
  ASSERT_NE(entry, nullptr) << name;
  gtk_entry_set_text(GTK_ENTRY(entry), text);
}

// Each test gets a fresh GtkDesktop from MakeDesktop and settings backed by plimo.ini in its own
// temporary folder.
class GtkDesktopTest : public ::testing::Test {
 protected:
  // One display for the whole test program, repeated runs included: GTK
  // opens its display once and ends the process when that display goes
  // away. It stops when the program ends.
  static const testing::XvfbDisplay& Display() {
    // Built on first use and destroyed at program exit, after every test.
    static const testing::XvfbDisplay display;
    return display;
  }

  void SetUp() override {
    // An empty name means no virtual display could be started; Why() says why and the test is
    // skipped rather than failed.
    if (Display().Name().empty()) GTEST_SKIP() << Display().Why();
    // The environment has to be set before MakeDesktop, so that GTK opens the virtual X display
    // and not a Wayland one.
    setenv("DISPLAY", Display().Name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    // No session bus here: the indicator must not start one of its own.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 0);
    // Settings are loaded from the temporary plimo.ini, so Saved() later reads back what the
    // dialogs wrote to disk.
    Settings().Load(folder_.File("plimo.ini").wstring(), true);
    std::unique_ptr<Desktop> desktop = MakeDesktop();
    ASSERT_NE(desktop, nullptr) << "no GTK desktop on " << Display().Name();
    // The cast happens before the move; gtkDesktop_ is a non-owning pointer that stays valid until
    // TearDown's UseDesktop(nullptr).
    gtkDesktop_ = dynamic_cast<GtkDesktop*>(desktop.get());
    ASSERT_NE(gtkDesktop_, nullptr);
    UseDesktop(std::move(desktop));
  }
  // Dropping the desktop and clearing the settings leaves nothing behind for the next test.
  void TearDown() override {
    UseDesktop(nullptr);
    Settings().Clear();
  }
  // A fresh IniFile reads the file itself, so checks see what was written to disk, not the
  // in-memory settings.
  std::unique_ptr<IniFile> Saved() const { return std::make_unique<IniFile>(folder_.File("plimo.ini").wstring()); }

  TempFolder folder_;
  GtkDesktop* gtkDesktop_ = nullptr;
};

TEST_F(GtkDesktopTest, TrayIconShowsTheStateAndFollowsChangesFromOtherThreads) {
  AppIndicator* indicator = gtkDesktop_->Indicator();
  AddTrayIcon(kTrayNormal);
  EXPECT_EQ(app_indicator_get_status(indicator), APP_INDICATOR_STATUS_ACTIVE);
  const std::filesystem::path normal = app_indicator_get_icon(indicator);
  EXPECT_EQ(normal.filename(), "plimo-normal.png");
  EXPECT_TRUE(std::filesystem::exists(normal));
  EXPECT_TRUE(std::filesystem::exists(normal.parent_path() / "plimo-busy.png"));
  EXPECT_STREQ(app_indicator_get_title(indicator), "プリモ");

  auto shown = [indicator] { return std::filesystem::path(app_indicator_get_icon(indicator)).filename(); };
  // The thread is joined before checking, so the update has been queued but not yet run.
  std::thread([] { SetTrayIconState(kTrayBusy); }).join();
  EXPECT_EQ(shown(), "plimo-normal.png");  // queued to the main thread
  // Driving the main context lets the queued icon change reach the indicator.
  IterateUntil([&shown] { return shown() == "plimo-busy.png"; });
  EXPECT_EQ(shown(), "plimo-busy.png");

  DeleteTrayIcon();
  EXPECT_EQ(app_indicator_get_status(indicator), APP_INDICATOR_STATUS_PASSIVE);
}

TEST_F(GtkDesktopTest, MenuHoldsTheItemsInOrderAndItsChoicesReachTheMainWindow) {
  // The captions check escaping: '&' comes out as '_' ("番組_表") and a literal '_' is doubled
  // ("a__b").
  Settings().SetString(L"LAUNCH_1", L"CAPTION", L"番組&表");
  Settings().SetString(L"LAUNCH_2", L"CAPTION", L"a_b");
  std::vector<std::pair<std::uint32_t, std::intptr_t>> received;
  // For WM_COMMAND the wparam, the command id, is recorded; for other messages the lparam.
  MainLoop loop([&received](std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    received.push_back({message, message == WM_COMMAND ? static_cast<std::intptr_t>(wparam) : lparam});
    return 0;
  });
  // Menu choices are posted to this local loop; the handle is cleared again before `loop` leaves
  // scope.
  SetMainWindowHandle(&loop);
  gtkDesktop_->ShowTrayMenu(BuildTrayMenu());

  GList* items = gtk_container_get_children(GTK_CONTAINER(gtkDesktop_->Menu()));
  std::vector<std::string> labels;
  for (GList* item = items; item != nullptr; item = item->next) {
    labels.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item->data) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(item->data)));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"EDCBbatファイルリスト...", "httpサーバ設定...", "ﾗﾝﾁｬ設定...", "-", "番組_表", "a__b", "-",
                                              "終了(_Q)"}));
  // Index 4 is the first launcher item, "番組_表", which the indicator's secondary activation
  // triggers.
  EXPECT_EQ(app_indicator_get_secondary_activate_target(gtkDesktop_->Indicator()),
            GTK_WIDGET(g_list_nth_data(items, 4)));
  // Activating the last item, 終了(_Q), must yield command 40001 and then a fresh menu request.
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_last(items)->data));
  g_list_free(items);
  IterateUntil([&received] { return received.size() >= 2; });
  SetMainWindowHandle(nullptr);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], (std::pair<std::uint32_t, std::intptr_t>{WM_COMMAND, 40001}));
  // And the menu is asked for again, as a right click would.
  EXPECT_EQ(received[1], (std::pair<std::uint32_t, std::intptr_t>{WM_APP, kTrayRightButtonUp}));
}

TEST_F(GtkDesktopTest, LauncherDialogWithItsFilePickerSavesWhatWasTyped) {
  Settings().SetString(L"LAUNCH_2", L"CAPTION", L"録画一覧");
  Settings().SetString(L"LAUNCH_2", L"PATH", L"\"/opt/my app/run\" -x");
  bool pickerShown = false;
  // The chooser's watch is registered before the Browse click, so it is already polling when the
  // chooser appears.
  WhenShown("launcher", [&pickerShown](GtkWidget* dialog) {
    Screenshot(dialog, "launcher.png");
    WhenShown("chooser", [&pickerShown](GtkWidget* chooser) {
      pickerShown = true;
      EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "参照");
      Screenshot(chooser, "launcher-browse.png");
      gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    gtk_button_clicked(GTK_BUTTON(FindNamed(dialog, "browse1")));
    SetEntry(dialog, "caption1", "ブラウザ");
    SetEntry(dialog, "path1", "http://127.0.0.1:18990/");
    // An empty caption removes the LAUNCH_2 CAPTION key while its PATH stays, as the checks below
    // show.
    SetEntry(dialog, "caption2", "");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  });
  ShowLauncherDialog();
  // This check runs right after the call without iterating, so it relies on ShowLauncherDialog
  // returning only once the dialog was answered.
  EXPECT_TRUE(pickerShown);
  auto saved = Saved();
  EXPECT_EQ(saved->GetString(L"LAUNCH_1", L"CAPTION"), L"ブラウザ");
  EXPECT_EQ(saved->GetString(L"LAUNCH_1", L"PATH"), L"http://127.0.0.1:18990/");
  EXPECT_FALSE(saved->HasKey(L"LAUNCH_2", L"CAPTION"));
  EXPECT_EQ(saved->GetString(L"LAUNCH_2", L"PATH"), L"\"/opt/my app/run\" -x");
}

TEST_F(GtkDesktopTest, HttpDialogOkRestartsTheServerOnTheNewPort) {
  UseLoopbackEphemeralPortForTesting();
  ASSERT_TRUE(StartHttpServer());
  // Auth mode 2 must show up as the combo's active index 2 when the dialog opens.
  Settings().SetInt(L"SYSTEM", L"HTTP_AUTHMODE", 2);
  const std::string port = std::to_string(testing::FreeLoopbackPort());
  WhenShown("http", [&port](GtkWidget* dialog) {
    Screenshot(dialog, "http.png");
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(FindNamed(dialog, "authmode"))), 2);
    SetEntry(dialog, "port", port.c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(FindNamed(dialog, "authmode")), 0);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  });
  ShowHttpSettingsDialog();
  // The bound port equals the newly typed one only if OK restarted the server.
  EXPECT_EQ(std::to_string(BoundHttpPort()), port);
  // After auth mode index 0 is chosen, a plain request to the new port gets a 2xx status.
  EXPECT_EQ(testing::CurlStatus(std::stoi(port)).substr(0, 1), "2");
  EXPECT_EQ(Saved()->GetString(L"SYSTEM", L"HTTPPORT"), Utf8ToWide(port));
  // Stopping the server and resetting the HTTP config leaves the defaults for later tests.
  StopHttpServer();
  ResetHttpConfigForTesting();
}

TEST_F(GtkDesktopTest, ListDialogsShowTheEntriesAndTheSelection) {
  // Two values under a null key; they are read back by index below.
  Settings().SetString(L"EDCB_BATCHLIST", nullptr, L"/home/tv/bat/エンコード.sh");
  Settings().SetString(L"EDCB_BATCHLIST", nullptr, L"/home/tv/bat/move.sh");
  WhenShown("list", [](GtkWidget* dialog) {
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "batファイルリスト");
    GtkTreeView* list = GTK_TREE_VIEW(FindNamed(dialog, "entries"));
    // Selecting row 1 should update the "selection" label to "1" and copy that row's text into the
    // entry.
    GtkTreePath* second = gtk_tree_path_new_from_indices(1, -1);
    gtk_tree_selection_select_path(gtk_tree_view_get_selection(list), second);
    gtk_tree_path_free(second);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(FindNamed(dialog, "selection"))), "1");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(FindNamed(dialog, "text"))), "/home/tv/bat/move.sh");
    // The same dialog is still mapped, so this nested watch runs ten ticks later, then deletes the
    // selected row and closes with Cancel.
    WhenShown("list", [](GtkWidget* dialog) {
      Screenshot(dialog, "batch-list.png");
      gtk_button_clicked(GTK_BUTTON(FindNamed(dialog, "delete")));
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    });
  });
  ShowBatchFileDialog();
  // The test expects index 1 to be gone from the file even though the dialog was closed with
  // Cancel.
  EXPECT_FALSE(Saved()->GetIndexed(L"EDCB_BATCHLIST", 1));

  WhenShown("list", [](GtkWidget* dialog) {
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "録画フォルダリスト");
    SetEntry(dialog, "text", "/home/tv/録画");
    // "set" stores the typed path, which OK then saves as index 0.
    gtk_button_clicked(GTK_BUTTON(FindNamed(dialog, "set")));
    WhenShown("list", [](GtkWidget* dialog) {
      Screenshot(dialog, "folder-list.png");
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    });
  });
  ShowRecordingFolderDialog();
  EXPECT_EQ(Saved()->GetIndexed(L"EDCB_RECDIR", 0), L"/home/tv/録画");
}

TEST_F(GtkDesktopTest, MessageBoxesAreInformationDialogsUnderTheProgramsCaption) {
  bool shown = false;
  WhenShown("message", [&shown](GtkWidget* box) {
    shown = true;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "プリモ");
    GtkMessageType type;
    // The message type is read through its GObject property, since the box offers no direct getter
    // used here.
    g_object_get(box, "message-type", &type, nullptr);
    EXPECT_EQ(type, GTK_MESSAGE_INFO);
    Screenshot(box, "message.png");
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  });
  ShowMessageBox(L"起動に失敗しました");
  // Unlike the dialogs above, the box is waited for by driving the loop after ShowMessageBox
  // returns.
  IterateUntil([&shown] { return shown; });
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace plimod
