#!/usr/bin/env python3
"""Wall and CPU ratio of two commands, timed in alternating pairs.

    paired_ratio.py ROUNDS WARMUP OURS PEER

Runs each command WARMUP times untimed, then ROUNDS rounds of one run of
each, back to back, the order swapped every round. Prints the median over
the rounds of ours/peer wall time and of ours/peer CPU time (user + system
of the command and its children).

A shared machine drifts: a neighbour starts, the clock steps down. Timing
every run of one command and then every run of the other (as hyperfine
does) puts the drift into the ratio; a pair run seconds apart sees the same
machine, and the median of the pairs' ratios leaves the odd disturbed pair
out.
"""
import os
import statistics
import subprocess
import sys
import time


def timed(command):
    before = os.times()
    start = time.perf_counter()
    subprocess.run(["bash", "-c", command], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return wall, cpu


def main():
    rounds, warmup = int(sys.argv[1]), int(sys.argv[2])
    ours, peer = sys.argv[3], sys.argv[4]
    for _ in range(warmup):
        timed(ours)
        timed(peer)
    wall_ratios, cpu_ratios = [], []
    for round_number in range(rounds):
        if round_number % 2 == 0:
            ours_time, peer_time = timed(ours), timed(peer)
        else:
            peer_time, ours_time = timed(peer), timed(ours)
        wall_ratios.append(ours_time[0] / peer_time[0])
        cpu_ratios.append(ours_time[1] / peer_time[1] if peer_time[1] > 0 else float("inf"))
    print(f"{statistics.median(wall_ratios):.4f} {statistics.median(cpu_ratios):.4f}")


if __name__ == "__main__":
    main()
