// The `quillmere` executable: the host logic over the GTK shell. Options: see gtk/host_options.h;
// config.json's options are read by the host (config.h).
#include <gtk/gtk.h>

#include <cstdio>

#include "app.h"
#include "gtk_shell.h"
#include "host_options.h"
#include "secret_store.h"

int main(int argc, char** argv) {
  using namespace quillmere;
  // Read before gtk_init, which removes the options it knows from argv.
  const HostInputs inputs = host_inputs_from_process(argc, argv);
  std::string error;
  const auto options = parse_host_options(inputs.args, &error);
  if (!options) {
    std::fprintf(stderr, "quillmere: %s\n", error.c_str());
    return 2;
  }
  if (options->print_version) {
    std::printf("quillmere %s\n", kVersion);
    return 0;
  }

  g_set_prgname(kBundleId);
  g_set_application_name("Quillmere");
  // Global shortcuts are X11 key grabs; under Wayland the shell runs through XWayland.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "quillmere: cannot start the desktop shell: no display\n");
    return 1;
  }

  // Never deleted: exit_for_relaunch's safety thread may still call the shell's terminate() while
  // the process is ending, so the shell, the store and the host live until the process is gone.
  auto* shell = new GtkShell(options->shell);
  auto* secrets = new LibsecretStore([shell](std::string_view line) { shell->log(line); });
  auto* host = new Host(*shell, *secrets, inputs);
  if (int status = host->start(); status != 0) return status;
  return shell->run();
}
