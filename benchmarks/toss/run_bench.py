#!/usr/bin/env python3
"""Whole-program benchmark of the tosser.

Builds an empty store, writes N echomail messages (three areas, ~1.5 kB
bodies, MSGID on all, REPLY on every fourth, SEEN-BY and PATH) as type 2+
packets of 1000 messages from one link, then measures:
  * the import against `cp -r` of the same packets, the same way: both
    as a child process, the packets warm in the page cache, neither
    followed by sync, in alternating rounds of one run; the medians and
    their ratio are reported,
  * toss SCAN of N new local texts (export),
  * crashmail tossing the same packets into JAM areas, when installed,
  * the pack pass that puts the exported packets into a ZIP bundle for the
    link, against `zip -j -q` of the same packets (the archiver record's
    own command) in alternating rounds; the pack pass is a SCAN with nothing
    new to export whose outbound holds the packets, less the same SCAN with
    an empty outbound, so the tosser's start and area scan are left out.
Peak RSS is taken from /usr/bin/time when present. The processor time
(user + system) of each child comes from the kernel's accounting of
reaped children, in microseconds; on a busy machine it shows the cost
better than the wall clock, so its ratio is given beside it.
usage: run_bench.py <toss binary> [messages ...]   (default 10000 50000)
"""
import os, resource, shutil, struct, subprocess, sys, tempfile, time

AREAS = ["BENCH.ONE", "BENCH.TWO", "BENCH.THREE"]


def put_str(buf, at, width, text):
    b = text.encode("latin-1")[: width - 1]
    buf[at:at + width] = b + b"\0" * (width - len(b))


def make_store(d, capacity):
    os.makedirs(os.path.join(d, "dat"))
    os.makedirs(os.path.join(d, "in"))
    os.makedirs(os.path.join(d, "out"))
    s = bytearray(2283)
    struct.pack_into("<H", s, 0, 7)
    struct.pack_into("<I", s, 4, 0x5A00)
    struct.pack_into("<I", s, 12, 1)
    struct.pack_into("<H", s, 110, 10)
    struct.pack_into("<H", s, 114, 1)
    struct.pack_into("<H", s, 124, 10)
    struct.pack_into("<H", s, 126, 520)
    struct.pack_into("<H", s, 140, capacity)
    put_str(s, 353, 67, "out\\")
    put_str(s, 420, 67, "in\\")
    put_str(s, 635, 52, "Bench BBS")
    struct.pack_into("<4H", s, 1155, 2, 201, 100, 0)
    with open(os.path.join(d, "dat/system.dat"), "wb") as f:
        f.write(s + bytes(capacity * 4))
    names = bytearray(769 * 36)
    put_str(names, 36, 36, "Sysop")
    for i, tag in enumerate(AREAS):
        put_str(names, (513 + i) * 36, 36, tag)
    open(os.path.join(d, "dat/names.dat"), "wb").write(names)
    conf = bytearray(769 * 235)
    lists = bytearray()
    for n in list(range(1, 11)) + list(range(513, 769)):
        at = n * 235
        struct.pack_into("<I", conf, at + 16, len(lists))
        struct.pack_into("<H", conf, at + 104, 0xFFFF)
        lists += bytes(32)
        if 513 <= n < 513 + len(AREAS):
            conf[at + 114] = 2  # ISO 8859-1
            conf[at + 117] = 2  # echo
            struct.pack_into("<H", conf, at + 102, 1)
            conf[at + 122] = 0
            put_str(conf, at + 154, 81, AREAS[n - 513])
    open(os.path.join(d, "dat/confhead.dat"), "wb").write(conf)
    open(os.path.join(d, "dat/confmsg.dat"), "wb").write(lists)
    open(os.path.join(d, "dat/msghdr.dat"), "wb").close()
    open(os.path.join(d, "dat/msgtxt.dat"), "wb").close()
    write_fido(d, [])


ZIP = ("ZIP", "504b0304", "zip -j -q %a %f", "unzip -j -n -qq %a")


def write_fido(d, archivers):
    """One link, 2:201/200, packing with the first archiver; none listed
    leaves its packets unpacked in the outbound."""
    link = bytearray(90)
    struct.pack_into("<4H", link, 0, 2, 201, 200, 0)
    records = b""
    for name, signature, pack, unpack in archivers:
        a = bytearray(201)
        put_str(a, 4, 14, name)
        put_str(a, 18, 21, signature)
        put_str(a, 39, 81, pack)
        put_str(a, 120, 81, unpack)
        records += a
    open(os.path.join(d, "dat/fido.dat"), "wb").write(
        b"FDAT1\0" + struct.pack("<H", 1) + link + struct.pack("<H", len(archivers)) + records + bytes(7))


def packet_header():
    h = bytearray(58)
    struct.pack_into("<HHHHHHHHHHHH", h, 0, 200, 100, 2024, 0, 1, 12, 0, 0, 0, 2, 201, 201)
    h[24] = 0x7A
    struct.pack_into("<H", h, 40, 0x0100)
    struct.pack_into("<HHHHH", h, 44, 1, 2, 2, 0, 0)
    return bytes(h)


LINE = "Detta är en rad med lite text i, på svenska och så vidare.\r"


def message(i):
    area = AREAS[i % 3]
    body = "".join(LINE for _ in range(25))  # ~1.5 kB
    reply = "\x01REPLY: 2:201/200 %08x\r" % (i - 3) if i % 4 == 3 else ""
    text = ("AREA:%s\r\x01MSGID: 2:201/200 %08x\r%s%s--- bench\r * Origin: Peer (2:201/200)\r"
            "SEEN-BY: 201/100 200 300 202/1 2 3\r\x01PATH: 201/300 200\r") % (area, i, reply, body)
    date = "%02d Jan 24  12:%02d:%02d" % (1 + i % 28, (i // 60) % 60, i % 60)
    return (struct.pack("<7H", 2, 200, 100, 201, 201, 0, 0) + date.encode() + b"\0"
            + b"All\0" + ("Writer %d" % (i % 97)).encode() + b"\0"
            + ("Subject %d" % i).encode() + b"\0" + text.encode("latin-1") + b"\0")


def write_packets(d, n):
    total = 0
    for p in range(0, n, 1000):
        data = packet_header() + b"".join(message(i) for i in range(p, min(n, p + 1000))) + b"\0\0"
        path = os.path.join(d, "%08X.PKT" % (p // 1000 + 1))
        open(path, "wb").write(data)
        total += len(data)
    return total


def timed(cmd, cwd, env=None):
    """Runs cmd; returns (seconds elapsed, peak RSS in kB or "?", processor seconds)."""
    wrap = ["/usr/bin/time", "-f", "%M"] if os.path.exists("/usr/bin/time") else []
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.monotonic()
    r = subprocess.run(wrap + cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    elapsed = time.monotonic() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    rss = r.stderr.strip().splitlines()[-1] if wrap and r.stderr.strip() else "?"
    if r.returncode != 0:
        print("  command failed:", cmd, r.stderr[-500:])
    return elapsed, rss, cpu


def clear_imported_flags(d):
    path = os.path.join(d, "dat/msghdr.dat")
    h = bytearray(open(path, "rb").read())
    for at in range(0, len(h), 231):
        h[at + 32] &= ~0x10 & 0xFF
    open(path, "wb").write(h)


def crashmail_time(d, src):
    if not shutil.which("crashmail"):
        return None
    c = os.path.join(d, "cm")
    for sub in ("inb", "outb", "tmp", "pkt", "jam"):
        os.makedirs(os.path.join(c, sub))
    cfg = ["SYSOP \"Bench\"", "LOGFILE \"%s/log\"" % c, "LOGLEVEL 1", "DUPEFILE \"%s/dupes\" 2000" % c,
           "DUPEMODE BAD", "DEFAULTZONE 2", "INBOUND \"%s/inb\"" % c, "OUTBOUND \"%s/outb\"" % c,
           "TEMPDIR \"%s/tmp\"" % c, "CREATEPKTDIR \"%s/tmp\"" % c, "PACKETDIR \"%s/pkt\"" % c,
           "AKA 2:201/100.0", "DOMAIN \"FidoNet\"", "NODE 2:201/200.0 \"\" \"\"",
           "NETMAIL \"NETMAIL\" 2:201/100.0 JAM \"%s/jam/netmail\"" % c,
           "AREA \"BAD\" 2:201/100.0 JAM \"%s/jam/bad\"" % c]
    for tag in AREAS:
        cfg += ["AREA \"%s\" 2:201/100.0 JAM \"%s/jam/%s\"" % (tag, c, tag), "EXPORT 2:201/200.0"]
    open(os.path.join(c, "crashmail.prefs"), "w").write("\n".join(cfg) + "\n")
    for f in os.listdir(src):
        shutil.copy(os.path.join(src, f), os.path.join(c, "inb", f))
    return timed(["crashmail", "SETTINGS", os.path.join(c, "crashmail.prefs"), "TOSS"], c)


ROUNDS = 3
PACK_ROUNDS = 5  # a pack pass is short, so more rounds steady its median


def bundle_times(toss, top, d, env):
    """Times zip alone and the tosser's pack pass on the packets the export
    left in the outbound. Returns None when there is nothing to pack or zip
    is missing."""
    out = os.path.join(d, "out")
    names = sorted(f for f in os.listdir(out) if f.upper().endswith(".PKT"))
    if not names or not shutil.which("zip"):
        return None
    keep = os.path.join(top, "exported")
    os.makedirs(keep)
    for f in names:
        shutil.move(os.path.join(out, f), os.path.join(keep, f))
    size = sum(os.path.getsize(os.path.join(keep, f)) for f in names)
    write_fido(d, [ZIP])
    log = os.path.join(d, "TOSS.LOG")

    def clean_outbound():
        # Every round makes a new bundle: one of today's, found again through
        # its attach message or flow file, would be extended instead.
        for f in os.listdir(out):
            os.remove(os.path.join(out, f))
        for f in os.listdir(d):
            if f.upper().endswith(".MSG"):
                os.remove(os.path.join(d, f))

    zips, zipCpus, packs, packCpus, idles, idleCpus = [], [], [], [], [], []
    calls, zipSize, bundleSize, left = 0, 0, 0, 0
    for r in range(PACK_ROUNDS):
        z = os.path.join(top, "zip%d" % r)
        os.makedirs(z)
        for f in names:
            shutil.copy(os.path.join(keep, f), os.path.join(z, f))
        t, _, c = timed(["zip", "-j", "-q", os.path.join(z, "bundle.zip")] + [os.path.join(z, f) for f in names], z)
        zips.append(t)
        zipCpus.append(c)
        zipSize = os.path.getsize(os.path.join(z, "bundle.zip"))
        shutil.rmtree(z)
        clean_outbound()
        t, _, c = timed([toss, "SCAN"], d, env)
        idles.append(t)
        idleCpus.append(c)
        for f in names:
            shutil.copy(os.path.join(keep, f), os.path.join(out, f))
        logged = os.path.getsize(log)
        t, _, c = timed([toss, "SCAN"], d, env)
        packs.append(t)
        packCpus.append(c)
        with open(log, "rb") as f:
            f.seek(logged)
            calls = f.read().count(b"(Packing with ZIP)")
        bundles = [f for f in os.listdir(out) if f[-4] == "." and f[-3:-1].upper() in ("MO", "TU", "WE", "TH", "FR", "SA", "SU")]
        bundleSize = sum(os.path.getsize(os.path.join(out, f)) for f in bundles)
        left = sum(1 for f in os.listdir(out) if f.upper().endswith(".PKT"))
    clean_outbound()
    bundling = median([p - i for p, i in zip(packs, idles)])
    bundlingCpu = median([p - i for p, i in zip(packCpus, idleCpus)])
    return dict(packets=len(names), size=size, zip=median(zips), zipCpu=median(zipCpus), zipSize=zipSize,
                pack=median(packs), idle=median(idles), bundling=bundling, bundlingCpu=bundlingCpu,
                calls=calls, bundleSize=bundleSize, left=left)


def median(values):
    v = sorted(values)
    return v[len(v) // 2]


def run(toss, n):
    top = tempfile.mkdtemp(prefix="toss_bench_")
    try:
        base = os.path.join(top, "base")
        make_store(base, min(65000, n + 1000))
        src = os.path.join(top, "src")
        os.makedirs(src)
        size = write_packets(src, n)
        cps, imps, cpCpus, impCpus = [], [], [], []
        for r in range(ROUNDS):
            # cp and the import take turns, each on the same warm packets.
            target = os.path.join(top, "copy%d" % r)
            cpTime, _, cpCpu = timed(["cp", "-r", src, target], top)
            cps.append(cpTime)
            cpCpus.append(cpCpu)
            shutil.rmtree(target)
            d = os.path.join(top, "store%d" % r)
            shutil.copytree(base, d)
            for f in os.listdir(src):
                shutil.copy(os.path.join(src, f), os.path.join(d, "in", f))
            env = dict(os.environ, KVIX=d)
            imp, imp_rss, impCpu = timed([toss, "TOSS"], d, env)
            imps.append(imp)
            impCpus.append(impCpu)
            if r + 1 < ROUNDS:
                shutil.rmtree(d)
        cp, imp = median(cps), median(imps)
        count = os.path.getsize(os.path.join(d, "dat/msghdr.dat")) // 231
        clear_imported_flags(d)
        exp, exp_rss, _ = timed([toss, "SCAN"], d, env)
        exported = sum(os.path.getsize(os.path.join(d, "out", f)) for f in os.listdir(os.path.join(d, "out")))
        cm = crashmail_time(d, src)
        bz = bundle_times(toss, top, d, env)
        print("%6d messages, %.1f MB of packets, medians of %d alternating rounds" % (n, size / 1e6, ROUNDS))
        print("  cp -r of the packets   %7.3f s" % cp)
        print("  toss TOSS (import)     %7.3f s  %8.0f msgs/s  peak RSS %s kB  stored %d  = %.1f x cp" %
              (imp, n / imp, imp_rss, count, imp / cp))
        if median(cpCpus) > 0:
            print("  processor time         cp %.3f s  toss %.3f s  = %.1f x cp" %
                  (median(cpCpus), median(impCpus), median(impCpus) / median(cpCpus)))
        print("  toss SCAN (export)     %7.2f s  %8.0f msgs/s  peak RSS %s kB  %.1f MB written" %
              (exp, count / exp, exp_rss, exported / 1e6))
        if cm:
            print("  crashmail TOSS (JAM)   %7.2f s  %8.0f msgs/s  peak RSS %s kB" % (cm[0], n / cm[0], cm[1]))
        if bz:
            print("  bundling with zip, medians of %d alternating rounds, %d packet(s), %.1f MB" %
                  (PACK_ROUNDS, bz["packets"], bz["size"] / 1e6))
            print("  zip -j -q alone        %7.3f s  one call for all packets  %.2f MB bundle" %
                  (bz["zip"], bz["zipSize"] / 1e6))
            print("  toss SCAN packing      %7.3f s  less %.3f s with an empty outbound  %.2f MB bundle" %
                  (bz["pack"], bz["idle"], bz["bundleSize"] / 1e6))
            print("  toss bundling          %7.3f s  = %.2f x zip (at most 1.10)  %d zip call(s) for %d packet(s), "
                  "one per packet%s%s" %
                  (bz["bundling"], bz["bundling"] / bz["zip"], bz["calls"], bz["packets"],
                   " where zip alone takes all in one" if bz["calls"] > 1 else "",
                   "" if bz["left"] == 0 else "  %d packet(s) left unpacked" % bz["left"]))
            if bz["zipCpu"] > 0:
                print("  processor time         zip %.3f s  toss bundling %.3f s  = %.2f x zip" %
                      (bz["zipCpu"], bz["bundlingCpu"], bz["bundlingCpu"] / bz["zipCpu"]))
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    toss = os.path.abspath(sys.argv[1])
    for n in [int(a) for a in sys.argv[2:]] or [10000, 50000]:
        run(toss, n)
