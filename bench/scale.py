#!/usr/bin/env python3
"""Kalvrex on large inputs, at N and 2N, against the cost of its child starts
and against the least file work the job needs.

Run through bench/scale.sh, which puts this script in a PID namespace of its
own so that the processes a run starts can be counted (pids there are given
out one after the other). For each input and size it prints the wall time,
headers (or records) per second, the children started, the peak RSS and the
CPU time of the kalvrex process alone, and two floors: the child floor (the
same number of child starts made by bench's child_floor, which does nothing
else) and the work floor (header_floor or saved_floor: those starts and the
least file work per header or record, on the very input).

Inputs (sizes from the environment, defaults in brackets):
  inbox      one directory of SCALE_N [8000] headers of plain files
  areas      SCALE_AREAS [1000] echo areas of 10 headers each
  saved      a saved-headers file of SCALE_RECORDS [100000] records over
             SCALE_SAVED_AREAS [2000] areas, each record's file in its area
  saved-few  the same records over SCALE_SAVED_FEW_AREAS [20] areas
  2N doubles the headers, the areas and the records (not the saved file's
  areas, so that the filebox lines searched per record stay the same).
Each runs with no-op children (COMSPEC=/bin/true) and with the kit (COMSPEC
unset: the built-in interpreter starts the kit's programs); the saved file
through the kit holds SCALE_KIT_RECORDS [5000] records (and twice that),
since each record costs a kit archiver's start. Each row runs several
times (3 with no-op children, 2 with the kit, 1 for the saved walks with
no-op children, whose runs take minutes each; SCALE_REPEAT sets one count
for every row) and keeps the run of least wall time, with the floors that
ran beside it, and the highest peak RSS. Last, SCALE_KIT [1000] headers of
100 KB files through the kit against zip -0 making the same archives one
by one, with and without a sync of each archive.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
N = int(os.environ.get("SCALE_N", "8000"))
AREAS = int(os.environ.get("SCALE_AREAS", "1000"))
RECORDS = int(os.environ.get("SCALE_RECORDS", "100000"))
SAVED_AREAS = int(os.environ.get("SCALE_SAVED_AREAS", "2000"))
SAVED_FEW_AREAS = int(os.environ.get("SCALE_SAVED_FEW_AREAS", "20"))
REPEAT = os.environ.get("SCALE_REPEAT")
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


def write_dirs(root, dirs):
    """The list of directories header_floor works through."""
    path = os.path.join(root, "floor-dirs.txt")
    write(path, "".join(d + "\n" for d in dirs))
    return path


def header_floor_argv(root, dirs):
    return [os.path.join(BUILD, "bench", "header_floor"), write_dirs(root, dirs),
            os.path.join(root, "floor.log"), "/bin/true", COMMAND_TAIL]


def inbox(root, scale, kit):
    make_home(root, ["UseAUUEcfg NO", "MainBox ..\\IN", "DelHdr YES"])
    make_headers(os.path.join(root, "IN"), N * scale, "H", "R50.IN")
    return ["/h"], N * scale, header_floor_argv(root, [os.path.join(root, "IN")])


def areas(root, scale, kit):
    count = AREAS * scale
    lines = ["UseAUUEcfg NO", "MainBox ..\\IN", "DelHdr YES"]
    lines += [f"filebox AREA{j:05d} ..\\AREAS\\A{j:05d}" for j in range(count)]
    make_home(root, lines)
    os.makedirs(os.path.join(root, "IN"))
    dirs = []
    for j in range(count):
        # Names of eight characters, as DOS has them: a longer one is cut
        # to its first twelve and never found.
        dirs.append(os.path.join(root, "AREAS", f"A{j:05d}"))
        make_headers(dirs[-1], 10, f"{j:05d}", f"AREA{j:05d}", digits=3)
    return ["/h"], count * 10, header_floor_argv(root, dirs)


def saved_over(area_count, root, scale, kit):
    records = (min(RECORDS, KIT_RECORDS) if kit else RECORDS) * scale
    lines = ["UseAUUEcfg NO", "MainBox ..\\IN", "DelHdr YES"]
    lines += [f"filebox AREA{j:05d} ..\\AREAS\\A{j:05d}" for j in range(area_count)]
    home = make_home(root, lines)
    os.makedirs(os.path.join(root, "IN"))
    for j in range(area_count):
        os.makedirs(os.path.join(root, "AREAS", f"A{j:05d}"))
    with open(os.path.join(home, "saved.txt"), "w", newline="") as out:
        for i in range(records):
            area = i % area_count
            out.write(header(f"AREA{area:05d}", f"Saved file {i}", f"S{i:07d}.TXT"))
            write(os.path.join(root, "AREAS", f"A{area:05d}", f"S{i:07d}.TXT"), "x" * 5)
    floor = [os.path.join(BUILD, "bench", "saved_floor"), os.path.join(home, "saved.txt"), home,
             os.path.join(root, "AREAS"), os.path.join(root, "floor.log"), "/bin/true",
             COMMAND_TAIL]
    return ["saved.txt"], records, floor


def saved(root, scale, kit):
    return saved_over(SAVED_AREAS, root, scale, kit)


def saved_few(root, scale, kit):
    return saved_over(SAVED_FEW_AREAS, root, scale, kit)


NAMES = {inbox: "inbox", areas: "areas", saved: "saved", saved_few: "saved-few"}
# The children a work floor starts a unit: the archiver of a header; the
# copy and the archiver of a saved record.
FLOOR_STARTS = {inbox: 1, areas: 1, saved: 2, saved_few: 2}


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


def pids_between(before, after):
    """How many pids were given out after before and before after. Past
    pid_max the kernel goes on from 300: a bench's rows, with floors beside
    them, use up millions."""
    if after > before:
        return after - before - 1
    with open("/proc/sys/kernel/pid_max") as limit:
        pid_max = int(limit.read())
    return (pid_max - 1 - before) + (after - 300)


def start(argv, cwd, env):
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        fd = os.open(os.devnull, os.O_RDWR)
        os.dup2(fd, 0)
        os.dup2(fd, 1)
        os.dup2(fd, 2)
        os.execve(argv[0], argv, env)
    return pid


def finish(pid):
    """Reaps an ended process: its CPU seconds alone, its status and its
    total CPU seconds with its children."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    own_cpu = (int(fields[11]) + int(fields[12])) / TICK  # utime, stime
    _, status, usage = os.wait4(pid, 0)
    return own_cpu, status, usage.ru_utime + usage.ru_stime


def check(argv, status, expected_exit):
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != expected_exit:
        print(f"  ({argv[0]} ended with status {status:#x})", file=sys.stderr)


def measure(argv, cwd, env, expected_exit=0):
    """Runs argv; wall seconds, children started, peak RSS (KiB) and CPU
    seconds of the process alone, total CPU seconds with its children."""
    before = probe() if COUNTING else 0
    begun = time.perf_counter()
    pid = start(argv, cwd, env)
    SAMPLER.watch(pid, os.path.basename(argv[0])[:15])
    os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
    wall = time.perf_counter() - begun
    own_cpu, status, total_cpu = finish(pid)
    peak = SAMPLER.stop()
    children = pids_between(before, probe()) - 1 if COUNTING else None
    check(argv, status, expected_exit)
    return wall, children, peak, own_cpu, total_cpu


def measure_beside(argv, cwd, env, expected_exit, floors):
    """Runs argv and its floors at the same time, each floor on an input of
    its own, so that all meet the same machine: a shared host's speed
    drifts by more than the differences sought. floors: (argv, the children
    it starts) each; a floor fails unless it starts them all. Wall seconds,
    children, peak RSS and own CPU of argv, and each floor's wall seconds."""
    before = probe() if COUNTING else 0
    begun = time.perf_counter()
    pid = start(argv, cwd, env)
    floor_pids = [start(floor, "/", environment(False)) for floor, _ in floors]
    SAMPLER.watch(pid, os.path.basename(argv[0])[:15])
    ended = {}
    while len(ended) < 1 + len(floors):
        info = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOWAIT)
        ended[info.si_pid] = (time.perf_counter() - begun, finish(info.si_pid))
    peak = SAMPLER.stop()
    others = 1 + len(floors) + sum(starts for _, starts in floors)
    children = pids_between(before, probe()) - others if COUNTING else None
    wall, (own_cpu, status, _) = ended[pid]
    check(argv, status, expected_exit)
    for (floor, _), floor_pid in zip(floors, floor_pids):
        check(floor, ended[floor_pid][1][1], 0)
    return wall, children, peak, own_cpu, [ended[floor_pid][0] for floor_pid in floor_pids]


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


def run_once(make, scale, kit):
    """One run of the program on a fresh input, with (no-op children only)
    the work floor beside it on a copy of that input and the child floor:
    wall seconds of each, and the program's children, peak RSS and own CPU."""
    template = tempfile.mkdtemp(prefix="kalvrex-scale-")
    copy = tempfile.mkdtemp(prefix="kalvrex-floor-")
    floor = work_floor = None
    try:
        args, units, _ = make(template, scale, kit)
        home = os.path.join(template, "home")
        program = [os.path.join(home, "kalvrex")] + args
        if kit:
            wall, children, peak, own_cpu, _ = measure(program, home, environment(kit))
        else:
            # The starts the program makes with no-op children: those the
            # work floor makes (the count measured for the program says so).
            starts = units * FLOOR_STARTS[make]
            floors = [(make(copy, scale, kit)[2], starts),
                      ([os.path.join(BUILD, "bench", "child_floor"), str(starts), "/bin/true",
                        COMMAND_TAIL], starts)]
            # No-op children make no archive: every file is kept, which
            # ends the run with 7.
            wall, children, peak, own_cpu, (work_floor, floor) = measure_beside(
                program, home, environment(kit), 7, floors)
    finally:
        shutil.rmtree(template, ignore_errors=True)
        shutil.rmtree(copy, ignore_errors=True)
    return units, wall, children, floor, work_floor, peak, own_cpu


def mean_of(a, b):
    """One run's figures from two runs of the same row; peak RSS the higher."""
    def mean(x, y):
        return None if x is None or y is None else (x + y) / 2
    return (a[0], mean(a[1], b[1]), a[2], mean(a[3], b[3]), mean(a[4], b[4]), max(a[5], b[5]),
            mean(a[6], b[6]))


def repeats(makes, kit):
    """How many times a row runs. A single run moves by 5 to 10 % on a shared
    machine; the fastest of a few is the row's own cost. The saved walks with
    no-op children take 4 to 8 minutes a run and average over that time."""
    if REPEAT:
        return max(1, int(REPEAT))
    if kit:
        return 2
    return 1 if any(make in (saved, saved_few) for make in makes) else 3


def run_inputs(makes, kit, results):
    """The rows of some inputs and one kind of child. With both sizes asked
    for, each repeat runs N, then 2N, then N again, and takes N's figures as
    the mean of the two: a machine whose speed drifts over the minutes of a
    row then meets 2N and N alike, to the first order, and 2N/N holds.
    Several inputs (the saved walk over many areas and over few) take their
    runs of one size in turn, so that their ratio too meets one machine."""
    runs = {(make, scale): [] for make in makes for scale in SIZES}
    order = [1, 2, 1] if SIZES == [1, 2] else SIZES
    for _ in range(repeats(makes, kit)):
        done = {make: [] for make in makes}
        for scale in order:
            for make in makes:
                done[make].append(run_once(make, scale, kit))
        for make in makes:
            if order == [1, 2, 1]:
                before, twice, after = done[make]
                runs[(make, 1)].append(mean_of(before, after))
                runs[(make, 2)].append(twice)
            else:
                for scale, run in zip(order, done[make]):
                    runs[(make, scale)].append(run)
    for make in makes:
        for scale in SIZES:
            of_size = runs[(make, scale)]
            # The run of least wall time, whole: its floors ran beside it and
            # met the same machine, where the least floor of another run did not.
            units, wall, children, floor, work_floor, _, own_cpu = min(of_size, key=lambda r: r[1])
            peak = max(r[5] for r in of_size)
            row = (NAMES[make], "kit" if kit else "no-op", scale, units, wall, children, floor,
                   work_floor, peak, own_cpu)
            results.append(row)
            show(row)


def show(row):
    name, mode, scale, units, wall, children, floor, work_floor, peak, own_cpu = row

    def vs(seconds):
        return f"{seconds:7.2f} {wall / seconds:5.2f}x" if seconds else "      -     -"

    own = f"{100 * own_cpu / wall:4.1f}%" if wall > 0 else "-"
    print(f"{name:9} {mode:5} {'2N' if scale == 2 else 'N':2} {units:7d} {wall:8.2f} "
          f"{units / wall:8.0f} {children if children is not None else '-':>8} {vs(floor)} "
          f"{vs(work_floor)} {peak / 1024:6.1f} {own_cpu:7.2f} {own:>6}", flush=True)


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
    for program in ("kalvrex", "bench/child_floor", "bench/header_floor", "bench/saved_floor",
                    "kit/rar"):
        if not os.access(os.path.join(BUILD, program), os.X_OK):
            sys.exit(f"scale: {BUILD}/{program} is not built")
    SAMPLER.start()
    if not COUNTING:
        print("(not in a PID namespace of its own: children and the child floor are not counted)")
    print(f"N: inbox {N} headers, areas {AREAS} of 10, saved {RECORDS} records over "
          f"{SAVED_AREAS} areas, saved-few over {SAVED_FEW_AREAS} (kit: {KIT_RECORDS} records); "
          f"fastest of {REPEAT or '3 (no-op), 2 (kit), 1 (saved no-op)'} run(s)")
    print("input     mode  sz   units   wall s  units/s children  child floor  work floor  "
          "RSSMiB  own s  own%")
    results = []
    # The saved walks over many areas and over few, compared below, run in turn.
    groups = [[make] for make in INPUTS if make not in (saved, saved_few)]
    groups.append([make for make in INPUTS if make in (saved, saved_few)])
    for makes in (group for group in groups if group):
        for kit in (False, True):
            if ("kit" if kit else "no-op") not in MODES:
                continue
            run_inputs(makes, kit, results)
    walls = {(r[0], r[1], r[2]): r for r in results}
    print("\n2N/N wall time (child floor, work floor):")
    for make in INPUTS:
        for mode in ("no-op", "kit"):
            n, n2 = walls.get((NAMES[make], mode, 1)), walls.get((NAMES[make], mode, 2))
            if not n or not n2:
                continue
            floors = "".join(f" {n2[i] / n[i]:.2f}" if n[i] and n2[i] else " -" for i in (6, 7))
            print(f"  {NAMES[make]:9} {mode:5} {n2[4] / n[4]:.2f} ({floors.strip()})")
    if saved in INPUTS and saved_few in INPUTS:
        print(f"\nSaved walk, {SAVED_AREAS} areas / {SAVED_FEW_AREAS} areas, wall time "
              "(child floor, work floor):")
        for mode in ("no-op", "kit"):
            for scale in (1, 2):
                many, few = walls.get(("saved", mode, scale)), walls.get(("saved-few", mode, scale))
                if not many or not few:
                    continue
                floors = "".join(f" {many[i] / few[i]:.2f}" if many[i] and few[i] else " -"
                                 for i in (6, 7))
                print(f"  {mode:5} {'2N' if scale == 2 else 'N':2} {many[4] / few[4]:.2f} "
                      f"({floors.strip()})")
    if WITH_ZIP:
        kit_against_zip()


# SCALE_ONLY: some of inbox,areas,saved,saved-few,zip (default all), to rerun a part;
# SCALE_SIZES: 1, 2 or 1,2 (the default): N, 2N or both; SCALE_MODES: no-op, kit or
# no-op,kit (the default): the children.
ONLY = os.environ.get("SCALE_ONLY", "inbox,areas,saved,saved-few,zip").split(",")
SIZES = [int(size) for size in os.environ.get("SCALE_SIZES", "1,2").split(",")]
MODES = os.environ.get("SCALE_MODES", "no-op,kit").split(",")
INPUTS = [make for make in (inbox, areas, saved, saved_few) if NAMES[make] in ONLY]
WITH_ZIP = "zip" in ONLY

if __name__ == "__main__":
    main()
