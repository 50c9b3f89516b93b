#!/usr/bin/python3
"""One model run of 1500 days from Python against the same run in C++, and
10 000 runs in a Python loop.

    /usr/bin/python3 bench/python_run.py [BUILD]      (BUILD: build/ by default)

The C++ figure comes from BUILD/bench/tolvane_bench_pyrun (BM_Run1500, the
same record and parameters). Times are processor times, the least of a few
repeats: on a machine shared with other work wall times say little.
"""
import json
import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
sys.path.insert(0, os.path.join(BUILD, "python"))
import tolvane  # noqa: E402

SHARED = os.environ.get("TOLVANE_SHARED_DATA", os.path.join(HERE, "..", "..", "shared", "data"))
DAYS = 1500
PARAMS = [120, 60, 2.5, 3, 0.25]  # those of BM_Run1500


def cpp_run_times():
    """Processor time of one run in C++, microseconds: without and with PET."""
    done = subprocess.run([os.path.join(BUILD, "bench", "tolvane_bench_pyrun"),
                           "--benchmark_format=json", "--benchmark_repetitions=5",
                           "--benchmark_report_aggregates_only=true"],
                          capture_output=True, text=True, check=True,
                          env={**os.environ, "TOLVANE_SHARED_DATA": SHARED})
    runs = json.loads(done.stdout)["benchmarks"]
    return [min(b["cpu_time"] for b in runs if b["run_name"] == "BM_Run1500/%d" % arg
                and b["aggregate_name"] in ("mean", "median")) for arg in (0, 1)]


def per_call(call, calls=3000, repeats=5):
    """Least processor time of one call, microseconds."""
    best = float("inf")
    for _ in range(repeats):
        start = time.process_time_ns()
        for _ in range(calls):
            call()
        best = min(best, (time.process_time_ns() - start) / calls / 1000)
    return best


def main():
    record = tolvane.read_table(os.path.join(SHARED, "catchments", "mopex_25.csv"),
                                date_columns="1,2,3", rain_column=4, runoff_column=6,
                                pet_column=5, start="1980-01-01")
    rain, runoff, pet = (record[k][:DAYS] for k in ("rain", "runoff", "pet"))
    plain = tolvane.Forcing(rain, runoff=runoff)
    with_pet = tolvane.Forcing(rain, pet, runoff=runoff)
    model = tolvane.Model(*PARAMS)
    params = np.array(PARAMS, dtype=float)
    out = np.empty(DAYS)
    cpp = cpp_run_times()
    print("one run of %d days, processor time per run:" % DAYS)
    print("  C++ (GivenRun)                       %7.2f us" % cpp[0])
    for name, call, reference in (
            ("Python, run(list, forcing)", lambda: tolvane.run(PARAMS, plain), cpp[0]),
            ("Python, run(array, forcing)", lambda: tolvane.run(params, plain), cpp[0]),
            ("Python, run(Model, forcing)", lambda: tolvane.run(model, plain), cpp[0]),
            ("Python, run(array, forcing, out)", lambda: tolvane.run(params, plain, out), cpp[0]),
            ("Python, with PET, run(list, forcing)", lambda: tolvane.run(PARAMS, with_pet),
             cpp[1])):
        spent = per_call(call)
        print("  %-36s %7.2f us  (overhead %+.1f %% of the C++ run)"
              % (name, spent, 100 * (spent - reference) / reference))
    print("  C++ with PET                         %7.2f us" % cpp[1])
    tiny = tolvane.Forcing(rain[:2], runoff=runoff[:2])
    call = per_call(lambda: tolvane.run(PARAMS, tiny), calls=20000)
    print("  the call alone (a run of 2 days)     %7.2f us  (%.1f %% of the C++ run of %d days)"
          % (call, 100 * call / cpp[0], DAYS))

    rng = np.random.default_rng(1)
    sets = [[rng.uniform(10, 500), rng.uniform(1, 100), rng.uniform(0, 5), int(rng.integers(1, 6)),
             rng.uniform(0.01, 1)] for _ in range(10000)]
    for s in sets:
        s[1] = min(s[1], s[0])
    start, wall = time.process_time(), time.perf_counter()
    sse = [float(np.sum((tolvane.run(s, plain) - runoff) ** 2)) for s in sets]
    spent, walled = time.process_time() - start, time.perf_counter() - wall
    print("10000 runs of %d days in a Python loop (each with its sum of squares): "
          "%.2f s processor time (%.1f us a run), %.2f s wall; best sum of squares %.3f"
          % (DAYS, spent, 1e6 * spent / len(sets), walled, min(sse)))


if __name__ == "__main__":
    main()
