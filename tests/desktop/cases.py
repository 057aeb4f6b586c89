"""Desktop test cases: the real quillmere under Xvfb, observed through its standard output (host
log lines and the injected probe's console lines), the X window state, the tray's D-Bus menu and
the Secret Service. Prints one line per case and "N passed, N failed"; exits 1 on any failure.

Usage (inside the environment inner.sh prepares): cases.py BINARY ARTIFACTS_DIR SANDBOX_DIR
"""
import json
import os
import secrets
import subprocess
import sys
import threading
import time

BINARY, ARTIFACTS, SANDBOX = sys.argv[1:4]
HERE = os.path.dirname(os.path.abspath(__file__))
WAIT = 20  # generous upper bound for anything to happen, in seconds


def sh(*args, env=None):
    """Runs a command; returns (exit status, stripped standard output)."""
    done = subprocess.run(args, capture_output=True, text=True, env=env)
    return done.returncode, done.stdout.strip()


def wait_until(check, timeout=WAIT, step=0.1):
    """Polls check() until it returns a true value or the time is up; returns the last value."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


class Host:
    """One quillmere process in its own working directory, with the probe injected."""

    def __init__(self, name, probe, config=None, env=None):
        self.dir = os.path.join(SANDBOX, name)
        os.makedirs(self.dir)
        if config is not None:
            with open(os.path.join(self.dir, "config.json"), "w") as f:
                json.dump(config, f)
        script = os.path.join(self.dir, "probe.js")
        with open(script, "w") as f, open(os.path.join(HERE, "probe.js")) as source:
            f.write("const PROBE = " + json.dumps(probe) + ";\n" + source.read())
        environment = dict(os.environ, QUILLMERE_DATA_DIR=os.path.join(self.dir, "web-data"))
        environment.update(env or {})
        self.window = None  # X id of the main window, found once it is first shown
        self.lines = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            [BINARY, "--console-to-stdout", "--inject-script", script], cwd=self.dir,
            env=environment, stdout=subprocess.PIPE, stderr=open(os.path.join(self.dir, "stderr.log"), "w"),
            text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def output(self):
        with self.lock:
            return list(self.lines)

    def host_lines(self):
        """The host's own log lines (without the page's console)."""
        return [line for line in self.output() if not line.startswith("CONSOLE ")]

    def probe_lines(self, prefix=""):
        marker = "CONSOLE log PROBE " + prefix
        return [line[len("CONSOLE log PROBE "):] for line in self.output() if line.startswith(marker)]

    def wait_probe(self, prefix, count=1):
        return wait_until(lambda: len(self.probe_lines(prefix)) >= count)

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.kill()
        self.process.wait()


def main_window(visible_only=True):
    """The id of the main window (title "Quillmere") on screen, or None."""
    args = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else []) + ["--name", "^Quillmere$"]
    status, out = sh(*args)
    return out.split()[0] if status == 0 and out else None


def viewable(window):
    """Whether the window is mapped on screen (hidden windows stay alive, unmapped)."""
    return "Map State: IsViewable" in sh("xwininfo", "-id", window)[1]


def window_state(window):
    return sh("xprop", "-id", window, "_NET_WM_STATE")[1]


def maximised(window):
    state = window_state(window)
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def busctl(*args):
    status, out = sh("busctl", "--user", "--json=short", *args)
    if status != 0:
        raise RuntimeError("busctl " + " ".join(args) + " failed")
    return json.loads(out) if out else None


def tray_item():
    """(bus name, object path) of the single StatusNotifierItem registered with our watcher."""
    items = busctl("get-property", "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                   "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")["data"]
    if len(items) != 1:
        return None
    bus, _, path = items[0].partition("/")
    return bus, "/" + path


def tray_property(item, name):
    return busctl("get-property", item[0], item[1], "org.kde.StatusNotifierItem", name)["data"]


def tray_menu(item):
    """{label: id} of the tray menu's top-level items, read from its dbusmenu layout."""
    menu = tray_property(item, "Menu")
    layout = busctl("call", item[0], menu, "com.canonical.dbusmenu", "GetLayout", "iias",
                    "--", "0", "-1", "0")["data"][1]
    entries = {}
    for child in layout[2]:
        child_id, properties = child["data"][0], child["data"][1]
        if "label" in properties and properties.get("visible", {"data": True})["data"]:
            entries[properties["label"]["data"]] = child_id
    return menu, entries


def click_tray(item, label):
    menu, entries = tray_menu(item)
    # No reply awaited: after "Exit" the process may end before it answers.
    busctl("call", "--expect-reply=no", item[0], menu, "com.canonical.dbusmenu", "Event", "isvu", "--",
           str(entries[label]), "clicked", "i", "0", "0")


def full_config(hot_keys):
    return {"server_name": "server", "username": "root", "password": "", "last_password_change": 0,
            "port_https": 443, "port_http": 80, "drive_list": None, "hot_keys": hot_keys,
            "open_link_after_boot": True, "max_batch": 10}


RESULTS = []


def case(name):
    def run(test):
        try:
            detail = test()
            RESULTS.append(True)
            print("ok   - " + name + (" (" + detail + ")" if detail else ""), flush=True)
        except Exception as error:  # noqa: BLE001 - every failure is a failed case
            RESULTS.append(False)
            print("FAIL - " + name + ": " + str(error), flush=True)
    return run


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def screenshot(name):
    sh("import", "-window", "root", os.path.join(ARTIFACTS, "desktop-" + name + ".png"))


def secret_in_keyring(name):
    status, out = sh("secret-tool", "lookup", "xdg:schema", "com.brenlocke.quillmere", "name", name)
    return out if status == 0 else None


# --- A host started without config.json: start-up, window, commands, secrets, tray ----------
KEPT = {"kept": "desktop-kept", "keptValue": secrets.token_hex(12)}
SECRETS = dict(KEPT, name="desktop-probe", value=secrets.token_hex(12))
plain = Host("plain", {"onLoad": ["route", "files", "unknown", "secrets", "close"], "secrets": SECRETS})


@case("start without config.json logs the default-config and no-hot-keys lines")
def _():
    expected = ["config.json not found, using default config",
                "No hotkeys configured, skipping hotkey registration"]
    check(wait_until(lambda: all(line in plain.host_lines() for line in expected)),
          "log lines: " + repr(plain.host_lines()))


@case("the main window is shown maximised and focused, titled Quillmere")
def _():
    window = plain.window = wait_until(main_window)
    check(window, "no visible window titled Quillmere")
    check(wait_until(lambda: maximised(window)), "not maximised: " + window_state(window))
    check(wait_until(lambda: sh("xdotool", "getactivewindow")[1] == window), "not the active window")
    check(plain.wait_probe("loaded"), "the embedded page did not load")
    return "geometry " + " ".join(sh("xdotool", "getwindowgeometry", window)[1].split()[-1:])


@case("the embedded user interface starts on its login view")
def _():
    check(plain.wait_probe("route "), "no answer from the route check")
    route = plain.probe_lines("route ")[0]
    check(route == "route /login rendered", route)


@case("the page's files are served decompressed, typed by extension, routes answered with index.html")
def _():
    check(plain.wait_probe("files "), "no answer from the file checks")
    files = json.loads(plain.probe_lines("files ")[0][len("files "):])
    expected = {"index": [200, "text/html", True], "route": [200, "text/html", True],
                "script": [200, "text/javascript", True], "style": [200, "text/css", True]}
    check(files == expected, repr(files))


@case("an unknown command is refused with an error")
def _():
    check(plain.wait_probe("unknown "), "no answer to the unknown command")
    answer = plain.probe_lines("unknown ")[0]
    check(answer.startswith("unknown rejected") and "no_such_command" in answer, answer)


@case("secrets round trip through the Secret Service and are never logged")
def _():
    check(plain.wait_probe("secrets "), "no answer from the secret commands")
    check(plain.probe_lines("secrets ") == ["secrets read-matches=true after-delete=null"],
          repr(plain.probe_lines("secrets ")))
    check(secret_in_keyring(KEPT["kept"]) == KEPT["keptValue"], "the kept secret is not in the keyring")
    check(secret_in_keyring(SECRETS["name"]) is None, "the deleted secret is still in the keyring")
    leaked = [line for line in plain.output() if SECRETS["value"] in line or KEPT["keptValue"] in line]
    check(not leaked, "a secret was written: " + repr(leaked))


@case("the page cannot close its window")
def _():
    check(plain.wait_probe("close called"), "the page did not try")
    time.sleep(0.5)  # room for a wrong close to show
    check(plain.alive() and viewable(plain.window), "the window went away")


def stderr_of(host):
    with open(os.path.join(host.dir, "stderr.log")) as f:
        return f.read()


# libayatana-appindicator sometimes loses a race between its own bus-name watch and the session
# bus and then never registers its item (GLib-GIO prints a critical about g_dbus_proxy_new). The
# host connects the bus first, which makes it rare; when it still happens the tray cases run on a
# second host, and the run says so. Any other missing tray is a failure.
tray_host = plain


@case("the tray exports its icon, tooltip and the Show/Hide and Exit menu")
def _():
    global tray_host
    item = wait_until(tray_item)
    if not item and "g_dbus_proxy_new" in stderr_of(plain):
        print("note: the tray item never registered (appindicator's bus race); starting a second host")
        plain.stop()
        tray_host = Host("plain-again", {"onLoad": []})
        tray_host.window = wait_until(main_window)
        item = wait_until(tray_item)
    check(item, "no single StatusNotifierItem registered: " + repr(busctl(
        "get-property", "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")["data"]))
    check(tray_property(item, "Title") == "QuillmereNative", "title " + repr(tray_property(item, "Title")))
    icon = os.path.join(tray_property(item, "IconThemePath"), tray_property(item, "IconName") + ".png")
    check(os.path.isfile(icon), "no icon file " + icon)
    labels = list(tray_menu(item)[1])
    check(labels == ["Show/Hide", "Exit"], "menu " + repr(labels))
    screenshot("main-window")


@case("the tray's Show/Hide hides the window, then shows it maximised")
def _():
    item, window = tray_item(), tray_host.window
    click_tray(item, "Show/Hide")
    check(wait_until(lambda: not viewable(window)), "still visible after Show/Hide")
    click_tray(item, "Show/Hide")
    check(wait_until(lambda: viewable(window)), "not shown again")
    check(wait_until(lambda: maximised(window)), "not maximised: " + window_state(window))
    check(tray_host.alive(), "the process ended")


@case("the tray's Exit ends the process with status 0")
def _():
    click_tray(tray_item(), "Exit")
    status = wait_until(lambda: tray_host.process.poll() is not None) and tray_host.process.returncode
    check(status == 0, "exit status " + repr(tray_host.process.returncode))


plain.stop()
tray_host.stop()


# --- A host with hot keys: events, toggling, close request, exit_for_relaunch -----------------
SEARCH_KEY, RELAUNCH_KEY = "ctrl+alt+k", "ctrl+alt+j"
# Keys of several kinds (named, function, punctuation, keypad) with the X keys xdotool presses for
# them. Refused: "Control+Alt+K", the same binding as SEARCH_KEY, and "ctrl+alt+ArrowUp", which the
# window manager holds (openbox switches desktops with it).
HELD_BY_WM = "ctrl+alt+ArrowUp"
FOLDER_KEY = "ctrl+alt+m"
NAMED_KEYS = [("ctrl+shift+ArrowUp", "ctrl+shift+Up", "/content-search"),
              ("shift+super+F5", "shift+super+F5", "/launcher-panel"),
              ("alt+shift+Backquote", "alt+shift+grave", "/quick-launcher"),
              ("ctrl+alt+Numpad7", "ctrl+alt+KP_Home", "/settings")]
keyed = Host("keyed", {"onLoad": [], "secrets": {}}, config=full_config(
    [{"name": "default_page", "hot_key": SEARCH_KEY, "param": "http://localhost:1420/search"},
     {"name": "default_page", "hot_key": RELAUNCH_KEY, "param": "http://localhost:1420/probe/relaunch"},
     {"name": "default_page", "hot_key": "Control+Alt+K", "param": "http://localhost:1420/duplicate"},
     {"name": "default_page", "hot_key": HELD_BY_WM, "param": "http://localhost:1420/held"},
     {"name": "current_path", "hot_key": FOLDER_KEY, "param": "http://localhost:1420/folder"}] +
    [{"name": "default_page", "hot_key": text, "param": "http://localhost:1420" + route}
     for text, _, route in NAMED_KEYS]))


def press(keys):
    sh("xdotool", "key", "--clearmodifiers", keys)


@case("hot keys of several key kinds are registered; a duplicate or a binding held elsewhere is refused")
def _():
    keyed.window = wait_until(main_window)
    check(keyed.wait_probe("loaded") and keyed.window, "the window or page did not come up")
    expected = ["Successfully registered hotkey: " + text
                for text in [SEARCH_KEY, RELAUNCH_KEY, FOLDER_KEY] + [key[0] for key in NAMED_KEYS]]
    check(wait_until(lambda: all(line in keyed.host_lines() for line in expected)),
          "log lines: " + repr(keyed.host_lines()))
    for text in ["Control+Alt+K", HELD_BY_WM]:
        refused = [line for line in keyed.host_lines()
                   if line.startswith("Failed to register hotkey '%s': " % text)]
        check(len(refused) == 1, text + " was not refused: " + repr(keyed.host_lines()))


@case("a hot-key press sends navigate with its route, then trigger-text-select")
def _():
    press(SEARCH_KEY)
    check(keyed.wait_probe("event ", 2), "events: " + repr(keyed.probe_lines("event ")))
    check(keyed.probe_lines("event ")[:2] == ['event navigate "/search"', 'event trigger-text-select ""'],
          "events: " + repr(keyed.probe_lines("event ")))


@case("the same hot key hides the shown window, and a third press brings it back")
def _():
    window = keyed.window
    press(SEARCH_KEY)
    check(wait_until(lambda: not viewable(window)), "still visible after the second press")
    check(len(keyed.probe_lines("event ")) == 2, "the hiding press sent events")
    press(SEARCH_KEY)
    check(wait_until(lambda: viewable(window)), "not shown by the third press")
    check(keyed.wait_probe("event navigate", 2), "the third press did not navigate")


@case("a close request from the window manager hides the window; the process and hot keys stay")
def _():
    window = keyed.window
    sh("xdotool", "windowactivate", "--sync", window)
    press("alt+F4")
    check(wait_until(lambda: not viewable(window)), "still visible after Alt+F4")
    time.sleep(0.5)  # room for a wrong exit to show
    check(keyed.alive(), "the process ended on a close request")
    events = len(keyed.probe_lines("event navigate"))
    press(SEARCH_KEY)
    check(wait_until(lambda: viewable(window)), "the hot key did not bring the same window back")
    check(keyed.wait_probe("event navigate", events + 1), "the page did not get navigate")


@case("named, function, punctuation and keypad keys fire their hot keys")
def _():
    for _, keys, route in NAMED_KEYS:
        press(keys)
        check(keyed.wait_probe('event navigate "%s"' % route), keys + " did not navigate to " + route)


@case("a current_path hot key shows its route: no file manager folder is available here")
def _():
    press(FOLDER_KEY)
    check(keyed.wait_probe('event navigate "/folder"'), "no navigate to /folder")
    check(not keyed.probe_lines("event navigate-with-params"), "navigate-with-params was sent")


@case("exit_for_relaunch ends the process with status 0 while the page is blocked")
def _():
    started = time.monotonic()
    press(RELAUNCH_KEY)
    check(wait_until(lambda: not keyed.alive()), "the process did not end")
    elapsed = time.monotonic() - started
    check(keyed.process.returncode == 0, "exit status " + repr(keyed.process.returncode))
    check("exit_for_relaunch invoked" in keyed.host_lines(), "no log line: " + repr(keyed.host_lines()))
    check(keyed.probe_lines("relaunch posting"), "the page never asked for the exit")
    check(elapsed < 5, "took %.2f s" % elapsed)
    return "%.0f ms from key press to exit" % (elapsed * 1000)


keyed.stop()

# --- A host without any Secret Service on its bus ----------------------------------------------
MEMORY = {"kept": "memory-kept", "keptValue": secrets.token_hex(12), "name": "memory-probe",
          "value": secrets.token_hex(12)}
isolated = Host("isolated", {"onLoad": ["secrets", "secrets"], "secrets": MEMORY},
                env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(SANDBOX, "no-bus")})


@case("without a Secret Service, secrets stay in memory and one line says so")
def _():
    check(isolated.wait_probe("secrets ", 2), "no answer from the secret commands")
    check(isolated.probe_lines("secrets ") == ["secrets read-matches=true after-delete=null"] * 2,
          repr(isolated.probe_lines("secrets ")))
    fallback = [line for line in isolated.host_lines() if "in memory" in line]
    check(len(fallback) == 1, "fallback lines: " + repr(fallback))
    leaked = [line for line in isolated.output() if MEMORY["value"] in line or MEMORY["keptValue"] in line]
    check(not leaked, "a secret was written: " + repr(leaked))


isolated.stop()

passed = RESULTS.count(True)
failed = RESULTS.count(False)
if failed:  # what the processes said, for the failure's cause
    for name in ["watcher.log", "plain/stderr.log", "keyed/stderr.log", "isolated/stderr.log"]:
        path = os.path.join(SANDBOX, name)
        if os.path.exists(path):
            with open(path) as f:
                print("--- " + name + "\n" + "".join(f.readlines()[-15:]), end="")
print("%d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
