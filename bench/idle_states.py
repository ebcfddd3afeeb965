#!/usr/bin/env python3
"""Idle CPU of a running program's whole process tree in the states a player leaves it in.

  idle_states.py ROOT_PID TAG STATES...   -> one JSON line: {state: % of one core, ...}

Each state is set up with xdotool, given BENCH_STATE_SETTLE_S (default 2) seconds to settle, then
measured over BENCH_WINDOW_S (default 10) seconds of CPU time (utime + stime from /proc) of the
tree that proctree.py finds. States, in the order given:

  focused      the program's window shown and focused (the first state also waits for nothing)
  hidden       its window unmapped (no window manager needed)
  minimised    its window iconified (needs a window manager)
  unfocused    its window shown while another window (a stand-in for the game) has the focus
  changelog, settings   the sidebar's page button clicked, window focused
  runner       seven quick clicks on the home page's logo, window focused
  home         the sidebar's home button clicked, window focused
  rest         home, window focused, then BENCH_REST_S (default 65) seconds without any input: the
               launcher stands still a minute after the player's last input
  motion-off   Settings' Motion set to Off (three clicks), then home, window focused

Window positions of the sidebar buttons and the logo are those of the 1280 x 720 launcher page.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import proctree  # noqa: E402

WINDOW_S = float(os.environ.get("BENCH_WINDOW_S", "10"))
STATE_SETTLE_S = float(os.environ.get("BENCH_STATE_SETTLE_S", "2"))
# Page coordinates inside the window.
BUTTONS = {"home": (40, 132), "changelog": (40, 204), "settings": (40, 276)}
LOGO = (680, 300)
# Settings, General tab: the Motion drop-down and its "Off" item once open.
MOTION_DROPDOWN = (880, 377)
MOTION_OFF = (812, 500)
REST_S = float(os.environ.get("BENCH_REST_S", "65"))


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True).stdout.strip()


def window_of(pid):
    """The program's top-level window: the largest visible one of any process in its tree."""
    pids, _ = proctree.members(pid, None)
    best = None
    for p in pids:
        for wid in xdotool("search", "--pid", p).split():
            geometry = xdotool("getwindowgeometry", "--shell", wid)
            values = dict(line.split("=", 1) for line in geometry.splitlines() if "=" in line)
            area = int(values.get("WIDTH", 0)) * int(values.get("HEIGHT", 0))
            if area >= 640 * 360 and (best is None or area > best[0]):
                best = (area, wid, int(values["X"]), int(values["Y"]))
    return best


class Stand_in:
    """Another window that takes the focus, as the game's window would."""

    def __init__(self):
        self.process = None

    def show(self):
        if self.process is None:
            self.process = subprocess.Popen(["xmessage", "-geometry", "+1300+780", "game"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        wid = []
        for _ in range(50):  # xmessage does not name its process on its window: find it by class
            wid = xdotool("search", "--class", "xmessage").split()
            if wid:
                break
            time.sleep(0.1)
        if wid:
            xdotool("windowactivate", wid[0])
            xdotool("windowfocus", wid[0])

    def close(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait()
            self.process = None


def ticks(pid, tag):
    table = proctree.processes()
    pids, _ = proctree.members(pid, tag)
    return sum(table[p][2] for p in pids if p in table)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    pid, tag, states = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    found = window_of(pid)
    if not found:
        print(json.dumps({"error": "no window"}))
        return
    _, wid, x, y = found
    stand_in = Stand_in()
    hz = os.sysconf("SC_CLK_TCK")

    def focus():
        xdotool("windowmap", "--sync", wid)
        xdotool("windowactivate", wid)
        xdotool("windowfocus", "--sync", wid)

    def click(point, times=1):
        focus()
        xdotool("mousemove", "--sync", x + point[0], y + point[1])
        for _ in range(times):
            xdotool("click", 1)
            time.sleep(0.12)
        xdotool("mousemove", "--sync", x + 1270, y + 700)  # off the buttons: no hover styles

    results = {}
    for state in states:
        if state == "focused":
            stand_in.close()
            focus()
        elif state == "hidden":
            xdotool("windowunmap", "--sync", wid)
        elif state == "minimised":
            focus()
            xdotool("windowminimize", "--sync", wid)
        elif state == "unfocused":
            focus()
            stand_in.show()
        elif state in BUTTONS:
            stand_in.close()
            click(BUTTONS[state])
        elif state == "runner":
            stand_in.close()
            click(LOGO, times=7)
        elif state == "rest":
            stand_in.close()
            xdotool("key", "Escape")  # leaves the runner if it is open
            click(BUTTONS["home"])
            time.sleep(REST_S)
        elif state == "motion-off":
            stand_in.close()
            for point in (BUTTONS["settings"], MOTION_DROPDOWN, MOTION_OFF, BUTTONS["home"]):
                click(point)
                time.sleep(0.5)
        else:
            results[state] = None
            continue
        time.sleep(STATE_SETTLE_S)
        before = ticks(pid, tag)
        time.sleep(WINDOW_S)
        results[state] = 100.0 * (ticks(pid, tag) - before) / hz / WINDOW_S
    stand_in.close()
    focus()
    print(json.dumps(results))


if __name__ == "__main__":
    main()
