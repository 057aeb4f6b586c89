// Fixture for the per-file endpoint tests: a signed-in client, URL encoding as the web
// client does it, and a recorder script standing in for the desktop commands.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "files/command.h"
#include "service_fixture.h"

namespace quillmere::testing {

using nlohmann::json;

// encodeURIComponent: every byte but A-Z a-z 0-9 - _ . ! ~ * ' ( ) percent-encoded.
inline std::string encode_component(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // std::isalnum in the default "C" locale passes only ASCII letters and digits. Every other
    // byte is percent-encoded, including each byte of a UTF-8 sequence, so 'é' becomes "%C3%A9"
    // and '/' becomes "%2F".
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble is written first, then the low nibble, as uppercase hex digits.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Splits text at each NUL and drops whatever follows the last one. The recorder ends every
// argument with a NUL, so "a\0b\0" gives {"a", "b"}, and empty text gives no parts.
inline std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  return parts;
}

class FilesTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // Any change to config() takes effect only after restart() rebuilds the service.
    config().action_wait_ms = 60000;  // the recorder always ends; wait for it
    restart();
    // The service was just restarted, so a new session token is fetched after the restart.
    token_ = login();
    // Targets are sent exactly as encode_component built them, so httplib does not encode them a
    // second time.
    client().set_url_encode(false);
  }

  // The token and the proxy name travel as query parameters rather than headers.
  httplib::Result download(const fs::path& path, const httplib::Headers& extra = {}) {
    return client().Get("/api/download/" + encode_component(path.string()) +
                            "?Authorization=" + token_ + "&x-proxy=local",
                        extra);
  }
  httplib::Result post(const std::string& path, const json& body, httplib::Headers headers = {}) {
    // emplace adds a header, so an Authorization header already in the list stays as well.
    headers.emplace("Authorization", token_);
    return client().Post(path, headers, body.dump(), "application/json");
  }
  httplib::Result locate(const std::string& path) {
    return client().Get("/api/locate/?path=" + encode_component(path), auth(token_));
  }

  // A script that records its arguments (NUL-separated), working folder and standard input.
  fs::path recorder(const std::string& name) {
    // Output files are named record-<name>.args, .cwd and .stdin in the sandbox root. The script
    // itself goes under bin/.
    fs::path out = sandbox_.root() / ("record-" + name);
    // printf '%s\0' ends each argument with a NUL, so arguments containing spaces or newlines
    // survive. pwd -P records the physical folder, and cat saves whatever was written to standard
    // input.
    fs::path script = sandbox_.write("bin/" + name,
                                     "#!/bin/sh\n"
                                     "printf '%s\\0' \"$@\" > '" + out.string() + ".args'\n"
                                     "pwd -P > '" + out.string() + ".cwd'\n"
                                     "cat > '" + out.string() + ".stdin'\n");
    // owner_all includes the execute bit, so the script can be run directly.
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  std::vector<std::string> recorded_args(const std::string& name) {
    return split_nul(read_file(sandbox_.root() / ("record-" + name + ".args")));
  }
  std::string recorded(const std::string& name, const std::string& what) {
    return read_file(sandbox_.root() / ("record-" + name + "." + what));
  }
  // The arguments file is the script's first write, so its presence shows the recorder was run.
  bool ran(const std::string& name) {
    return fs::exists(sandbox_.root() / ("record-" + name + ".args"));
  }

  // The value of `name` in the answer to a plain GET, exactly as sent.
  std::string raw_header(const std::string& target, const std::string& name) {
    // Uses a raw socket so the header value comes back byte for byte, bypassing httplib's parsing.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(service_->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return "<no connection>";
    }
    // Connection: close makes the server end the stream, which is what ends the recv loop below.
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    (void)::send(fd, request.data(), request.size(), 0);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // The "\r\n" prefix keeps the search from matching the status line. The header name is matched
    // case-sensitively.
    std::string key = "\r\n" + name + ": ";
    auto start = answer.find(key);
    // The two bracketed sentinels let a test tell a refused connection from an absent header.
    if (start == std::string::npos) return "<missing>";
    start += key.size();
    return answer.substr(start, answer.find("\r\n", start) - start);
  }

  std::string token_;
};

}  // namespace quillmere::testing
