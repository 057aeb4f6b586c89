// Test support for quillmere-service: a temporary folder tree, a hand-moved clock, and the
// real Service running in-process on a free loopback port, driven through a real
// httplib::Client. Header-only so every tests/service/*_test.cpp can include it; the index
// and search tests may reuse it too (RunningService takes a SearchFn).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "auth/password.h"
#include "config/service_config.h"
#include "http/server.h"

namespace quillmere::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "quillmere-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = fs::canonical(pattern);
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const fs::path& root() const { return root_; }

  fs::path write(const fs::path& relative, const std::string& contents) const {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  fs::path mkdir(const fs::path& relative) const {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }

 private:
  fs::path root_;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A clock that only moves when a test moves it.
class FakeClock {
 public:
  Clock clock() {
    return [this] { return std::chrono::steady_clock::time_point(offset_.load()); };
  }
  void advance(std::chrono::seconds by) { offset_ = offset_.load() + by; }

 private:
  std::atomic<std::chrono::steady_clock::duration> offset_{std::chrono::hours(1000)};
};

// The Service on 127.0.0.1 and a port the system picked, serving on a thread of its own.
class RunningService {
 public:
  explicit RunningService(ServiceConfig config, SearchFn search = {},
                          Clock clock = steady_clock_now()) {
    config.listen_address = "127.0.0.1";
    config.port_http = 0;
    service_ = std::make_unique<Service>(
        std::move(config),
        [this](std::string_view line) {
          std::lock_guard lock(mutex_);
          log_.emplace_back(line);
        },
        std::move(clock));
    if (search) service_->set_search(std::move(search));
    port_ = service_->bind();
    thread_ = std::thread([this] { service_->run(); });
  }
  ~RunningService() {
    service_->stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::unique_ptr<httplib::Client> client() const {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client->set_read_timeout(30, 0);
    return client;
  }
  std::vector<std::string> log_lines() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  std::unique_ptr<Service> service_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

inline constexpr const char* kTestUser = "tester";
inline constexpr const char* kTestPassword = "correct horse";

// One argon2id hash per test process: hashing is deliberately slow.
inline const std::string& test_password_hash() {
  static const std::string hash = hash_password(kTestPassword);
  return hash;
}

// Fixture: a sandbox with the folder "root" as the only indexed root, a signed-in-able
// user (kTestUser / kTestPassword), a fake clock, and a client for the running service.
// Tests that need other settings change config() and call restart().
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sandbox_.mkdir("root");
    config_ = default_config();
    config_.username = kTestUser;
    config_.password = test_password_hash();
    config_.drive_list = std::vector<std::string>{root_.string()};
    config_.icon_theme_dir = "/usr/share/icons/Adwaita";
    restart();
  }
  void TearDown() override {
    client_.reset();
    service_.reset();
  }

  ServiceConfig& config() { return config_; }
  void restart(SearchFn search = {}) {
    client_.reset();
    service_.reset();
    service_ = std::make_unique<RunningService>(config_, std::move(search), clock_.clock());
    client_ = service_->client();
  }

  httplib::Client& client() { return *client_; }

  // Signs in and returns the session token; fails the test when sign-in fails.
  std::string login() {
    nlohmann::json body{{"username", kTestUser}, {"password", kTestPassword}};
    auto res = client_->Post("/api/login", body.dump(), "application/json");
    EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
    if (!res || res->status != 200) return {};
    return nlohmann::json::parse(res->body).at("access_token").get<std::string>();
  }
  httplib::Headers auth(const std::string& token) { return {{"Authorization", token}}; }

  static nlohmann::json json_of(const httplib::Result& res) {
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
  }

  Sandbox sandbox_;
  fs::path root_;
  FakeClock clock_;
  ServiceConfig config_;
  std::unique_ptr<RunningService> service_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace quillmere::testing
