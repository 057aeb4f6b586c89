"""Alternates start-ups of two commands and reports the time from process start to the first
"CONSOLE log first-paint" line on standard output (each process is then killed).

Usage: measure.py RUNS NAME=COMMAND... (COMMAND split on spaces)
"""
import os
import signal
import statistics
import subprocess
import sys
import time

TIMEOUT = 60


def start_to_paint(command):
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               start_new_session=True)
    try:
        for line in process.stdout:
            if line.strip() == "CONSOLE log first-paint":
                return (time.monotonic() - started) * 1000
            if time.monotonic() - started > TIMEOUT:
                break
        return None
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


runs = int(sys.argv[1])
commands = [argument.split("=", 1) for argument in sys.argv[2:]]
samples = {name: [] for name, _ in commands}
misses = {name: 0 for name, _ in commands}
for _ in range(runs):
    for name, command in commands:
        elapsed = start_to_paint(command.split())
        if elapsed is None:
            misses[name] += 1
        else:
            samples[name].append(elapsed)

for name, values in samples.items():
    if not values:
        print(name + ": no first paint in any run (each ended or timed out at %d s)" % TIMEOUT)
        sys.exit(1)
    print("%-10s median %6.0f ms  min %6.0f ms  max %6.0f ms  (%d runs%s)" % (
        name, statistics.median(values), min(values), max(values), len(values),
        ", %d ended or timed out (%d s) before a first paint" % (misses[name], TIMEOUT)
        if misses[name] else ""))
names = list(samples)
if len(names) == 2:
    ratio = statistics.median(samples[names[0]]) / statistics.median(samples[names[1]])
    print("ratio %s / %s (medians): %.2f" % (names[0], names[1], ratio))
