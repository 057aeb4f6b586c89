/*
 * Tests register_hot_keys registering configured entries through FakeShell and logging each
 * outcome, on_hot_key turning presses into window operations, events and an updated LastHotKey,
 * and the helpers route_from_param, navigate_with_params_payload, bring_to_front, show_route and
 * hide_main_window. Press cases parse each pressed text with parse_shortcut and hand it, with a
 * Config built by with_hot_keys, to on_hot_key, then compare whole sequences of window operations,
 * "name payload" event texts, log lines and the remembered id.
 */
#include <gtest/gtest.h>

#include "config.h"
#include "fake_shell.h"
#include "hot_keys.h"

namespace quillmere {
namespace {

using testing::FakeShell;

using Lines = std::vector<std::string>;

// kA and kB share a kind but differ in key and target, so switching between them navigates to a
// different route each time.
const HotKeyItem kA{"default_page", "ctrl+alt+a", "http://localhost:1420/search"};
const HotKeyItem kB{"default_page", "ctrl+alt+b", "http://localhost:1420/quick-launcher"};
// Differs from kA's kind only in letter case; on_hot_key logs it as unknown, so kind names are
// matched exactly.
const HotKeyItem kUnknown{"Default_Page", "ctrl+alt+u", "http://localhost:1420/search"};
const HotKeyItem kFolder{"current_path", "ctrl+alt+c", "app://localhost/content-search"};
// The id remembered for kA: kind name, underscore, then the entry's own shortcut text, not the
// text pressed, since pressing "Alt+Control+KeyA" also leaves this id.
const std::string kIdA = "default_page_ctrl+alt+a";

// Bringing the window forward: show, focus, then on top and off again, so it ends raised but not
// pinned above other windows.
const Lines kFront = {"show", "focus", "on_top", "not_on_top"};
// Events sent for a route: the route as a JSON string, then trigger-text-select with an empty JSON
// string.
const Lines kToSearch = {"navigate \"/search\"", "trigger-text-select \"\""};
const Lines kToLauncher = {"navigate \"/quick-launcher\"", "trigger-text-select \"\""};

// Concatenates expected sequences in order; e.g. join({kFront, {"hide"}}) gives five operations.
Lines join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Only hot_keys differs from the defaults; nullopt means the member is absent, which
// register_hot_keys treats differently from an empty list.
Config with_hot_keys(std::optional<std::vector<HotKeyItem>> hot_keys) {
  Config config = default_config();
  config.hot_keys = std::move(hot_keys);
  return config;
}

struct RegisterCase {
  const char* label;
  std::optional<std::vector<HotKeyItem>> hot_keys;
  std::map<std::string, std::string> facility_errors;
  Lines lines;
  Lines registered;
};

class RegisterHotKeys : public ::testing::TestWithParam<RegisterCase> {};

// The fake records a shortcut only when it accepts it, so registered lists successes alone, in
// call order.
TEST_P(RegisterHotKeys, RegistersInOrderAndLogsEachEntry) {
  const RegisterCase& c = GetParam();
  FakeShell shell;
  shell.register_errors = c.facility_errors;
  register_hot_keys(shell, with_hot_keys(c.hot_keys));
  EXPECT_EQ(shell.lines, c.lines);
  Lines registered;
  for (const auto& [shortcut, text] : shell.registered) {
    // Each accepted entry must hand the shell the parse of its own text, so the text and the
    // Shortcut cannot drift apart.
    EXPECT_EQ(parse_shortcut(text), shortcut);
    registered.push_back(text);
  }
  EXPECT_EQ(registered, c.registered);
}

// An absent list logs one line while an empty one logs nothing; entries register in list order; a
// text parse_shortcut rejects, such as "win+a" or "ctrl+", is logged and skipped; a shell refusal
// is logged and later entries still register; a second text that parses to an already registered
// Shortcut ("Shift+Ctrl+KeyA" after "ctrl+shift+a") is refused with "HotKey already registered"
// without reaching the fake.
INSTANTIATE_TEST_SUITE_P(
    HotKeys, RegisterHotKeys,
    ::testing::Values(
        RegisterCase{"absent", std::nullopt, {}, {"No hotkeys configured, skipping hotkey registration"}, {}},
        RegisterCase{"empty_list_is_silent", std::vector<HotKeyItem>{}, {}, {}, {}},
        RegisterCase{"each_entry_in_order",
                     std::vector<HotKeyItem>{kA, kB},
                     {},
                     {"Successfully registered hotkey: ctrl+alt+a", "Successfully registered hotkey: ctrl+alt+b"},
                     {"ctrl+alt+a", "ctrl+alt+b"}},
        RegisterCase{"unparsable_entries_are_skipped",
                     std::vector<HotKeyItem>{{"default_page", "win+a", "x"}, {"default_page", "ctrl+", "x"}, kB},
                     {},
                     {"Failed to parse shortcut: win+a", "Failed to parse shortcut: ctrl+",
                      "Successfully registered hotkey: ctrl+alt+b"},
                     {"ctrl+alt+b"}},
        RegisterCase{"facility_refusal_is_logged_and_the_rest_go_on",
                     std::vector<HotKeyItem>{kA, kB},
                     {{"ctrl+alt+a", "taken by another application"}},
                     {"Failed to register hotkey 'ctrl+alt+a': taken by another application. Continuing with "
                      "other hotkeys...",
                      "Successfully registered hotkey: ctrl+alt+b"},
                     {"ctrl+alt+b"}},
        RegisterCase{"second_equal_binding_is_refused",
                     std::vector<HotKeyItem>{{"default_page", "ctrl+shift+a", "x"},
                                             {"current_path", "Shift+Ctrl+KeyA", "y"}},
                     {},
                     {"Successfully registered hotkey: ctrl+shift+a",
                      "Failed to register hotkey 'Shift+Ctrl+KeyA': HotKey already registered. Continuing with "
                      "other hotkeys..."},
                     {"ctrl+shift+a"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A sequence of presses (or one release) against a window in a given state.
struct PressCase {
  // last_before presets LastHotKey, arrange sets the fake's window or folder, and last_after is
  // what LastHotKey must hold after the last press.
  const char* label;
  std::vector<HotKeyItem> hot_keys;
  std::function<void(FakeShell&)> arrange;
  std::optional<std::string> last_before;
  std::vector<const char*> presses;  // shortcut texts; "release:" + text releases
  Lines window_ops;
  Lines events;
  std::optional<std::string> last_after;
  Lines lines;
};

class PressHotKey : public ::testing::TestWithParam<PressCase> {};

// All presses share one shell and one LastHotKey, so each case tests the toggle across calls.
TEST_P(PressHotKey, ShowsHidesAndNavigates) {
  const PressCase& c = GetParam();
  FakeShell shell;
  LastHotKey last;
  if (c.last_before) last.set(*c.last_before);
  c.arrange(shell);
  const Config config = with_hot_keys(c.hot_keys);
  for (std::string press : c.presses) {
    // "release:" is 8 characters, hence erase(0, 8) leaves only the shortcut text.
    const bool release = press.starts_with("release:");
    if (release) press.erase(0, 8);
    const std::optional<Shortcut> shortcut = parse_shortcut(press);
    ASSERT_TRUE(shortcut.has_value()) << press;
    on_hot_key(shell, config, last, *shortcut, release ? KeyState::kReleased : KeyState::kPressed);
  }
  // With the window removed there are no operations to read, so an empty list is expected.
  EXPECT_EQ(shell.main ? shell.main->ops : Lines{}, c.window_ops);
  EXPECT_EQ(shell.event_texts(), c.events);
  EXPECT_EQ(last.value(), c.last_after);
  EXPECT_EQ(shell.lines, c.lines);
}

auto as_is = [](FakeShell&) {};

// Pressing the remembered key on a visible, non-minimised window hides it and clears LastHotKey
// with no events; any other state brings it to front, navigates and remembers the id. Traced for
// kA: the first press fronts, navigates to /search and sets kIdA; the second sees kIdA and hides;
// a third shows again. A failed visibility query counts as hidden, a failed minimised query as not
// minimised.
INSTANTIATE_TEST_SUITE_P(
    HotKeys, PressHotKey,
    ::testing::Values(
        PressCase{"same_key_twice_hides_and_forgets", {kA, kB}, as_is, std::nullopt, {"ctrl+alt+a", "ctrl+alt+a"},
                  join({kFront, {"hide"}}), kToSearch, std::nullopt, {}},
        PressCase{"third_press_shows_again", {kA, kB}, as_is, std::nullopt,
                  {"ctrl+alt+a", "ctrl+alt+a", "Alt+Control+KeyA"}, join({kFront, {"hide"}, kFront}),
                  join({kToSearch, kToSearch}), kIdA, {}},
        PressCase{"other_key_between_never_hides", {kA, kB}, as_is, std::nullopt,
                  {"ctrl+alt+a", "ctrl+alt+b", "ctrl+alt+a"}, join({kFront, kFront, kFront}),
                  join({kToSearch, kToLauncher, kToSearch}), kIdA, {}},
        PressCase{"minimised_window_is_restored_not_hidden", {kA},
                  [](FakeShell& s) { s.main->minimized = true; }, kIdA, {"ctrl+alt+a"},
                  join({{"unminimize"}, kFront}), kToSearch, kIdA, {}},
        PressCase{"hidden_from_the_tray_is_shown", {kA}, [](FakeShell& s) { s.main->visible = false; }, kIdA,
                  {"ctrl+alt+a"}, kFront, kToSearch, kIdA, {}},
        // The fake knows nothing of focus: a window behind another application is simply visible.
        PressCase{"visible_behind_another_application_hides", {kA}, as_is, kIdA, {"ctrl+alt+a"}, {"hide"}, {},
                  std::nullopt, {}},
        PressCase{"visibility_error_counts_as_hidden", {kA}, [](FakeShell& s) { s.main->visible_fails = true; },
                  kIdA, {"ctrl+alt+a"}, kFront, kToSearch, kIdA, {}},
        PressCase{"minimised_error_counts_as_not_minimised", {kA},
                  [](FakeShell& s) {
                    // Minimised, but the query fails, so the window counts as visible and not
                    // minimised and the press hides it instead of restoring it.
                    s.main->minimized = true;
                    s.main->minimized_fails = true;
                  },
                  kIdA, {"ctrl+alt+a"}, {"hide"}, {}, std::nullopt, {}},
        PressCase{"release_does_nothing", {kA}, as_is, "other_x", {"release:ctrl+alt+a"}, {}, {}, "other_x", {}},
        PressCase{"unbound_shortcut_does_nothing", {kA}, as_is, std::nullopt, {"ctrl+alt+z"}, {}, {}, std::nullopt, {}},
        PressCase{"empty_list_does_nothing", {}, as_is, std::nullopt, {"ctrl+alt+a"}, {}, {}, std::nullopt, {}},
        PressCase{"unknown_kind_logs_and_is_remembered", {kUnknown}, as_is, std::nullopt, {"ctrl+alt+u", "ctrl+alt+b"},
                  {}, {}, "Default_Page_ctrl+alt+u", {"Unknown hotkey type: Default_Page"}},
        PressCase{"equal_bindings_go_to_the_first", {kA, {"current_path", "Alt+Ctrl+KeyA", "http://localhost/x"}},
                  as_is, std::nullopt, {"ctrl+alt+a"}, kFront, kToSearch, kIdA, {}},
        PressCase{"without_a_window_only_remembers", {kA}, [](FakeShell& s) { s.main.reset(); }, std::nullopt,
                  {"ctrl+alt+a", "ctrl+alt+a"}, {}, {}, kIdA, {}},
        PressCase{"folder_is_sent_with_the_route", {kFolder},
                  [](FakeShell& s) { s.folder = "/home/u/a b/\"q\""; }, std::nullopt, {"ctrl+alt+c"}, kFront,
                  {"navigate-with-params "
                   "{\"params\":\"eyJwYXRoIjoiXFxob21lXFx1XFxhIGJcXFwicVwiIn0=\",\"route\":\"/content-search\"}",
                   "trigger-text-select \"\""},
                  "current_path_ctrl+alt+c", {}},
        PressCase{"no_folder_navigates_without_a_line", {kFolder}, as_is, std::nullopt, {"ctrl+alt+c"}, kFront,
                  {"navigate \"/content-search\"", "trigger-text-select \"\""}, "current_path_ctrl+alt+c", {}},
        PressCase{"empty_folder_navigates", {kFolder}, [](FakeShell& s) { s.folder = ""; }, std::nullopt,
                  {"ctrl+alt+c"}, kFront, {"navigate \"/content-search\"", "trigger-text-select \"\""},
                  "current_path_ctrl+alt+c", {}},
        PressCase{"folder_without_a_window_sends_nothing", {kFolder},
                  [](FakeShell& s) {
                    // Even with a folder, no window means no operations and no events, though the
                    // id is still remembered.
                    s.folder = "/srv";
                    s.main.reset();
                  },
                  std::nullopt, {"ctrl+alt+c"}, {}, {}, "current_path_ctrl+alt+c", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// The output operator gives failing parameterised cases a readable parameter name.
struct RouteCase {
  const char* param;
  const char* route;
  friend std::ostream& operator<<(std::ostream& out, const RouteCase& c) { return out << c.param; }
};

class RouteFromParam : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteFromParam, TakesThePathAfterTheLoopbackHost) {
  EXPECT_EQ(route_from_param(GetParam().param), GetParam().route) << GetParam().param;
}

INSTANTIATE_TEST_SUITE_P(HotKeys, RouteFromParam,
                         ::testing::Values(RouteCase{"http://localhost:1420/quick-launcher", "/quick-launcher"},
                                           RouteCase{"http://localhost/search?q=a%20b#top", "/search?q=a%20b#top"},
                                           RouteCase{"app://localhost/", "/"},
                                           RouteCase{"http://localhost:1420", "/"},
                                           RouteCase{"localhost", "/"},
                                           RouteCase{"/search", "/"},
                                           RouteCase{"", "/"},
                                           RouteCase{"http://127.0.0.1:1420/search", "/"},
                                           RouteCase{"http://LOCALHOST/search", "/"},
                                           RouteCase{"a/b/localhost:1/c/d", "/c/d"},
                                           RouteCase{"localhostlocalhost/x", "/x"}));

struct PayloadCase {
  const char* folder;
  const char* route;
  const char* payload;
  friend std::ostream& operator<<(std::ostream& out, const PayloadCase& c) { return out << c.folder; }
};

class NavigateWithParams : public ::testing::TestWithParam<PayloadCase> {};

// Expected texts were produced independently with Python's json and base64 modules.
TEST_P(NavigateWithParams, PayloadIsExact) {
  // The payload is compact JSON with "params" before "route" and the route as given, query
  // included; params is base64 text compared byte for byte.
  EXPECT_EQ(navigate_with_params_payload(GetParam().route, GetParam().folder), GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(
    HotKeys, NavigateWithParams,
    ::testing::Values(
        PayloadCase{"/home/u/a b/\"q\"", "/search?x=1",
                    R"({"params":"eyJwYXRoIjoiXFxob21lXFx1XFxhIGJcXFwicVwiIn0=","route":"/search?x=1"})"},
        PayloadCase{"/srv/tab\there\x01/\xC3\xA9", "/content-search",
                    R"({"params":"eyJwYXRoIjoiXFxzcnZcXHRhYlx0aGVyZVx1MDAwMVxcw6kifQ==","route":"/content-search"})"},
        // A folder name that is not UTF-8 still gives valid JSON: the stray byte becomes U+FFFD.
        PayloadCase{"/tmp/\xFF", "/", R"({"params":"eyJwYXRoIjoiXFx0bXBcXO+/vSJ9","route":"/"})"}));

// bring_to_front unminimises first, then runs the kFront steps, leaving the fake visible and not
// minimised.
TEST(HotKeyWindow, BringToFrontRaisesWithoutStayingOnTop) {
  testing::FakeWindow window;
  window.minimized = true;
  bring_to_front(window);
  EXPECT_EQ(window.ops, join({{"unminimize"}, kFront}));
  EXPECT_TRUE(window.visible);
  EXPECT_FALSE(window.minimized);
}

// Both helpers must cope with a missing main window and emit no events.
TEST(HotKeyWindow, ShowRouteWithoutWindowSendsNothing) {
  FakeShell shell;
  shell.main.reset();
  show_route(shell, "/search");
  hide_main_window(shell);
  EXPECT_TRUE(shell.events.empty());
}

}  // namespace
}  // namespace quillmere
