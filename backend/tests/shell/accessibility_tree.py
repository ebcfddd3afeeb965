#!/usr/bin/python3
"""The launcher's window as a screen reader reads it, over AT-SPI.

Run on a session bus of its own, under a display, without NO_AT_BRIDGE:

    env -u NO_AT_BRIDGE dbus-run-session -- /usr/bin/python3 accessibility_tree.py <launcher>

Starts the AT-SPI bus, then the launcher with a throwaway profile and its release feed out of
reach (offline, whatever the machine's network), and reads the tree it exposes: the page drawn by
WebKit's web process appears inside the launcher's own frame. Checks Home's title bar and sidebar
buttons, then presses Settings through AT-SPI's action, as a screen reader would, and checks the
settings controls of the General and Game tabs with their names, roles, states and values.

Home's main action is left out: it depends on the feed, kept out of reach so that this test needs
no release service and no fixed port. (With the service up, Download is there as a push button;
offline, WebKitGTK 2.50 gives the notice that replaces it, and the tagline, as sections without
text, so they are not checked.)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

APP = "quorvalix-launcher"
WINDOW = "Quorvalix Launcher"
LIMIT_S = 90  # the whole run; CTest gives it 120


def described(node):
    try:
        return f"{node.get_role_name()} {node.get_name()!r}"
    except Exception as error:  # a node gone while the page changes
        return f"<gone: {error}>"


def children(node):
    try:
        count = node.get_child_count()
    except Exception:
        return []
    return [child for child in (node.get_child_at_index(i) for i in range(count)) if child is not None]


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def find(root, role, name=None):
    """The first node of `role` named `name` (any name when None), or None."""
    for node in walk(root):
        try:
            if node.get_role_name() == role and (name is None or node.get_name() == name):
                return node
        except Exception:
            continue
    return None


def states(node):
    return {state.value_nick for state in node.get_state_set().get_states()}


def dump(root, out=sys.stdout):
    def show(node, depth):
        print("  " * depth + described(node), file=out)
        for child in children(node):
            show(child, depth + 1)

    show(root, 0)


def settle(seconds):
    """Lets libatspi take in the tree's change events for `seconds`: it keeps what it read and
    learns of changes only from them, which arrive through the main loop."""
    context = GLib.MainContext.default()
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_for(what, check, deadline, process):
    while True:
        found = check()
        if found:
            return found
        if process.poll() is not None:
            raise AssertionError(f"no {what}: the launcher ended with status {process.returncode}")
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} within the time limit")
        settle(0.2)


def application():
    desktop = Atspi.get_desktop(0)
    for app in children(desktop):
        try:
            if app.get_name() == APP:
                return app
        except Exception:
            continue
    return None


def press(node):
    # The action interface of WebKit's buttons and tabs: "press", or one without a name.
    Atspi.Action.do_action(node, 0)


class Checks:
    def __init__(self):
        self.passed = 0
        self.failures = []

    def expect(self, ok, what):
        if ok:
            self.passed += 1
            print(f"ok: {what}")
        else:
            self.failures.append(what)
            print(f"FAILED: {what}")

    def control(self, root, role, name, want=(), refuse=()):
        """A control of `role` named `name`, holding each state of `want` and none of `refuse`."""
        node = find(root, role, name)
        if node is None:
            self.expect(False, f"{role} {name!r} is in the tree")
            return None
        have = states(node)
        missing = [state for state in want if state not in have]
        extra = [state for state in refuse if state in have]
        detail = "".join(
            [f", lacks {missing}" if missing else "", f", has {extra}" if extra else ""]
        )
        self.expect(not missing and not extra, f"{role} {name!r}{detail}")
        return node


def run(launcher, checks):
    deadline = time.monotonic() + LIMIT_S
    home = tempfile.mkdtemp(prefix="quorvalix-atspi-")
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    window = None
    try:
        env = {
            key: value
            for key, value in os.environ.items()
            if key not in ("NO_AT_BRIDGE", "no_proxy", "NO_PROXY")
        }
        env.update(
            HOME=home,
            XDG_CONFIG_HOME=f"{home}/config",
            XDG_DATA_HOME=f"{home}/data",
            XDG_CACHE_HOME=f"{home}/cache",
            TMPDIR=home,
            LANGUAGE="en",
            LANG="C.UTF-8",
            LC_ALL="",
            # The feed answers nothing: Home shows its offline state on any machine, at once.
            https_proxy="http://127.0.0.1:9",
            http_proxy="http://127.0.0.1:9",
        )
        with open(f"{home}/launcher.log", "w") as log:
            window = subprocess.Popen([launcher], env=env, stdout=log, stderr=subprocess.STDOUT)

        app = wait_for("launcher on the AT-SPI bus", application, deadline, window)
        frame = wait_for("launcher frame", lambda: find(app, "frame", WINDOW), deadline, window)
        # The page's own nodes come from the web process and are plugged in under the frame.
        page = wait_for("page in the frame", lambda: find(frame, "document web", WINDOW), deadline, window)
        wait_for("page's title bar", lambda: find(page, "push button", "Minimise"), deadline, window)

        print("-- Home")
        checks.control(page, "push button", "Minimise", want=("focusable", "sensitive"))
        checks.control(page, "push button", "Close", want=("focusable", "sensitive"))
        checks.control(page, "image", WINDOW)
        checks.control(page, "toggle button", "Home", want=("focusable", "pressed"))
        checks.control(page, "toggle button", "Changelog", want=("focusable",), refuse=("pressed",))
        settings = checks.control(page, "toggle button", "Settings", want=("focusable",), refuse=("pressed",))
        for site in ("Discord", "Instagram", "X (Twitter)", "TikTok", "Google Drive"):
            checks.control(page, "push button", site, want=("focusable",))
        checks.expect(
            find(page, "dialog") is None, "no closed dialog is in the tree (hidden ones stay out)"
        )
        checks.expect(find(page, "status bar") is not None, "the live region for long work is there")
        if settings is None:
            return

        print("-- Settings, pressed through AT-SPI")
        press(settings)
        tabs = wait_for("settings tabs", lambda: find(page, "page tab list"), deadline, window)
        checks.control(page, "toggle button", "Settings", want=("pressed",))
        checks.control(page, "heading", "Settings")
        checks.control(tabs, "page tab", "General", want=("focusable", "selected"))
        checks.control(tabs, "page tab", "Game", want=("focusable",), refuse=("selected",))
        checks.control(tabs, "page tab", "About", refuse=("selected",))
        general = checks.control(page, "scroll pane", "General")  # the tab panel, named by its tab
        if general is not None:
            checks.control(general, "combo box", "Language English", want=("focusable", "sensitive"))
            checks.control(general, "combo box", "Motion Full", want=("focusable",))
            checks.control(general, "toggle button", "Automatic updates", want=("focusable", "sensitive"))
            checks.control(general, "toggle button", "Allow multiple instances", want=("focusable",))
            checks.control(general, "push button", "Reset", want=("focusable",))

        game_tab = find(tabs, "page tab", "Game")
        if game_tab is None:
            return
        press(game_tab)
        game = wait_for("Game tab panel", lambda: find(page, "scroll pane", "Game"), deadline, window)
        checks.control(tabs, "page tab", "Game", want=("selected",))
        # Not installed: the game's options are shown but cannot be changed.
        checks.control(game, "combo box", "Resolution 640x480", refuse=("sensitive",))
        checks.control(game, "toggle button", "Auto-save", refuse=("sensitive",))
        checks.control(game, "push button", "Choose a folder", want=("focusable", "sensitive"))
        volume = checks.control(game, "slider", "Volume")
        if volume is not None:
            value = (
                Atspi.Value.get_minimum_value(volume),
                Atspi.Value.get_current_value(volume),
                Atspi.Value.get_maximum_value(volume),
            )
            checks.expect(value == (0, 50, 100), f"the volume slider reads 0 ≤ 50 ≤ 100 (got {value})")
            text = volume.get_attributes().get("valuetext")
            checks.expect(text == "50%", f"the volume slider says its value as 50% (got {text!r})")
    except AssertionError as error:  # something waited for never came
        checks.expect(False, str(error))
    finally:
        if checks.failures:
            print("-- the tree as read:")
            found = application()
            if found is not None:
                dump(found)
        if window is not None:
            window.terminate()
            try:
                window.wait(10)
            except subprocess.TimeoutExpired:
                window.kill()
                window.wait()
            if checks.failures:
                with open(f"{home}/launcher.log") as log:
                    print("-- launcher output:\n" + log.read()[-4000:])
        bus.terminate()
        bus.wait()
        # The web process may still write its cache for a moment after the window has gone.
        for _ in range(10):
            shutil.rmtree(home, ignore_errors=True)
            if not os.path.exists(home):
                break
            time.sleep(0.3)


def main():
    if len(sys.argv) != 2 or not os.environ.get("DISPLAY"):
        print("usage: accessibility_tree.py <launcher>  (under an X server, on a session bus)")
        return 2
    if os.environ.get("NO_AT_BRIDGE"):
        print("NO_AT_BRIDGE is set: GTK would not expose the window to AT-SPI")
        return 2
    checks = Checks()
    started = time.monotonic()
    run(os.path.abspath(sys.argv[1]), checks)
    print(f"{checks.passed} passed, {len(checks.failures)} failed ({time.monotonic() - started:.1f} s)")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
