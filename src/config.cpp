// The Config record: its defaults and how its text is read.
#include <array>
#include <functional>
#include <limits>

#include "config.h"
#include "json_reader.h"

namespace quillmere {

Config default_config() {
  Config config;
  config.server_name = "server";
  config.username = "root";
  config.password = "";
  config.last_password_change = 0;
  config.port_https = 443;
  config.port_http = 80;
  // A present list, unlike a parsed file that omits drive_list, which leaves it nullopt.
  config.drive_list = std::vector<std::string>{"C:", "D:"};
  config.hot_keys = std::nullopt;
  config.open_link_after_boot = true;
  config.max_batch = 10;
  return config;
}

namespace {

using Kind = JsonReader::Kind;

// fail ends the read and does not return, hence noreturn, so each reader below can consume the
// value as soon as its kind check passes.
[[noreturn]] void wrong_type(JsonReader& reader, std::string_view member, const char* expected) {
  const Kind found = reader.peek_kind();
  if (found == Kind::kInvalid || found == Kind::kEnd) reader.skip_value();  // reports the syntax
  reader.fail("invalid type for `" + std::string(member) + "`: expected " + expected + ", found " +
              JsonReader::describe(found));
}

std::string read_text(JsonReader& reader, std::string_view member) {
  if (reader.peek_kind() != Kind::kString) wrong_type(reader, member, "a string");
  return reader.read_string();
}

bool read_boolean(JsonReader& reader, std::string_view member) {
  if (reader.peek_kind() != Kind::kBool) wrong_type(reader, member, "a boolean");
  return reader.read_bool();
}

// Reads an integer that must lie in [min, max].
template <typename T>
T read_integer(JsonReader& reader, std::string_view member) {
  if (reader.peek_kind() != Kind::kNumber) wrong_type(reader, member, "an integer");
  // Taken before the number is consumed, so range and fraction errors point at the number's first
  // character.
  const std::size_t at = reader.offset();
  const JsonNumber number = reader.read_number();
  if (!number.integer) {
    reader.fail("invalid type for `" + std::string(member) + "`: expected an integer, found " +
                    std::string(number.text),
                at);
  }
  // For uint16 kMax is 65535 and kMinMagnitude is 0, so "-0" fits and yields 0 while "-1" is out
  // of range; for int64 kMax is 2^63-1 and kMinMagnitude 2^63.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  // The most negative value's magnitude: 2^63 for int64, 0 for unsigned types.
  constexpr std::uint64_t kMinMagnitude =
      std::numeric_limits<T>::is_signed ? kMax + 1 : 0;
  // overflow means the magnitude did not fit in 64 bits at all, so no comparison could be trusted.
  const bool fits = !number.overflow &&
                    (number.negative ? number.magnitude <= kMinMagnitude : number.magnitude <= kMax);
  if (!fits) {
    reader.fail("invalid value for `" + std::string(member) + "`: " + std::string(number.text) +
                    " is out of range " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                    std::to_string(std::numeric_limits<T>::max()),
                at);
  }
  if (number.negative && number.magnitude != 0) {
    // Only int64 gets here with a non-zero magnitude; -(2^63) is built without overflow.
    return static_cast<T>(-static_cast<std::int64_t>(number.magnitude - 1) - 1);
  }
  // Non-negative values and "-0" end here; the cast cannot truncate because fits has bounded the
  // magnitude by kMax.
  return static_cast<T>(number.magnitude);
}

// One member of a record: its JSON name, whether it may be absent, and how it is read.
template <typename Record>
struct Member {
  const char* name;
  // Honoured only by the object form; the array form demands every member regardless.
  bool required;
  // Stores straight into the record passed by reference, so members are set in whatever order they
  // appear in the text.
  std::function<void(JsonReader&, Record&)> read;
};

// Reads a record given as an object (members by name, unknown ones skipped, none twice, every
// required one present) or as an array of all its members in declared order.
template <typename Record, std::size_t N>
Record read_record(JsonReader& reader, const std::array<Member<Record>, N>& members, Record record,
                   const char* what) {
  const Kind kind = reader.peek_kind();
  if (kind == Kind::kArray) {
    auto array = reader.begin_array();
    for (std::size_t i = 0; i < N; ++i) {
      // Taken before next_element so that a short array is reported where the missing value was
      // expected; a config array of nine values, for example, reports "invalid length 9 ...
      // expected 10 values".
      const std::size_t at = reader.offset();
      if (!reader.next_element(array)) {
        reader.fail("invalid length " + std::to_string(i) + " for " + what + ", expected " +
                        std::to_string(N) + " values",
                    at);
      }
      members[i].read(reader, record);
    }
    const std::size_t at = reader.offset();
    // Any further element after the N-th means the array is too long.
    if (reader.next_element(array)) {
      reader.fail(std::string("invalid length for ") + what + ", expected " + std::to_string(N) +
                      " values",
                  at);
    }
    return record;
  }
  if (kind != Kind::kObject) {
    if (kind == Kind::kInvalid || kind == Kind::kEnd) reader.skip_value();
    reader.fail(std::string("invalid type: expected ") + what + ", found " + JsonReader::describe(kind));
  }
  // Indexed like members; a name met a second time fails at the name's offset, before its value is
  // read.
  std::array<bool, N> seen{};
  auto object = reader.begin_object();
  std::string name;
  std::size_t name_offset = 0;
  while (reader.next_member(object, &name, &name_offset)) {
    std::size_t index = 0;
    while (index < N && name != members[index].name) ++index;
    if (index == N) {
      // Unknown names skip their whole value, nested objects and arrays included.
      reader.skip_value();
      continue;
    }
    if (seen[index]) reader.fail("duplicate member `" + name + "`", name_offset);
    seen[index] = true;
    members[index].read(reader, record);
  }
  // A missing member is reported at the closing brace, which has just been consumed.
  for (std::size_t i = 0; i < N; ++i) {
    if (members[i].required && !seen[i]) {
      reader.fail("missing member `" + std::string(members[i].name) + "`", reader.offset() - 1);
    }
  }
  return record;
}

const std::array<Member<HotKeyItem>, 3>& hot_key_members() {
  // Built once on the first call; the language makes initialisation of a function-local static
  // safe across threads.
  static const std::array<Member<HotKeyItem>, 3> members = {{
      {"name", true, [](JsonReader& r, HotKeyItem& h) { h.name = read_text(r, "name"); }},
      {"hot_key", true, [](JsonReader& r, HotKeyItem& h) { h.hot_key = read_text(r, "hot_key"); }},
      {"param", true, [](JsonReader& r, HotKeyItem& h) { h.param = read_text(r, "param"); }},
  }};
  return members;
}

// A list member that may be null: nullopt for null, otherwise each element read by `element`.
template <typename T>
std::optional<std::vector<T>> read_optional_list(JsonReader& reader, std::string_view member,
                                                 const std::function<T(JsonReader&)>& element) {
  const Kind kind = reader.peek_kind();
  // Null is accepted only for the list as a whole; a null element is handed to the element reader
  // and fails there as a wrong type.
  if (kind == Kind::kNull) {
    reader.read_null();
    return std::nullopt;
  }
  if (kind != Kind::kArray) wrong_type(reader, member, "an array or null");
  std::vector<T> values;
  auto array = reader.begin_array();
  while (reader.next_element(array)) values.push_back(element(reader));
  return values;
}

const std::array<Member<Config>, 10>& config_members() {
  // The order here must match Config's declared order, because the array form reads position i
  // with members[i].
  static const std::array<Member<Config>, 10> members = {{
      {"server_name", true,
       [](JsonReader& r, Config& c) { c.server_name = read_text(r, "server_name"); }},
      {"username", true, [](JsonReader& r, Config& c) { c.username = read_text(r, "username"); }},
      {"password", true, [](JsonReader& r, Config& c) { c.password = read_text(r, "password"); }},
      {"last_password_change", true,
       [](JsonReader& r, Config& c) {
         c.last_password_change = read_integer<std::int64_t>(r, "last_password_change");
       }},
      {"port_https", true,
       [](JsonReader& r, Config& c) { c.port_https = read_integer<std::uint16_t>(r, "port_https"); }},
      {"port_http", true,
       [](JsonReader& r, Config& c) { c.port_http = read_integer<std::uint16_t>(r, "port_http"); }},
      {"drive_list", false,
       [](JsonReader& r, Config& c) {
         // Elements are reported under the list's name, so a number inside drive_list fails as
         // "invalid type for `drive_list`: expected a string, found ...".
         c.drive_list = read_optional_list<std::string>(
             r, "drive_list", [](JsonReader& e) { return read_text(e, "drive_list"); });
       }},
      {"hot_keys", false,
       [](JsonReader& r, Config& c) {
         c.hot_keys = read_optional_list<HotKeyItem>(r, "hot_keys", [](JsonReader& e) {
           // Each entry may itself be an object or an array of its three texts.
           return read_record(e, hot_key_members(), HotKeyItem{}, "a hot key entry");
         });
       }},
      {"open_link_after_boot", true,
       [](JsonReader& r, Config& c) {
         c.open_link_after_boot = read_boolean(r, "open_link_after_boot");
       }},
      {"max_batch", true,
       [](JsonReader& r, Config& c) { c.max_batch = read_integer<std::uint64_t>(r, "max_batch"); }},
  }};
  return members;
}

}  // namespace

std::optional<Config> parse_config(std::string_view text, std::string* error) {
  JsonReader reader(text);
  try {
    // The whole text is checked before any parsing, so a bad byte is reported at its own offset
    // even inside a string.
    if (const std::size_t bad = first_invalid_utf8(text); bad != std::string_view::npos) {
      reader.fail("invalid UTF-8", bad);
    }
    // Members absent from the file are "none"; every other member is set by the reading.
    Config blank;
    // blank takes Config's member initialisers rather than default_config(), so lists the file
    // leaves out stay nullopt instead of picking up the built-in drive list.
    Config config = read_record(reader, config_members(), blank, "the config record");
    // Anything after the record, such as a second value, rejects the whole file.
    if (!reader.at_end()) reader.fail("trailing characters");
    return config;
  } catch (const JsonError& e) {
    // error may be null; then the nullopt alone tells the caller that parsing failed.
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace quillmere
