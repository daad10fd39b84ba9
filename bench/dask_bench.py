#!/usr/bin/env python3
"""Files per second of lumeno.dask.convert on a local cluster of 1 and 2
worker processes against one lumeno-cli convert -r process, each pinned to
the same cores, as a markdown table on stdout.

usage: PYTHONPATH=build/python /usr/bin/python3 bench/dask_bench.py
           [--cli build/lumeno-cli] [--copies N] [--runs N] [--work DIR]
           [--realworld ../shared/realworld/files] [--cores 0,1]

The inputs are N copies of the realworld pictures (folders kept), written
once into DIR/in. Every run converts all of them to PNG into a fresh output
folder; the table shows the median of the runs. The cluster is started
before the runs (its start-up is shown on its own): the conversion rate is
what a cluster that is already up gives, the start-up what a one-off call
of lumeno.dask.convert without a client pays on top.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def make_inputs(realworld, work, copies):
    inputs = os.path.join(work, "in")
    marker = os.path.join(work, "in-%d.done" % copies)
    if not os.path.exists(marker):
        shutil.rmtree(inputs, ignore_errors=True)
        for k in range(copies):
            shutil.copytree(realworld, os.path.join(inputs, "copy%03d" % k))
        open(marker, "w").close()
    return inputs


def timed(fn, runs, out_root):
    times = []
    for r in range(runs):
        out = os.path.join(out_root, "run%d" % r)
        shutil.rmtree(out, ignore_errors=True)
        t0 = time.perf_counter()
        fn(out)
        times.append(time.perf_counter() - t0)
        shutil.rmtree(out, ignore_errors=True)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(top, "build", "lumeno-cli"))
    parser.add_argument("--copies", type=int, default=10)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work", default="/tmp/lumeno-dask-bench")
    parser.add_argument("--realworld", default=os.path.join(top, "..", "shared", "realworld", "files"))
    parser.add_argument("--cores", default=None,
                        help="the two cores to pin to (default: the first two this process may use)")
    args = parser.parse_args()

    import lumeno.dask
    from distributed import Client, LocalCluster

    os.makedirs(args.work, exist_ok=True)
    inputs = make_inputs(args.realworld, args.work, args.copies)
    items, _ = lumeno.dask.plan([inputs], os.path.join(args.work, "out"))
    files = len(items)
    allowed = sorted(os.sched_getaffinity(0))
    cores = [int(c) for c in args.cores.split(",")] if args.cores else allowed[:2]

    rows = []
    for n in (1, 2):
        pinned = set(cores[:n])
        os.sched_setaffinity(0, pinned)  # the workers and lumeno-cli inherit it
        try:
            cli = timed(lambda out: subprocess.run(
                [args.cli, "convert", "-r", "-o", out, "-t", "png", inputs],
                stderr=subprocess.DEVNULL), args.runs, os.path.join(args.work, "cli"))
            t0 = time.perf_counter()
            cluster = LocalCluster(n_workers=n, threads_per_worker=1, processes=True, host="127.0.0.1",
                                   dashboard_address=None, silence_logs=40)
            client = Client(cluster)
            client.wait_for_workers(n)
            startup = time.perf_counter() - t0
            try:
                dask = timed(lambda out: lumeno.dask.convert([inputs], out, "png", client),
                             args.runs, os.path.join(args.work, "dask"))
            finally:
                client.close()
                cluster.close()
        finally:
            os.sched_setaffinity(0, set(allowed))
        rows.append((n, files / cli, files / dask, startup))

    print("| cores | lumeno-cli convert -r (files/s) | lumeno.dask, %s (files/s) | dask / cli | "
          "cluster start-up (s) |" % "workers = cores")
    print("|---|---|---|---|---|")
    for n, cli_rate, dask_rate, startup in rows:
        print("| %d | %.0f | %.0f | %.2f | %.1f |" % (n, cli_rate, dask_rate, dask_rate / cli_rate, startup))
    print()
    print("%d files (%d copies of the realworld pictures, %.1f MB), median of %d runs; pinned to cores %s."
          % (files, args.copies, sum(os.path.getsize(p) for p, _ in items) / 1e6, args.runs,
             ",".join(map(str, cores))))
    print("Per file on one core: lumeno-cli %.2f ms, lumeno.dask %.2f ms." %
          (1000 / rows[0][1], 1000 / rows[0][2]))


if __name__ == "__main__":
    sys.exit(main())
