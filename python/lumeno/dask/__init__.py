"""Whole archives converted on a Dask cluster.

    import lumeno.dask
    summary = lumeno.dask.convert(["archive/"], "out/", target="png")
    summary.to_csv("report.csv")

convert() takes the same inputs as ``lumeno-cli convert -r -o OUT -t EXT``
and makes the same files, byte for byte: a folder stands for the pictures
in it and below it (those whose extension some reader takes), which keep
their place below the output folder; a file stands for itself and goes
straight into it. Every output is NAME.EXT; pictures that would get the
same name (a.png and a.gif, or two folders' a.koa named on the command
line) are numbered in the order of the inputs, a-1.EXT, a-2.EXT, exactly
as lumeno-cli numbers them.

The pictures are mapped over a dask.bag: each task converts a partition of
them with the lumeno module (no interpreter lock held while decoding and
encoding) and stores every file in one piece, so a task that Dask runs again
after a worker was lost writes the same files over themselves and nothing
is lost or doubled. Every worker needs the lumeno package and the same
paths (shared storage, or a file list per machine with ``workers=``).

    python3 -m lumeno.dask --scheduler tcp://HOST:8786 IN_DIR OUT_DIR -t png

is the command line (without --scheduler: a local cluster of the cores).
"""

import csv
import math
import os
from collections import namedtuple

import dask.bag

from .. import _lumeno

__all__ = ["Row", "Summary", "convert", "plan"]

Row = namedtuple("Row", "input output status code message")
Row.__doc__ = """One input's outcome: status "converted" (output: the file
written; message: a note when it was numbered), "refused" (code: the read
result code, message: the program's message) or "failed" (the output could
not be made or stored; message: why)."""

CSV_FIELDS = Row._fields


class Summary:
    """The outcome of convert(), one Row per input in the order of the inputs."""

    def __init__(self, rows):
        self.rows = list(rows)

    @property
    def converted(self):
        """[(input, output)] of the pictures written."""
        return [(r.input, r.output) for r in self.rows if r.status == "converted"]

    @property
    def refused(self):
        """[(input, code, message)] of the files that did not open."""
        return [(r.input, r.code, r.message) for r in self.rows if r.status == "refused"]

    @property
    def failed(self):
        """[(input, message)] of the pictures that could not be written."""
        return [(r.input, r.message) for r in self.rows if r.status == "failed"]

    def exit_status(self):
        """lumeno-cli's exit status for the same batch: 0 when everything was
        converted, else that of the last input that was not (10 + the result
        code when it did not open, 3 when it could not be written)."""
        status = 0
        for r in self.rows:
            if r.status == "refused":
                status = 10 + r.code
            elif r.status == "failed":
                status = 3
        return status

    def to_csv(self, file):
        """Writes the rows (input, output, status, code, message) with a
        header line to a path or an open text file. A path's file is UTF-8,
        with the bytes of names that are not UTF-8 written as they are."""
        if isinstance(file, (str, bytes, os.PathLike)):
            with open(file, "w", newline="", encoding="utf-8", errors="surrogateescape") as f:
                self.to_csv(f)
            return
        writer = csv.writer(file)
        writer.writerow(CSV_FIELDS)
        for r in self.rows:
            writer.writerow(["" if v is None else v for v in r])

    def __repr__(self):
        return "<lumeno.dask.Summary %d converted, %d refused, %d failed>" % (
            len(self.converted), len(self.refused), len(self.failed))


def _stem(name):
    # The stem as lumeno-cli takes it (std::filesystem): the name without
    # its last extension; a name whose only dot leads it keeps it.
    if name in (".", ".."):
        return name
    dot = name.rfind(".")
    return name if dot <= 0 else name[:dot]


def _root(stem):
    # "a", "a-1" and "a-1-2" may all end up named a-N...: one group.
    while True:
        head, dash, tail = stem.rpartition("-")
        if not dash or not head or not tail.isdigit():
            return stem
        stem = head


def _walk(folder, below, out_dir, items, problems):
    # The pictures of a folder and its subfolders, each folder's entries in
    # name order (byte order, as lumeno-cli sorts them). Links to folders are
    # not followed, the output folder is not entered.
    try:
        with os.scandir(folder) as it:
            entries = sorted(it, key=lambda e: os.fsencode(e.name))
    except OSError as e:
        # lumeno-cli counts it as a file that cannot be opened (code 2).
        problems.append(Row(folder, None, "refused", 2,
                            "cannot read the folder %s: %s" % (folder, e.strerror or e)))
        return
    for e in entries:
        try:
            if e.is_dir(follow_symlinks=False):
                if not (os.path.isdir(out_dir) and os.path.samefile(e.path, out_dir)):
                    _walk(e.path, os.path.join(below, e.name), out_dir, items, problems)
                continue
            if e.is_symlink() and e.is_dir():
                continue
        except OSError:
            pass
        if _lumeno.is_picture_name(e.name):
            items.append((e.path, below))


def plan(paths, out_dir):
    """The (input, output folder relative to out_dir) pairs of a batch, in
    lumeno-cli's order, and the Rows of the folders that could not be read."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    items, problems = [], []
    for p in paths:
        p = os.fsdecode(p)
        if os.path.isdir(p):
            _walk(p, "", out_dir, items, problems)
        else:
            items.append((p, ""))
    return items, problems


def _groups(items):
    # Inputs that may compete for a name go into one task, in input order;
    # names of different groups never meet.
    groups = {}
    for index, (src, below) in enumerate(items):
        key = (below, _root(_stem(os.path.basename(src))))
        groups.setdefault(key, []).append((index, src, below))
    return list(groups.values())


def _convert_partition(groups, out_dir, ext, read_format):
    """Runs on a worker: converts the groups of one partition. Each group's
    names are given as lumeno-cli gives them: the first picture that is
    written takes NAME.EXT, later ones NAME-1.EXT, ..."""
    rows = []
    for group in groups:
        written = set()
        for index, src, below in group:
            stem = _stem(os.path.basename(src))
            wanted = os.path.join(below, stem + "." + ext)
            name, n = wanted, 1
            while name in written:
                name = os.path.join(below, "%s-%d.%s" % (stem, n, ext))
                n += 1
            out = os.path.join(out_dir, name)
            try:
                _lumeno.convert(src, out, ext, read_format, 1, bool(below))
            except _lumeno.Error as e:
                status = "refused" if e.code is not None else "failed"
                rows.append((index, Row(src, None, status, e.code, e.message)))
                continue
            except OSError as e:
                rows.append((index, Row(src, None, "failed", None, "%s: %s" % (out, e.strerror or e))))
                continue
            written.add(name)
            note = "" if name == wanted else "%s was written by this run" % os.path.basename(wanted)
            rows.append((index, Row(src, out, "converted", None, note)))
    return rows


def _local_cluster(n_workers=None):
    from distributed import Client, LocalCluster
    if n_workers is None:
        n_workers = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    cluster = LocalCluster(n_workers=max(1, n_workers), threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None)
    return cluster, Client(cluster)


def convert(paths, out_dir, target="png", client=None, *, format=None, partition_size=None,
            workers=None):
    """convert(paths, out_dir, target="png", client=None, *, format=None,
    partition_size=None, workers=None) -> Summary

    Converts the pictures of ``paths`` (files and folders, as for
    ``lumeno-cli convert -r``) into ``out_dir`` as ``target`` files on the
    cluster of ``client`` (a distributed.Client). Without one the current
    default client is used, or else a local cluster of this machine's cores
    is started for the call (its worker processes start the script anew,
    so a script keeps that call below ``if __name__ == "__main__":``, as
    for any local Dask cluster).

    format: read every input as this extension (lumeno-cli's -f).
    partition_size: pictures per task (default: about four tasks per worker
    thread, at most 64 pictures each).
    workers: run the tasks only on these workers (addresses or host names),
    for inputs that only some machines hold.

    Returns a Summary: converted, refused (with their codes) and failed
    (with their messages); Summary.to_csv() saves it.
    """
    ext = target.lower().lstrip(".")
    if not ext or not _lumeno.can_write(ext):
        raise ValueError("cannot write .%s files" % ext)
    read_format = None
    if format:
        read_format = format.lstrip(".").upper()
        if not _lumeno.is_picture_name("x." + read_format):
            raise ValueError("cannot read .%s files" % format.lstrip("."))
    out_dir = os.fsdecode(out_dir)
    os.makedirs(out_dir, exist_ok=True)
    items, problems = plan(paths, out_dir)
    groups = _groups(items)

    cluster = None
    if client is None:
        from distributed import default_client
        try:
            client = default_client()
        except ValueError:
            cluster, client = _local_cluster()
    try:
        if workers is not None:
            if isinstance(workers, str):
                workers = [workers]
            workers = list(workers)
            known = client.scheduler_info()["workers"]
            names = {str(v) for address, info in known.items()
                     for v in (address, info.get("host"), info.get("name"))}
            unknown = [w for w in workers if str(w) not in names]
            if unknown:
                # The tasks would wait for them for ever.
                raise ValueError("no worker of the cluster is %s" % ", ".join(map(str, unknown)))
        rows = []
        if groups:
            if partition_size is None:
                threads = max(1, sum(client.nthreads().values()))
                partition_size = min(64, max(1, math.ceil(len(groups) / (4 * threads))))
            bag = dask.bag.from_sequence(groups, partition_size=partition_size)
            done = bag.map_partitions(_convert_partition, out_dir, ext, read_format)
            rows = client.compute(done, workers=workers, allow_other_workers=False).result()
    finally:
        if cluster is not None:
            client.close()
            cluster.close()
    rows.sort(key=lambda r: r[0])
    return Summary(problems + [r for _, r in rows])
