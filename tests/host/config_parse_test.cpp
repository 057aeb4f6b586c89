/*
 * Checks parse_config and default_config against the Config each should produce. Accepted texts
 * are built by object_text from kBase, a member list whose every value differs from the defaults,
 * and compared with base_config(), the same record set field by field, after each case's expect
 * edits it. Rejected texts must yield no Config and set the error text exactly, both the message
 * and its line and column. A last test passes 200000 nested brackets through an unknown member.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "config.h"

namespace quillmere {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// A valid file with a value other than the default in every member.
const Members kBase = {
    {"server_name", R"("box")"},
    {"username", R"("ann")"},
    {"password", R"("pw")"},
    {"last_password_change", "-5"},
    {"port_https", "8443"},
    {"port_http", "8080"},
    {"drive_list", R"(["/", "/data"])"},
    {"hot_keys", R"([{"name":"default_page","hot_key":"ctrl+alt+space","param":"http://localhost:1420/search"}])"},
    {"open_link_after_boot", "false"},
    {"max_batch", "99"},
};

// Must stay equal, field for field, to what kBase parses to, since every accepted case starts from
// this record; changing one of the two without the other fails them all.
Config base_config() {
  Config c;
  c.server_name = "box";
  c.username = "ann";
  c.password = "pw";
  c.last_password_change = -5;
  c.port_https = 8443;
  c.port_http = 8080;
  c.drive_list = std::vector<std::string>{"/", "/data"};
  c.hot_keys = std::vector<HotKeyItem>{{"default_page", "ctrl+alt+space", "http://localhost:1420/search"}};
  c.open_link_after_boot = false;
  c.max_batch = 99;
  return c;
}

// kBase with members replaced (an empty value removes the member) or added at the end.
std::string object_text(const Members& changes) {
  // Works on a copy so kBase stays the same for every case.
  Members members = kBase;
  for (const auto& [name, value] : changes) {
    // Replacing a member in place keeps kBase's order, so only names absent from kBase go to the
    // end; e.g. {{"hide_console_on_startup","true"}} appends an eleventh member after max_batch.
    auto it = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
    if (it == members.end()) members.emplace_back(name, value);
    else it->second = value;
  }
  std::string text = "{";
  for (const auto& [name, value] : members) {
    // An empty value drops the member, which is how missing_password and lists_absent remove one;
    // a JSON null must be passed as the text "null".
    if (value.empty()) continue;
    // A comma goes before every written member but the first, judged by text holding more than the
    // opening brace, so a dropped first member leaves no leading comma.
    if (text.size() > 1) text += ",";
    text += "\"" + name + "\":" + value;
  }
  return text + "}";
}

// Pins every default, so a change to default_config shows up here member by member.
TEST(DefaultConfig, ListsEveryMemberWithItsDefault) {
  const Config c = default_config();
  EXPECT_EQ(c.server_name, "server");
  EXPECT_EQ(c.username, "root");
  EXPECT_EQ(c.password, "");
  EXPECT_EQ(c.last_password_change, 0);
  EXPECT_EQ(c.port_https, 443);
  EXPECT_EQ(c.port_http, 80);
  EXPECT_EQ(c.drive_list, (std::vector<std::string>{"C:", "D:"}));
  // hot_keys defaults to absent rather than an empty list; register_hot_keys logs a line for
  // absent but nothing for empty.
  EXPECT_EQ(c.hot_keys, std::nullopt);
  EXPECT_TRUE(c.open_link_after_boot);
  // max_batch is unsigned, as UINT64_MAX in integer_limits shows, so the expected value is written
  // as 10u.
  EXPECT_EQ(c.max_batch, 10u);
}

// One accepted text plus the edit that turns base_config() into its expected Config; cases that
// should parse to the base itself pass a lambda that does nothing.
struct AcceptedCase {
  const char* label;
  std::string text;
  std::function<void(Config&)> expect;  // applied to base_config()
};

class AcceptedConfig : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedConfig, ReadsEveryMember) {
  std::string error;
  const std::optional<Config> parsed = parse_config(GetParam().text, &error);
  // ASSERT rather than EXPECT stops the test before *parsed is read from an empty optional, and
  // streams the parser's error text into the failure message.
  ASSERT_TRUE(parsed.has_value()) << error;
  Config expected = base_config();
  GetParam().expect(expected);
  EXPECT_EQ(*parsed, expected);
}

// Each case's label becomes its test name. Together the cases show that member order is free, that
// members unknown to Config are skipped whatever they hold, even a repeated name inside them, and
// that the whole record may instead be a 10-value array in kBase's member order.
INSTANTIATE_TEST_SUITE_P(
    Reading, AcceptedConfig,
    ::testing::Values(
        AcceptedCase{"every_member", object_text({}), [](Config&) {}},
        AcceptedCase{"surrounding_white_space", " \r\n\t" + object_text({}) + "\n\t \r\n", [](Config&) {}},
        AcceptedCase{"members_in_any_order",
                     R"({"max_batch":99,"open_link_after_boot":false,"port_http":8080,"port_https":8443,)"
                     R"("last_password_change":-5,"password":"pw","username":"ann","server_name":"box",)"
                     R"("drive_list":["/","/data"],"hot_keys":[{"param":"http://localhost:1420/search",)"
                     R"("hot_key":"ctrl+alt+space","name":"default_page"}]})",
                     [](Config&) {}},
        AcceptedCase{"unknown_members_ignored",
                     object_text({{"hide_console_on_startup", "true"},
                                  {"extra", R"({"a":[1,{"b":null}],"a":2})"}}),
                     [](Config&) {}},
        AcceptedCase{"lists_absent", object_text({{"drive_list", ""}, {"hot_keys", ""}}),
                     [](Config& c) { c.drive_list.reset(), c.hot_keys.reset(); }},
        AcceptedCase{"lists_null", object_text({{"drive_list", "null"}, {"hot_keys", "null"}}),
                     [](Config& c) { c.drive_list.reset(), c.hot_keys.reset(); }},
        AcceptedCase{"lists_empty", object_text({{"drive_list", "[]"}, {"hot_keys", " [ ] "}}),
                     [](Config& c) {
                       // An empty list stays a present, empty vector, unlike an absent or null
                       // one, which becomes nullopt; " [ ] " shows white space inside the brackets
                       // is allowed.
                       c.drive_list = std::vector<std::string>{};
                       c.hot_keys = std::vector<HotKeyItem>{};
                     }},
        AcceptedCase{"hot_key_entry_as_array_with_extra_member",
                     object_text({{"hot_keys", R"([["current_path","alt+q","p"],{"param":"x","note":1,"name":"n","hot_key":"k"}])"}}),
                     [](Config& c) {
                       // A hot key entry may be a three-value array in name, hot_key, param order,
                       // or an object whose members come in any order and may include unknown ones
                       // such as "note".
                       c.hot_keys = std::vector<HotKeyItem>{{"current_path", "alt+q", "p"}, {"n", "k", "x"}};
                     }},
        AcceptedCase{"whole_record_as_array",
                     R"(["box","ann","pw",-5,8443,8080,["/","/data"],)"
                     R"([{"name":"default_page","hot_key":"ctrl+alt+space","param":"http://localhost:1420/search"}],false,99])",
                     [](Config&) {}},
        AcceptedCase{"array_with_null_lists", R"(["box","ann","pw",-5,8443,8080,null,null,false,99])",
                     [](Config& c) { c.drive_list.reset(), c.hot_keys.reset(); }},
        AcceptedCase{"integer_limits",
                     object_text({{"last_password_change", "-9223372036854775808"},
                                  {"port_https", "65535"},
                                  {"port_http", "-0"},
                                  {"max_batch", "18446744073709551615"}}),
                     [](Config& c) {
                       // Each integer member is read up to its type's bounds: INT64_MIN exactly, a
                       // port at 65535, "-0" as 0 for a port, and max_batch at UINT64_MAX; one
                       // step past a bound is among the rejected cases.
                       c.last_password_change = INT64_MIN;
                       c.port_https = 65535;
                       c.port_http = 0;
                       c.max_batch = UINT64_MAX;
                     }},
        AcceptedCase{"int64_max", object_text({{"last_password_change", "9223372036854775807"}}),
                     [](Config& c) { c.last_password_change = INT64_MAX; }},
        AcceptedCase{"string_escapes",
                     object_text({{"server_name", R"("a\"b\\c\/d\n\t\u00e9\ud83d\ude00")"},
                                  {"username", "\"\xE4\xB8\xAD\""}}),
                     [](Config& c) {
                       c.server_name = "a\"b\\c/d\n\t\xC3\xA9\xF0\x9F\x98\x80";
                       // Raw multi-byte UTF-8 in the text is copied through unchanged.
                       c.username = "\xE4\xB8\xAD";
                     }}),
    [](const auto& info) { return std::string(info.param.label); });

// One rejected text and its whole expected error, a message followed by "at line L column C";
// lines and columns start at 1 and a column counts characters, not bytes.
struct RejectedCase {
  const char* label;
  std::string text;
  std::string error;  // the whole error text
};

// Unknown members are skipped but still checked for syntax: tru inside "other" fails at column 13.
// A too-short record array is reported at its closing bracket (column 47) with its length 9, a
// too-long one at the comma after the tenth value (column 49) with no length.
class RejectedConfig : public ::testing::TestWithParam<RejectedCase> {};

// Worked positions: in {"server_name":"b\xC3\xA9\xFF"} the two-byte é fills column 18, so the bad
// byte is column 19; in multibyte_column each three-byte character is one column, putting true at
// 33. Missing members are reported at the closing brace (39 in hot_key_entry_missing_param), range
// and type errors at the value's first character (16 in {"port_https": 70000}, after the space),
// and a duplicate at the repeated name's opening quote (31).
TEST_P(RejectedConfig, NamesTheProblemAndItsPosition) {
  std::string error;
  // A failure returns nullopt, never a partly filled Config.
  EXPECT_EQ(parse_config(GetParam().text, &error), std::nullopt);
  EXPECT_EQ(error, GetParam().error);
}

// Single-line texts: the column is the 1-based character position.
INSTANTIATE_TEST_SUITE_P(
    Reading, RejectedConfig,
    ::testing::Values(
        RejectedCase{"empty", "", "unexpected end of input, expected a JSON value at line 1 column 1"},
        RejectedCase{"only_white_space", " \n ", "unexpected end of input, expected a JSON value at line 2 column 2"},
        RejectedCase{"byte_order_mark", "\xEF\xBB\xBF" + object_text({}), "expected a JSON value at line 1 column 1"},
        RejectedCase{"text_before_value", "x" + object_text({}), "expected a JSON value at line 1 column 1"},
        RejectedCase{"not_an_object", "42", "invalid type: expected the config record, found a number at line 1 column 1"},
        RejectedCase{"trailing_text", object_text({}) + " \n x", "trailing characters at line 2 column 2"},
        RejectedCase{"second_value", object_text({}) + "{}", "trailing characters at line 1 column 291"},
        RejectedCase{"invalid_utf8", "{\"server_name\":\"b\xC3\xA9\xFF\"}", "invalid UTF-8 at line 1 column 19"},
        RejectedCase{"overlong_utf8", "{\"a\":\"\xC0\xAF\"}", "invalid UTF-8 at line 1 column 7"},
        RejectedCase{"encoded_surrogate", "\n\n  \"\xED\xA0\x80\"", "invalid UTF-8 at line 3 column 4"},
        RejectedCase{"duplicate_member", R"({"port_http":1,"username":"a","port_http":2})",
                     "duplicate member `port_http` at line 1 column 31"},
        RejectedCase{"missing_password", object_text({{"password", ""}}),
                     "missing member `password` at line 1 column 274"},
        RejectedCase{"missing_member_multiline", "{\n\"server_name\": \"a\"\n}",
                     "missing member `username` at line 3 column 1"},
        RejectedCase{"port_out_of_range", R"({"port_https": 70000})",
                     "invalid value for `port_https`: 70000 is out of range 0 to 65535 at line 1 column 16"},
        RejectedCase{"port_negative", R"({"port_http":-1})",
                     "invalid value for `port_http`: -1 is out of range 0 to 65535 at line 1 column 14"},
        RejectedCase{"max_batch_negative", R"({"max_batch":-1})",
                     "invalid value for `max_batch`: -1 is out of range 0 to 18446744073709551615 at line 1 column 14"},
        RejectedCase{"max_batch_2_to_64", R"({"max_batch":18446744073709551616})",
                     "invalid value for `max_batch`: 18446744073709551616 is out of range 0 to 18446744073709551615 at line 1 column 14"},
        RejectedCase{"last_password_change_2_to_63", R"({"last_password_change":9223372036854775808})",
                     "invalid value for `last_password_change`: 9223372036854775808 is out of range "
                     "-9223372036854775808 to 9223372036854775807 at line 1 column 25"},
        RejectedCase{"fraction_for_integer", R"({"port_http":80.0})",
                     "invalid type for `port_http`: expected an integer, found 80.0 at line 1 column 14"},
        RejectedCase{"exponent_for_integer", R"({"max_batch":1e2})",
                     "invalid type for `max_batch`: expected an integer, found 1e2 at line 1 column 14"},
        RejectedCase{"text_for_boolean", R"({"open_link_after_boot":"yes"})",
                     "invalid type for `open_link_after_boot`: expected a boolean, found a string at line 1 column 25"},
        RejectedCase{"null_for_required_text", R"({"password":null})",
                     "invalid type for `password`: expected a string, found null at line 1 column 13"},
        RejectedCase{"number_for_text", R"({"username":1})",
                     "invalid type for `username`: expected a string, found a number at line 1 column 13"},
        RejectedCase{"text_for_list", R"({"drive_list":"C:"})",
                     "invalid type for `drive_list`: expected an array or null, found a string at line 1 column 15"},
        RejectedCase{"null_in_list", R"({"drive_list":["C:",null]})",
                     "invalid type for `drive_list`: expected a string, found null at line 1 column 21"},
        RejectedCase{"hot_key_entry_missing_param", R"({"hot_keys":[{"name":"a","hot_key":"b"}]})",
                     "missing member `param` at line 1 column 39"},
        RejectedCase{"hot_key_entry_not_object", R"({"hot_keys":[true]})",
                     "invalid type: expected a hot key entry, found a boolean at line 1 column 14"},
        RejectedCase{"array_too_short", R"(["box","ann","pw",-5,8443,8080,null,null,false])",
                     "invalid length 9 for the config record, expected 10 values at line 1 column 47"},
        RejectedCase{"array_too_long", R"(["box","ann","pw",-5,8443,8080,null,null,false,1,2])",
                     "invalid length for the config record, expected 10 values at line 1 column 49"},
        RejectedCase{"leading_zero", R"({"max_batch":01})", "invalid number: leading zero at line 1 column 14"},
        RejectedCase{"trailing_comma", R"({"username":"a",})", "expected a member name at line 1 column 17"},
        RejectedCase{"missing_colon", R"({"username" "a"})", "expected `:` at line 1 column 13"},
        RejectedCase{"missing_comma", R"({"username":"a" "b":1})", "expected `,` or `}` at line 1 column 17"},
        RejectedCase{"unterminated", R"({"username":"a)", "unexpected end of input in a string at line 1 column 15"},
        RejectedCase{"raw_control_character", "{\"username\":\"a\tb\"}", "control character in a string at line 1 column 15"},
        RejectedCase{"bad_escape", R"({"username":"a\x"})", "invalid escape at line 1 column 15"},
        RejectedCase{"lone_surrogate", R"({"username":"\udc00"})", "lone surrogate in a \\u escape at line 1 column 14"},
        RejectedCase{"bad_literal_in_unknown_member", R"({"other":[1,tru]})", "expected a JSON value at line 1 column 13"},
        RejectedCase{"multibyte_column", "{\"server_name\":\"\xE4\xB8\xAD\xE6\x96\x87\",\"port_http\":true}",
                     "invalid type for `port_http`: expected an integer, found a boolean at line 1 column 33"}),
    [](const auto& info) { return std::string(info.param.label); });

// An unknown member "deep" holds 200000 opening then 200000 closing brackets; the parse must still
// succeed and leave every known member as in kBase.
TEST(ConfigReading, DeeplyNestedUnknownMemberIsSkippedWithoutRecursion) {
  const std::string nested = std::string(200000, '[') + std::string(200000, ']');
  std::string error;
  const std::optional<Config> parsed = parse_config(object_text({{"deep", nested}}), &error);
  ASSERT_TRUE(parsed.has_value()) << error;
  EXPECT_EQ(*parsed, base_config());
}

}  // namespace
}  // namespace quillmere
