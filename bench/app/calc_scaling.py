#!/usr/bin/env python3
"""strativo-calc as a whole process on large composites databases.

For each size a composites database is generated from the shipped materials (3 to 12 layers a
composite, in random order as a file edited over the years holds them) and strativo-calc runs
under /usr/bin/time: the table of every composite (output thrown away), then --refresh of the
file. Prints wall time, processor time and peak memory of each run; a run that takes longer than
the time limit is stopped and printed as such.

Usage: calc_scaling.py STRATIVO_CALC [SIZE...] [--limit SECONDS]
       (sizes default to 1000 10000 50000; the limit to 600 s)
"""

import os
import random
import re
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SHIPPED_MATERIALS = os.path.join(HERE, "..", "..", "data", "materials.dat")


def composites_text(size, materials, rnd):
    order = list(range(size))
    rnd.shuffle(order)
    parts = []
    for c in order:
        count = rnd.randint(3, 12)
        lines = ["[Composite %06d]" % c, "Uo=0.3", "Cw=50", "e=0.5", "Lo=300", "Count=%d" % count]
        for i in range(1, count + 1):
            lines.append("Line%d=%s, %.1f" % (i, rnd.choice(materials), rnd.randint(0, 3000) / 10))
        parts.append("\r\n".join(lines) + "\r\n\r\n")
    return "".join(parts).encode("latin-1")


def timed(command, limit):
    """(wall s, processor s, peak MiB, exit status) of the command, or None past the limit."""
    fmt = "%e %U %S %M"
    # In a session of its own, so that a run past the limit is stopped with the program it times.
    run = subprocess.Popen(["/usr/bin/time", "-f", fmt] + command, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = run.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(run.pid, signal.SIGKILL)
        run.communicate()
        return None
    wall, user, system, peak = err.decode(errors="replace").strip().splitlines()[-1].split()
    return float(wall), float(user) + float(system), int(peak) / 1024, run.returncode


def show(what, size, result, limit):
    if result is None:
        print("%-8s %6d composites: stopped after %d s" % (what, size, limit), flush=True)
    else:
        wall, cpu, peak, status = result
        print("%-8s %6d composites: %7.2f s wall, %7.2f s processor, %6.1f MiB peak, exit %d"
              % (what, size, wall, cpu, peak, status), flush=True)


def main():
    args = sys.argv[1:]
    limit = 600
    if "--limit" in args:
        at = args.index("--limit")
        limit = int(args[at + 1])
        del args[at:at + 2]
    if not args:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    calc = os.path.abspath(args[0])
    sizes = [int(a) for a in args[1:]] or [1000, 10000, 50000]
    with open(SHIPPED_MATERIALS, "rb") as f:
        shipped = f.read()
    materials = [m.decode("latin-1") for m in re.findall(rb"^\[(.*)\]", shipped, re.M)]
    rnd = random.Random(20240307)
    with tempfile.TemporaryDirectory() as folder:
        materials_file = os.path.join(folder, "materials.dat")
        composites_file = os.path.join(folder, "composition.dat")
        with open(materials_file, "wb") as f:
            f.write(shipped)
        for size in sizes:
            text = composites_text(size, materials, rnd)
            with open(composites_file, "wb") as f:
                f.write(text)
            files = ["--materials", materials_file, "--composites", composites_file]
            show("table", size, timed([calc] + files, limit), limit)
            show("refresh", size, timed([calc, "--refresh"] + files, limit), limit)
    return 0


if __name__ == "__main__":
    sys.exit(main())
