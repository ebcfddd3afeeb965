#!/usr/bin/env python3
"""Turns bench/run.sh's results (JSON lines) into the table of medians, ratios and targets."""
import json
import statistics
import sys

# Launcher / Chromium ratios, and the event flood's absolute limits.
TARGETS = {"paint_ms": 0.70, "rss_kib": 0.45, "pss_kib": 0.60}
FLOOD_EVENTS_MS = 150
FLOOD_FRAME_GAP_MS = 100
PAD_FOCUS_MS = 100
# Idle CPU of the launcher's tree, % of one core: absolute limits per state.
# At rest (a minute after the last input) and with Motion set to Off, the window stands still.
IDLE_LIMITS = {"focused": 10.0, "hidden": 1.0, "minimised": 1.0, "unfocused": 2.0,
               "rest": 1.0, "motion-off": 1.0}
IDLE_ORDER = ("focused", "hidden", "minimised", "unfocused", "changelog", "settings", "home", "runner",
              "rest", "motion-off")


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(value, digits=0):
    return "n/a" if value is None else f"{value:,.{digits}f}"


def main():
    rows = [json.loads(line) for line in open(sys.argv[1]) if line.strip()]
    all_starts = [r for r in rows if r["kind"] == "start"]
    # Start-up and memory come from the bare runs; the window-manager runs only add idle states.
    starts = {p: [r for r in all_starts if r["program"] == p and r.get("setting", "bare") == "bare"]
              for p in ("launcher", "chromium")}
    flood = [r for r in rows if r["kind"] == "flood"]

    def med(program, key, scale=1.0):
        m = median([r.get(key) for r in starts[program]])
        return None if m is None else m * scale

    lines = []
    header = f"{'measure':<34}{'launcher':>12}{'Chromium':>12}{'ratio':>8}{'target':>9}  verdict"
    lines += [header, "-" * len(header)]
    for key, label, scale, digits in (
        ("paint_ms", "cold start to first paint (ms)", 1.0, 0),
        ("map_ms", "cold start to window mapped (ms)", 1.0, 0),
        ("rss_kib", "RSS, whole tree (MiB)", 1 / 1024, 0),
        ("pss_kib", "PSS, whole tree (MiB)", 1 / 1024, 0),
        ("processes", "processes in the tree", 1.0, 0),
    ):
        a, b = med("launcher", key, scale), med("chromium", key, scale)
        ratio = a / b if a is not None and b else None
        target = TARGETS.get(key)
        verdict = ""
        if target is not None:
            verdict = "n/a" if ratio is None else ("met" if ratio <= target else
                      f"MISSED by {ratio / target - 1:.0%} (needs {fmt(b * target, digits)})")
        lines.append(f"{label:<34}{fmt(a, digits):>12}{fmt(b, digits):>12}"
                     f"{fmt(ratio, 2):>8}{('<= ' + format(target, '.2f')) if target else '':>9}  {verdict}")

    lines.append("")
    lines.append("idle CPU of the whole tree, % of one core, medians of 10 s windows after settling:")
    for setting, label in (("bare", "bare Xvfb"), ("wm", "under openbox")):
        for program in ("launcher", "chromium"):
            picked = [r for r in all_starts if r["program"] == program
                      and r.get("setting", "bare") == setting and isinstance(r.get("idle_cpu_pct"), dict)]
            if not picked:
                continue
            for state in IDLE_ORDER:
                values = [r["idle_cpu_pct"].get(state) for r in picked]
                m = median(values)
                if m is None:
                    continue
                limit = IDLE_LIMITS.get(state) if program == "launcher" else None
                verdict = "" if limit is None else ("met" if m <= limit else f"MISSED (limit {limit:g})")
                runs = " ".join(fmt(v, 1) for v in values)
                lines.append(f"  {label:<14}{program:<10}{state:<11}{fmt(m, 1):>7}  {verdict:<20} runs: {runs}")

    ev = median([r["events_ms"] for r in flood])
    gap = median([r["max_frame_gap_ms"] for r in flood])
    worst_gap = max((r["max_frame_gap_ms"] for r in flood if r["max_frame_gap_ms"] is not None),
                    default=None)
    passed = sum(1 for r in flood if r["exit"] == 0 and r["ok"])
    lines.append(f"{'10,000 events, median (ms)':<34}{fmt(ev):>12}{'':>12}{'':>8}{'< 150':>9}  "
                 + ("n/a" if ev is None else "met" if ev < FLOOD_EVENTS_MS else
                    f"MISSED by {ev / FLOOD_EVENTS_MS - 1:.0%}"))
    lines.append(f"{'longest frame gap, median (ms)':<34}{fmt(gap):>12}{'':>12}{'':>8}{'<= 100':>9}  "
                 + ("n/a" if gap is None else "met" if gap <= FLOOD_FRAME_GAP_MS else
                    f"MISSED by {gap / FLOOD_FRAME_GAP_MS - 1:.0%}"))
    lines.append(f"{'longest frame gap, worst run (ms)':<34}{fmt(worst_gap):>12}{'':>12}{'':>8}"
                 f"{'<= 100':>9}  " + ("n/a" if worst_gap is None else
                                       "met" if worst_gap <= FLOOD_FRAME_GAP_MS else "over"))
    pad = next((r for r in rows if r["kind"] == "pad"), None)
    if pad:
        median_ms = pad.get("median_ms")
        lines.append(f"{'pad press to focus, median (ms)':<34}{fmt(median_ms, 1):>12}{'':>12}{'':>8}"
                     f"{'<= 100':>9}  " + ("n/a" if median_ms is None else
                                           "met" if median_ms <= PAD_FOCUS_MS else "MISSED")
                     + f"  (p90 {fmt(pad.get('p90_ms'), 1)}, max {fmt(pad.get('max_ms'), 1)},"
                     f" {pad.get('missed')} of {pad.get('presses')} presses missed)")
    lines.append("")
    lines.append(f"runs: {len(starts['launcher'])} launcher, {len(starts['chromium'])} Chromium "
                 f"(alternating, after one unmeasured warm-up each); harness {passed}/{len(flood)} "
                 "runs passed all checks")
    shared = [r for p in starts for r in starts[p] if r.get("outside_sharers")]
    if shared:
        lines.append(f"WARNING: in {len(shared)} samples other processes mapped the same engine "
                     "libraries; PSS of those samples reads low (pages split with outsiders).")
    lines.append("")
    lines.append("per run (paint ms / RSS MiB / PSS MiB):")
    for program in ("launcher", "chromium"):
        cells = [f"{fmt(r['paint_ms'])}/{fmt((r['rss_kib'] or 0) / 1024)}/"
                 f"{fmt((r['pss_kib'] or 0) / 1024)}" for r in starts[program]]
        lines.append(f"  {program:<9} " + "  ".join(cells))
    lines.append("  harness   events ms: " + " ".join(fmt(r["events_ms"]) for r in flood)
                 + "; frame gap ms: " + " ".join(fmt(r["max_frame_gap_ms"]) for r in flood))
    lines.append("")
    lines.append("by process, medians (RSS MiB / PSS MiB):")
    for program in ("launcher", "chromium"):
        names = sorted({n for r in starts[program] for n in (r.get("by_name") or {})})
        cells = []
        for name in names:
            rss = median([(r.get("by_name") or {}).get(name, [None, None])[0] for r in starts[program]])
            pss = median([(r.get("by_name") or {}).get(name, [None, None])[1] for r in starts[program]])
            cells.append(f"{name} {fmt(rss and rss / 1024)}/{fmt(pss and pss / 1024)}")
        lines.append(f"  {program:<9} " + ", ".join(cells))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
