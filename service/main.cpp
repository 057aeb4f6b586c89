// quillmere-service --config FILE
// Serves the Quillmere HTTP interface for the folders listed in the configuration's drive_list.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

#include "config/service_config.h"
#include "http/server.h"
#include "index/index_store.h"
#include "search/search.h"
#include "util/log.h"

namespace {

std::string config_path(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--config" && i + 1 < argc) return argv[i + 1];
    if (arg.starts_with("--config=")) return std::string(arg.substr(9));
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillmere;
  const LogFn log = stdout_log();
  const std::string path = config_path(argc, argv);
  if (path.empty()) {
    std::fprintf(stderr, "usage: quillmere-service --config FILE\n");
    return 2;
  }

  // An index build allocates and frees buffers of tens of megabytes. Served straight from the
  // system (never from the heap), they go back to it when freed, so the build's peak is what it
  // really holds rather than what glibc's heap kept after earlier frees.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);

  // SIGINT/SIGTERM are taken by one thread (blocked everywhere else) for an orderly stop.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  try {
    ServiceConfig config = load_service_config(path, log);
    std::vector<std::string> roots = config.drive_list.value_or(std::vector<std::string>{});
    if (roots.empty()) log("drive_list names no folders: nothing is indexed or served");

    IndexStore store(roots, log);
    Service service(config, log);
    service.set_search([&store](const nlohmann::json& condition) {
      auto snapshot = store.snapshot();
      SearchOutcome outcome = run_search(*snapshot, condition);
      return SearchAnswer{outcome.status, std::move(outcome.body)};
    });
    const int port = service.bind();
    const bool v6 = config.listen_address.find(':') != std::string::npos;
    log("listening on http://" + (v6 ? "[" + config.listen_address + "]" : config.listen_address) +
        ":" + std::to_string(port));
    store.start();

    std::thread signal_thread([&service, &log, stop_signals] {
      int signal_number = 0;
      sigwait(&stop_signals, &signal_number);
      log("stopping on signal " + std::to_string(signal_number));
      service.stop();
    });
    const bool served = service.run();
    // Wake the signal thread if serving ended on its own.
    if (!served) pthread_kill(signal_thread.native_handle(), SIGTERM);
    signal_thread.join();
    store.stop();
    log("stopped");
    return served ? 0 : 1;
  } catch (const std::exception& e) {
    log(std::string("cannot start: ") + e.what());
    return 1;
  }
}
