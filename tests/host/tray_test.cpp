/*
 * Tests the tray and main-window logic against FakeShell. The fake logs each window operation as a
 * string in main->ops and has flags that make its queries or exit delivery fail. build_tray hands
 * the shell a tray description along with the host's handlers. toggle_main_window hides an
 * on-screen window or restores a hidden or minimised one. on_tray_event and on_tray_menu route
 * icon events and menu items to that toggle or to an exit request, and attach_close_handler turns
 * a close into a hide.
 */
#include <gtest/gtest.h>

#include "fake_shell.h"
#include "tray.h"

namespace quillmere {
namespace {

using testing::FakeShell;
using Lines = std::vector<std::string>;

TEST(Tray, DescriptionHasTheTwoItemsAndNoLeftClickMenu) {
  FakeShell shell;
  // build_tray returns nullopt on success and the shell's error text on failure, as the next test
  // shows.
  ASSERT_EQ(build_tray(shell), std::nullopt);
  ASSERT_TRUE(shell.tray.has_value());
  EXPECT_EQ(shell.tray->id, "main-tray");
  EXPECT_EQ(shell.tray->tooltip, "QuillmereNative");
  ASSERT_EQ(shell.tray->menu.size(), 2u);
  EXPECT_EQ(shell.tray->menu[0].id, "show_hide");
  EXPECT_EQ(shell.tray->menu[0].text, "Show/Hide");
  EXPECT_EQ(shell.tray->menu[1].id, "quit");
  EXPECT_EQ(shell.tray->menu[1].text, "Exit");
  EXPECT_FALSE(shell.tray->menu_on_left_click);

  // The handlers handed to the shell are the host's.
  shell.tray->on_menu("show_hide");
  shell.tray->on_event({TrayEventKind::kDoubleClick, MouseButton::kLeft});
  // The show_hide item finds the window visible and hides it. The left double-click then finds it
  // hidden and restores it, which gives this four-entry log.
  EXPECT_EQ(shell.main->ops, (Lines{"hide", "show", "maximize", "focus"}));
}

TEST(Tray, BuildFailureIsReported) {
  FakeShell shell;
  shell.tray_error = "no status notifier";
  EXPECT_EQ(build_tray(shell), "no status notifier");
}

// Each row gives a label that becomes the test name, a step that sets up the fake before the
// toggle, the expected operation log and the expected visibility afterwards.
struct ToggleCase {
  const char* label;
  std::function<void(FakeShell&)> arrange;
  Lines ops;
  bool visible_after;
};

class ToggleMainWindow : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleMainWindow, HidesWhenOnScreenOtherwiseRestores) {
  FakeShell shell;
  GetParam().arrange(shell);
  toggle_main_window(shell);
  EXPECT_EQ(shell.main->ops, GetParam().ops);
  EXPECT_EQ(shell.main->visible, GetParam().visible_after);
}

// This is the restore sequence for a hidden window that is not minimised.
const Lines kRestore = {"show", "maximize", "focus"};

// Minimised wins: a minimised window is restored even when it is visible, starting with
// unminimize. A failed visibility query is treated as hidden, so the window is restored. A failed
// minimised query is treated as not minimised, so a visible window is only hidden.
INSTANTIATE_TEST_SUITE_P(
    Tray, ToggleMainWindow,
    ::testing::Values(
        ToggleCase{"shown_hides", [](FakeShell&) {}, {"hide"}, false},
        ToggleCase{"hidden_shows_maximised", [](FakeShell& s) { s.main->visible = false; }, kRestore, true},
        ToggleCase{"minimised_is_restored",
                   [](FakeShell& s) { s.main->minimized = true; },
                   {"unminimize", "show", "maximize", "focus"}, true},
        ToggleCase{"hidden_and_minimised_is_restored",
                   [](FakeShell& s) {
                     s.main->visible = false;
                     s.main->minimized = true;
                   },
                   {"unminimize", "show", "maximize", "focus"}, true},
        ToggleCase{"visibility_error_counts_as_hidden", [](FakeShell& s) { s.main->visible_fails = true; },
                   kRestore, true},
        ToggleCase{"minimised_error_counts_as_not_minimised",
                   [](FakeShell& s) {
                     s.main->minimized = true;
                     s.main->minimized_fails = true;
                   },
                   {"hide"}, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Tray, ToggleWithoutWindowDoesNothing) {
  FakeShell shell;
  // With no main window, both the toggle and the show_hide item must return without touching
  // anything and without requesting an exit.
  shell.main.reset();
  toggle_main_window(shell);
  on_tray_menu(shell, "show_hide");
  EXPECT_TRUE(shell.exit_requests.empty());
}

struct EventCase {
  TrayEvent event;
  bool toggles;
  friend std::ostream& operator<<(std::ostream& out, const EventCase& c) {
    // The enums have no printer of their own, so they are shown as integers.
    return out << "kind " << static_cast<int>(c.event.kind) << " button " << static_cast<int>(c.event.button);
  }
};

class TrayIconEvent : public ::testing::TestWithParam<EventCase> {};

TEST_P(TrayIconEvent, OnlyLeftDoubleClickToggles) {
  FakeShell shell;
  on_tray_event(shell, GetParam().event);
  // The fake's window starts visible, so the one toggling event produces only "hide".
  EXPECT_EQ(shell.main->ops, GetParam().toggles ? Lines{"hide"} : Lines{});
}

INSTANTIATE_TEST_SUITE_P(Tray, TrayIconEvent,
                         ::testing::Values(EventCase{{TrayEventKind::kDoubleClick, MouseButton::kLeft}, true},
                                           EventCase{{TrayEventKind::kClick, MouseButton::kLeft}, false},
                                           EventCase{{TrayEventKind::kClick, MouseButton::kRight}, false},
                                           EventCase{{TrayEventKind::kDoubleClick, MouseButton::kRight}, false},
                                           EventCase{{TrayEventKind::kDoubleClick, MouseButton::kMiddle}, false},
                                           EventCase{{TrayEventKind::kEnter, MouseButton::kLeft}, false},
                                           EventCase{{TrayEventKind::kMove, MouseButton::kLeft}, false},
                                           EventCase{{TrayEventKind::kLeave, MouseButton::kLeft}, false}));

TEST(TrayMenu, QuitRequestsAnOrderlyExit) {
  FakeShell shell;
  on_tray_menu(shell, "quit");
  // quit asks for exit code 0 and leaves the window alone.
  EXPECT_EQ(shell.exit_requests, std::vector<int>{0});
  EXPECT_TRUE(shell.main->ops.empty());
}

TEST(TrayMenu, QuitTerminatesWhenTheExitCannotBeDelivered) {
  FakeShell shell;
  shell.exit_delivered = false;
  // When the exit cannot be delivered, quit falls back to termination, which the fake reports by
  // throwing testing::Terminated. It records exactly one termination, (0, true).
  EXPECT_THROW(on_tray_menu(shell, "quit"), testing::Terminated);
  EXPECT_EQ(shell.wait_for_terminate(1), (std::vector<std::pair<int, bool>>{{0, true}}));
}

// An item id other than show_hide or quit is ignored.
TEST(TrayMenu, UnknownItemDoesNothing) {
  FakeShell shell;
  on_tray_menu(shell, "settings");
  EXPECT_TRUE(shell.exit_requests.empty());
  EXPECT_TRUE(shell.main->ops.empty());
}

TEST(CloseRequest, IsCancelledAndHidesTheWindow) {
  FakeShell shell;
  attach_close_handler(*shell.main);
  ASSERT_TRUE(shell.main->close_handler);
  // The handler returns true and its only effect is a hide, so the window object stays and is no
  // longer visible.
  EXPECT_TRUE(shell.main->close_handler());
  EXPECT_EQ(shell.main->ops, Lines{"hide"});
  EXPECT_FALSE(shell.main->visible);
  // The same window comes back on the next toggle.
  toggle_main_window(shell);
  // The toggle finds the same window hidden and restores it.
  EXPECT_TRUE(shell.main->visible);
}

}  // namespace
}  // namespace quillmere
