#!/usr/bin/env python3
"""Kalvrex on large inputs, at N and 2N, against the cost of its child starts.

Run through bench/scale.sh, which puts this script in a PID namespace of its
own so that the processes a run starts can be counted (pids there are given
out one after the other). For each input and size it prints the wall time,
headers (or records) per second, the children started, the peak RSS and the
CPU time of the kalvrex process alone, and the floor: the same number of
child starts made by bench's child_floor, which does nothing else.

Inputs (sizes from the environment, defaults in brackets):
  inbox   one directory of SCALE_N [2000] headers of plain files
  areas   SCALE_AREAS [1000] echo areas of 10 headers each
  saved   a saved-headers file of SCALE_RECORDS [100000] records over
          SCALE_SAVED_AREAS [2000] areas, each record's file in its area
  2N doubles the headers, the areas and the records (not the saved file's
  areas, so that the filebox lines searched per record stay the same).
Each runs with no-op children (COMSPEC=/bin/true) and with the kit (COMSPEC
unset: the built-in interpreter starts the kit's programs); the saved file
through the kit holds SCALE_KIT_RECORDS [5000] records (and twice that),
since each record costs a kit archiver's start. Last, SCALE_KIT
[1000] headers of 100 KB files through the kit against zip -0 making the
same archives one by one, with and without a sync of each archive.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
N = int(os.environ.get("SCALE_N", "2000"))
AREAS = int(os.environ.get("SCALE_AREAS", "1000"))
RECORDS = int(os.environ.get("SCALE_RECORDS", "100000"))
SAVED_AREAS = int(os.environ.get("SCALE_SAVED_AREAS", "2000"))
KIT_HEADERS = int(os.environ.get("SCALE_KIT", "1000"))
KIT_RECORDS = int(os.environ.get("SCALE_KIT_RECORDS", "5000"))
COUNTING = os.getpid() == 1  # in a PID namespace of our own
TICK = os.sysconf("SC_CLK_TCK")


def header(area, subject, name):
    return f"Area:   {area}\r\nSubj:   {subject}\r\nFile:   {name}\r\n"


def write(path, text, mode="w"):
    with open(path, mode, newline="") as out:
        out.write(text)


def make_home(root, cfg_lines):
    home = os.path.join(root, "home")
    os.makedirs(home)
    shutil.copy(os.path.join(BUILD, "kalvrex"), home)
    write(os.path.join(home, "kalvrex.cfg"), "".join(line + "\r\n" for line in cfg_lines))
    return home


def make_headers(directory, count, prefix, area, size=5, digits=5):
    os.makedirs(directory, exist_ok=True)
    for i in range(count):
        name = f"{prefix}{i:0{digits}d}"
        write(os.path.join(directory, name + ".HDR"), header(area, f"File {name}", name + ".TXT"))
        write(os.path.join(directory, name + ".TXT"), "x" * size)


def inbox(root, scale):
    make_home(root, ["UseAUUEcfg NO", "MainBox ..\\IN", "DelHdr YES"])
    make_headers(os.path.join(root, "IN"), N * scale, "H", "R50.IN")
    return ["/h"], N * scale


def areas(root, scale):
    count = AREAS * scale
    lines = ["UseAUUEcfg NO", "MainBox ..\\IN", "DelHdr YES"]
    lines += [f"filebox AREA{j:05d} ..\\AREAS\\A{j:05d}" for j in range(count)]
    make_home(root, lines)
    os.makedirs(os.path.join(root, "IN"))
    for j in range(count):
        # Names of eight characters, as DOS has them: a longer one is cut
        # to its first twelve and never found.
        make_headers(os.path.join(root, "AREAS", f"A{j:05d}"), 10, f"{j:05d}", f"AREA{j:05d}",
                     digits=3)
    return ["/h"], count * 10


def saved(root, scale, kit=False):
    records = (min(RECORDS, KIT_RECORDS) if kit else RECORDS) * scale
    lines = ["UseAUUEcfg NO", "MainBox ..\\IN", "DelHdr YES"]
    lines += [f"filebox AREA{j:05d} ..\\AREAS\\A{j:05d}" for j in range(SAVED_AREAS)]
    home = make_home(root, lines)
    os.makedirs(os.path.join(root, "IN"))
    for j in range(SAVED_AREAS):
        os.makedirs(os.path.join(root, "AREAS", f"A{j:05d}"))
    with open(os.path.join(home, "saved.txt"), "w", newline="") as out:
        for i in range(records):
            area = i % SAVED_AREAS
            out.write(header(f"AREA{area:05d}", f"Saved file {i}", f"S{i:07d}.TXT"))
            write(os.path.join(root, "AREAS", f"A{area:05d}", f"S{i:07d}.TXT"), "x" * 5)
    return ["saved.txt"], records


class Sampler(threading.Thread):
    """Reads VmHWM of the process being measured, every 5 ms: its own peak
    RSS, which wait4's figure (the largest of it and its children) is not."""

    def __init__(self):
        super().__init__(daemon=True)
        self.pid = None
        self.name = None
        self.peak = 0
        self.lock = threading.Lock()

    def watch(self, pid, name=None):
        with self.lock:
            self.pid, self.name, self.peak = pid, name, 0

    def stop(self):
        with self.lock:
            self.pid = None
            return self.peak

    def run(self):
        while True:
            with self.lock:
                pid, name = self.pid, self.name
            if pid is not None:
                try:
                    with open(f"/proc/{pid}/status") as status:
                        lines = status.readlines()
                    # Until the exec, the process is a copy of this script.
                    if lines and lines[0].split()[1:] != [name]:
                        lines = []
                    for line in lines:
                        if line.startswith("VmHWM:"):
                            kib = int(line.split()[1])
                            with self.lock:
                                if pid == self.pid:
                                    self.peak = max(self.peak, kib)
                except OSError:
                    pass
            time.sleep(0.005)


SAMPLER = Sampler()


def probe():
    """The next pid given out in this namespace."""
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    os.waitpid(pid, 0)
    return pid


def measure(argv, cwd, env, expected_exit=0):
    """Runs argv; wall seconds, children started, peak RSS (KiB) and CPU
    seconds of the process alone, total CPU seconds with its children."""
    before = probe() if COUNTING else 0
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        fd = os.open(os.devnull, os.O_RDWR)
        os.dup2(fd, 0)
        os.dup2(fd, 1)
        os.dup2(fd, 2)
        os.execve(argv[0], argv, env)
    SAMPLER.watch(pid, os.path.basename(argv[0])[:15])
    os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
    wall = time.perf_counter() - start
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    own_cpu = (int(fields[11]) + int(fields[12])) / TICK  # utime, stime
    _, status, usage = os.wait4(pid, 0)
    peak = SAMPLER.stop()
    children = probe() - before - 2 if COUNTING else None
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != expected_exit:
        print(f"  ({argv[0]} ended with status {status:#x})", file=sys.stderr)
    return wall, children, peak, own_cpu, usage.ru_utime + usage.ru_stime


def environment(kit):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "NO_COLOR": "1", "HOME": "/tmp"}
    if kit:
        env["KALVREX_PATH"] = os.path.join(BUILD, "kit")
    else:
        env["COMSPEC"] = "/bin/true"
    return env


# What the program gives its command interpreter: one argument, the DOS
# command tail. /bin/true does more with one argument than with none (it
# looks whether it is --help), so the floors start it with the same.
COMMAND_TAIL = " /c rar a -o- -av- -c- -std H00001.rar H00001.TXT file_id.diz H00001.HDR "


def run_input(make, scale, kit, results):
    template = tempfile.mkdtemp(prefix="kalvrex-scale-")
    header_floor = None
    try:
        args, units = make(template, scale, kit) if make is saved else make(template, scale)
        home = os.path.join(template, "home")
        # No-op children make no archive: every file is kept, which ends
        # the run with 7.
        wall, children, peak, own_cpu, total_cpu = measure(
            [os.path.join(home, "kalvrex")] + args, home, environment(kit), 0 if kit else 7)
        if make is inbox and not kit:
            # No-op children keep every file and header, so the inbound is
            # as it was for the second floor.
            header_floor = measure([os.path.join(BUILD, "bench", "header_floor"), str(units),
                                    os.path.join(template, "IN"),
                                    os.path.join(template, "floor.log"), "/bin/true",
                                    COMMAND_TAIL], "/", environment(False))[0]
    finally:
        shutil.rmtree(template, ignore_errors=True)
    floor = None
    if children is not None and not kit:
        floor = measure([os.path.join(BUILD, "bench", "child_floor"), str(children), "/bin/true",
                         COMMAND_TAIL], "/", environment(False))[0]
    row = (make.__name__, "kit" if kit else "no-op", scale, units, wall, children, floor, peak,
           own_cpu, total_cpu, header_floor)
    results.append(row)
    show(row)


def show(row):
    name, mode, scale, units, wall, children, floor, peak, own_cpu, total_cpu, header_floor = row
    ratio = f"{wall / floor:5.2f}x" if floor else "    -"
    floor_text = f"{floor:7.2f}" if floor else "      -"
    own = f"{100 * own_cpu / wall:4.1f}%" if wall > 0 else "-"
    header_text = (f"{header_floor:7.2f} {header_floor / floor:5.2f}x {wall / header_floor:5.2f}x"
                   if header_floor and floor else "")
    print(f"{name:6} {mode:5} {'2N' if scale == 2 else 'N':2} {units:7d} {wall:8.2f} "
          f"{units / wall:9.0f} {children if children is not None else '-':>8} {floor_text} "
          f"{ratio} {peak / 1024:6.1f} {own_cpu:7.2f} {own:>6} {header_text}", flush=True)


def kit_against_zip():
    """KIT_HEADERS headers of 100 KB files through the kit, against zip -0
    making the same archives (file, file_id.diz, header) one by one."""
    root = tempfile.mkdtemp(prefix="kalvrex-kitzip-")
    try:
        make_home(root, ["UseAUUEcfg NO", "MainBox ..\\IN", "DelHdr YES"])
        make_headers(os.path.join(root, "IN"), KIT_HEADERS, "K", "R50.KIT", size=100 * 1024)
        zip_dir = os.path.join(root, "ZIP")
        shutil.copytree(os.path.join(root, "IN"), zip_dir)
        write(os.path.join(zip_dir, "file_id.diz"), "A description\r\n")
        home = os.path.join(root, "home")
        kit = measure([os.path.join(home, "kalvrex"), "/h"], home, environment(True))
        loop = ('for h in K*.HDR; do n=${h%.HDR}; zip -0 -q "$n.zip" "$n.TXT" file_id.diz "$h"'
                'SYNC; done')
        plain = measure(["/bin/bash", "-c", loop.replace("SYNC", "")], zip_dir, dict(os.environ))
        for f in os.listdir(zip_dir):
            if f.endswith(".zip"):
                os.remove(os.path.join(zip_dir, f))
        synced = measure(["/bin/bash", "-c", loop.replace("SYNC", '; sync "$n.zip"')], zip_dir,
                         dict(os.environ))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"\n{KIT_HEADERS} headers of 100 KB files:")
    print(f"  kalvrex with the kit  {kit[0]:7.2f} s  (kalvrex's own CPU {kit[3]:.2f} s, "
          f"{100 * kit[3] / kit[0]:.1f}% of the wall time; peak RSS {kit[2] / 1024:.1f} MiB)")
    print(f"  zip -0 one by one     {plain[0]:7.2f} s  ratio {kit[0] / plain[0]:.2f}")
    print(f"  zip -0 and a sync     {synced[0]:7.2f} s  ratio {kit[0] / synced[0]:.2f}  "
          f"(the syncs: {synced[0] - plain[0]:.2f} s)")


def main():
    for program in ("kalvrex", "bench/child_floor", "bench/header_floor", "kit/rar"):
        if not os.access(os.path.join(BUILD, program), os.X_OK):
            sys.exit(f"scale: {BUILD}/{program} is not built")
    SAMPLER.start()
    if not COUNTING:
        print("(not in a PID namespace of its own: children and the floor are not counted)")
    print("input  mode  sz   units   wall s  units/s children floor s  ratio RSSMiB  own s  own%"
          "  hdr-floor s  /floor  kalvrex/hdr-floor")
    results = []
    for make in INPUTS:
        for kit in (False, True):
            for scale in (1, 2):
                run_input(make, scale, kit, results)
    print("\n2N/N wall time:")
    for make in INPUTS:
        for mode in ("no-op", "kit"):
            walls = {r[2]: r[4] for r in results if r[0] == make.__name__ and r[1] == mode}
            print(f"  {make.__name__:6} {mode:5} {walls[2] / walls[1]:.2f}")
    if WITH_ZIP:
        kit_against_zip()


# SCALE_ONLY: some of inbox,areas,saved,zip (default all), to rerun a part.
ONLY = os.environ.get("SCALE_ONLY", "inbox,areas,saved,zip").split(",")
INPUTS = [make for make in (inbox, areas, saved) if make.__name__ in ONLY]
WITH_ZIP = "zip" in ONLY

if __name__ == "__main__":
    main()
