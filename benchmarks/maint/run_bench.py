#!/usr/bin/env python3
"""Benchmark of the maintenance run against a plain copy of the store.

Builds the store once (maint_bench_store: 65 528 texts, ~100 MB of bodies,
500 users, half of the texts past their lifetime) into a cache directory,
then alternates, on fresh copies of it made outside the measured time:
  * cp -r of its "dat" directory,
  * kvixsetup maint on the copy.
  * the same cp -r followed by sync of every copied file, since the run
    syncs every file it writes before it puts it in place.
Each is run ROUNDS times; the median wall time of each, the ratios (the
target is 3 x the copy) and the peak resident memory of kvixsetup (target
under 64 MB, from the kernel's rusage of the child) are printed.
usage: run_bench.py <kvixsetup> <maint_bench_store> [rounds]   (default 3)
"""
import os, shutil, statistics, subprocess, sys, tempfile, time

STALE = 12 * 3600  # the lifetimes are counted from the build: a cache ages


def run(cmd):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("%s failed: %s" % (cmd[0], proc.stderr.read().decode(errors="replace")))
    return elapsed, usage.ru_maxrss  # kB on Linux


def main():
    kvixsetup, builder = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    cache = os.path.join(os.environ.get("KVIX_BENCH_CACHE", os.path.dirname(os.path.dirname(kvixsetup))), "maint_bench_cache")
    stamp = os.path.join(cache, "built_at")
    built = int(open(stamp).read()) if os.path.exists(stamp) else 0
    if time.time() - built > STALE:
        shutil.rmtree(cache, ignore_errors=True)
        now = int(time.time())
        t, _ = run([builder, cache, str(now)])
        open(stamp, "w").write(str(now))
        print("built the store in %.1f s" % t)
    size = sum(os.path.getsize(os.path.join(cache, "dat", f)) for f in os.listdir(os.path.join(cache, "dat")))
    print("store: %.1f MB in dat/" % (size / 1e6))
    scratch = tempfile.mkdtemp(prefix="maint_bench_")
    copies, synced, maints, peaks = [], [], [], []
    try:
        for r in range(rounds):
            target = os.path.join(scratch, "copy")
            shutil.rmtree(target, ignore_errors=True)
            os.makedirs(target)
            subprocess.run(["sync"], check=True)  # nobody's dirty pages in the measured time
            t, _ = run(["cp", "-r", os.path.join(cache, "dat"), target])
            copies.append(t)
            shutil.rmtree(target)
            os.makedirs(target)
            subprocess.run(["sync"], check=True)
            t1, _ = run(["cp", "-r", os.path.join(cache, "dat"), target])
            files = [os.path.join(target, "dat", f) for f in os.listdir(os.path.join(target, "dat"))]
            t2, _ = run(["sync"] + files)
            synced.append(t1 + t2)
            store = os.path.join(scratch, "store")
            shutil.rmtree(store, ignore_errors=True)
            shutil.copytree(cache, store)
            subprocess.run(["sync"], check=True)
            t, peak = run([kvixsetup, "maint", store])
            maints.append(t)
            peaks.append(peak)
            print("round %d: cp -r dat %.2f s, with sync %.2f s, kvixsetup maint %.2f s, peak %.1f MB"
                  % (r + 1, copies[-1], synced[-1], t, peak / 1024))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    c, cs, m = statistics.median(copies), statistics.median(synced), statistics.median(maints)
    print("median: cp -r dat %.2f s, with sync %.2f s, kvixsetup maint %.2f s (%.2f x the copy, %.2f x the synced copy), peak %.1f MB"
          % (c, cs, m, m / c, m / cs, max(peaks) / 1024))


if __name__ == "__main__":
    main()
