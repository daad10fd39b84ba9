#!/usr/bin/env python3
"""Runs one command and prints its wall time in seconds and its peak
resident memory in kB: "0.0123 4567".

A command without shell syntax is started directly, so that the figures are
the program's own and not those of a shell around it; pipelines and loops go
through sh -c. The clock is read right before the start and right after the
wait. The memory comes from /usr/bin/time, which runs the command itself: a
process started from this interpreter would carry the interpreter's peak
into the figure (it survives exec), a small C program's does not. stdout
goes to /dev/null, stderr to the file given with --err. The exit status is
the command's."""
import os
import shlex
import sys
import time

args = sys.argv[1:]
err = os.devnull
if len(args) >= 2 and args[0] == "--err":
    err, args = args[1], args[2:]
if len(args) != 1:
    sys.exit("usage: measure.py [--err FILE] 'COMMAND'")
command = args[0]
argv = ["sh", "-c", command] if any(c in command for c in "|;&<>$`*?(){}\n") else shlex.split(command)
memory_file = f"/tmp/measure-{os.getpid()}.kb"
argv = ["/usr/bin/time", "-f", "%M", "-o", memory_file] + argv

out_fd = os.open(os.devnull, os.O_WRONLY)
err_fd = os.open(err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
actions = [(os.POSIX_SPAWN_DUP2, out_fd, 1), (os.POSIX_SPAWN_DUP2, err_fd, 2)]
start = time.perf_counter()
pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
_, status = os.waitpid(pid, 0)
elapsed = time.perf_counter() - start
try:
    with open(memory_file) as f:
        peak = f.read().split()[-1]
    os.unlink(memory_file)
except (OSError, IndexError):
    peak = "nan"
print(f"{elapsed:.4f} {peak}")
sys.exit(os.waitstatus_to_exitcode(status))
