#!/usr/bin/env python3
"""Ratios of the several-chain kernels (bench/joint_bench.cpp) to the work done
one digest at a time, from one run of engine_bench in JSON:

  build-bench/bench/engine_bench --benchmark_filter='^(md5|sha1|sha256|sha512)/|\\+' \\
      --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \\
      --benchmark_format=json > joint.json
  bench/joint_ratios.py joint.json

Each work's row is its fastest kernel (the one the dispatcher chooses);
"alone" the fastest kernel of the slowest single digest in it (MD5, or SHA-512
for SHA-384 + SHA-512); "separate" the chosen single-chain kernels one after
the other; "update" the joint update the jobs call over the same chunks,
against the kernel alone (what the shared frame adds). Times are CPU times,
medians where the run repeated rows. Below 1: the joint kernel takes less time.
"""
import json
import sys

# work -> the single-digest row it is held against
ALONE = {
    "md5+sha1": "md5",
    "md5+sha256": "md5",
    "md5+sha1+sha256": "md5",
    "md5+md5": "md5",
    "md5+md5+sha1": "md5",
    "sha384+sha512": "sha512",
}


def cpu_times(report):
    """Row name -> CPU time: the median where there are repetitions."""
    times, medians = {}, {}
    for row in report["benchmarks"]:
        if row.get("aggregate_name") == "median":
            medians[row["run_name"]] = row["cpu_time"]
        elif row.get("run_type", "iteration") == "iteration":
            times.setdefault(row["run_name"], row["cpu_time"])
    times.update(medians)
    return times


def fastest(times, work):
    """The fastest kernel row of `work`, leaving out the reference rows."""
    rows = [name for name in times if name.startswith(work + "/")
            and name.split("/", 1)[1] not in ("separate", "openssl", "update")]
    return min(rows, key=times.get) if rows else None


def main(path):
    with open(path) as f:
        times = cpu_times(json.load(f))
    chunk_mb = 65536 / 1e6
    print(f"{'work':<24}{'MB/s':>8}{'alone':>26}{'/alone':>8}{'/separate':>11}{'/openssl':>10}{'update/':>9}")
    for work, single in ALONE.items():
        row, alone = fastest(times, work), fastest(times, single)
        if row is None or alone is None:
            continue
        t = times[row]
        mbps = chunk_mb / (t * 1e-9)
        line = f"{row:<24}{mbps:>8.0f}{alone:>26}{t / times[alone]:>8.2f}"
        for reference in ("separate", "openssl"):
            other = times.get(f"{work}/{reference}")
            line += f"{t / other:>11.2f}" if other else f"{'-':>11}"
        update = times.get(f"{work}/update")
        line += f"{update / t:>9.2f}" if update else f"{'-':>9}"
        print(line)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: joint_ratios.py ENGINE_BENCH.json")
    main(sys.argv[1])
