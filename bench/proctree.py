#!/usr/bin/env python3
"""Finds, measures and ends the processes of one program under test.

  proctree.py sample ROOT_PID TAG   -> one JSON line: pids, count, rss_kib, pss_kib, cpu_ticks,
                                       and RSS/PSS per executable name
  proctree.py kill   ROOT_PID TAG   -> SIGTERM, then SIGKILL to whatever is left after 3 s

A process belongs to the program when it descends from ROOT_PID (by parent id), shares its
session, or names TAG (the run's own scratch folder) on its command line. The last catches helpers
that detach into a session of their own, such as a browser's crash handler.
"""
import json
import os
import signal
import sys
import time


def processes():
    """pid -> (ppid, sid, utime+stime ticks, cmdline) for every process readable now."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", "rb") as f:
                stat = f.read().decode("utf-8", "replace")
            with open(f"/proc/{name}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue  # ended while we looked
        # The command name is in parentheses and may itself hold spaces or parentheses.
        fields = stat[stat.rindex(")") + 2:].split()
        state, ppid, sid = fields[0], int(fields[1]), int(fields[3])
        if state == "Z":
            continue  # ended; holds no memory
        ticks = int(fields[11]) + int(fields[12])
        table[int(name)] = (ppid, sid, ticks, cmdline)
    return table


def ancestors(table, pid):
    chain = set()
    while pid in table and pid not in chain:
        chain.add(pid)
        pid = table[pid][0]
    return chain


def members(root, tag):
    table = processes()
    # The watcher that started ROOT_PID, and this script, name TAG too: they are not the program.
    outside = (ancestors(table, root) | ancestors(table, os.getpid())) - {root}
    found = {pid for pid, (_, sid, _, cmd) in table.items()
             if pid not in outside and (pid == root or sid == root or (tag and tag in cmd))}
    grew = True
    while grew:
        grew = False
        for pid, (ppid, *_rest) in table.items():
            if ppid in found and pid not in found and pid not in outside:
                found.add(pid)
                grew = True
    return sorted(found), table


def label(cmdline):
    """Executable name, with a browser child's role (renderer, gpu-process, ...) when it has one."""
    words = cmdline.split(" ")
    name = os.path.basename(words[0])
    role = None
    for word in words:
        if word.startswith("--utility-sub-type="):
            return name + ":" + word.split("=", 1)[1].split(".")[0]
        if word.startswith("--type="):
            role = word.split("=", 1)[1]
    return f"{name}:{role}" if role and role != "utility" else name


def rollup(pid):
    """(Rss, Pss) in KiB from smaps_rollup; zeros when the process has gone."""
    rss = pss = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Rss:"):
                    rss = int(line.split()[1])
                elif line.startswith("Pss:"):
                    pss = int(line.split()[1])
    except OSError:
        pass
    return rss, pss


# The engines' own big libraries. (Mesa's libLLVM is left out: the X server maps it too, for
# both programs alike.)
SHARED_HEAVY = ("libwebkit2gtk", "libjavascriptcoregtk", "/usr/lib/chromium/")


def outside_sharers(pids, table):
    """Processes outside the program mapping the same big libraries. PSS splits shared pages
    among ALL mappers, so while these run (another test, another developer's build) the
    program's PSS reads low."""
    count = 0
    for pid in table:
        if pid in pids or pid == os.getpid():
            continue
        try:
            with open(f"/proc/{pid}/maps") as f:
                maps = f.read()
        except OSError:
            continue
        if any(lib in maps for lib in SHARED_HEAVY):
            count += 1
    return count


def sample(root, tag):
    pids, table = members(root, tag)
    rss = pss = 0
    by_name = {}
    for pid in pids:
        r, p = rollup(pid)
        rss += r
        pss += p
        name = label(table[pid][3]) if pid in table else "?"
        entry = by_name.setdefault(name, [0, 0])
        entry[0] += r
        entry[1] += p
    return {
        "pids": pids,
        "count": len(pids),
        "rss_kib": rss,
        "pss_kib": pss,
        "cpu_ticks": sum(table[p][2] for p in pids if p in table),
        "ticks_per_s": os.sysconf("SC_CLK_TCK"),
        "by_name": by_name,
        "outside_sharers": outside_sharers(set(pids), table),
    }


def kill(root, tag):
    for sig, wait in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 2.0)):
        pids, _ = members(root, tag)
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline and members(root, tag)[0]:
            time.sleep(0.1)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("sample", "kill"):
        sys.exit(__doc__)
    root, tag = int(sys.argv[2]), sys.argv[3]
    if sys.argv[1] == "sample":
        print(json.dumps(sample(root, tag)))
    else:
        kill(root, tag)


if __name__ == "__main__":
    main()
