"""lumeno.dask on a distributed.LocalCluster of two worker processes: the same
files as lumeno-cli convert -r, byte for byte, also when a worker is killed
during the run."""

import csv
import filecmp
import os
import signal
import subprocess
import sys
import threading

import support

support.require("dask", "distributed", "lumeno")
CLI = support.cli()
REALWORLD = support.realworld()
OPENSSL = support.program("openssl")

from distributed import Client, LocalCluster, WorkerPlugin  # noqa: E402

import lumeno  # noqa: E402
import lumeno.dask  # noqa: E402
from lumeno import _lumeno  # noqa: E402


def tree(folder):
    """Every file below folder, by its path relative to it."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(folder):
        for name in filenames:
            path = os.path.join(dirpath, name)
            out[os.path.relpath(path, folder)] = path
    return out


def realworld_inputs(count):
    """Whole family folders in name order while they fit in count pictures,
    then single files of the next folders up to count: folders keep their
    place below the output, files go straight into it (and collide there)."""
    inputs, total = [], 0
    folders = sorted(os.path.join(REALWORLD, d) for d in os.listdir(REALWORLD))
    rest = []
    for folder in folders:
        pictures = sorted(os.path.join(dp, n) for dp, _, ns in os.walk(folder) for n in ns
                          if _lumeno.is_picture_name(n))
        if not rest and total + len(pictures) <= count:
            inputs.append(folder)
            total += len(pictures)
        else:
            rest += pictures
    inputs += rest[:count - total]
    return inputs, min(count, total + len(rest))


class KillOnce(WorkerPlugin):
    """Ends the worker process (SIGKILL, as the kernel's OOM killer or a lost
    machine would) a moment after its second conversion task starts; once in
    the whole cluster, marked by a file."""

    name = "kill-once"

    def __init__(self, marker):
        self.marker = marker
        self.started = 0

    def setup(self, worker):
        self.started = 0

    def transition(self, key, start, finish, **kwargs):
        if finish != "executing" or "convert_partition" not in str(key):
            return
        self.started += 1
        if self.started != 2:
            return
        try:
            os.close(os.open(self.marker, os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            return
        threading.Timer(0.02, os.kill, (os.getpid(), signal.SIGKILL)).start()


class DaskTest(support.TempDirTest):
    @classmethod
    def setUpClass(cls):
        cls.cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                   dashboard_address=None, silence_logs=40)
        cls.client = Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def assertSameTree(self, ours, theirs):
        a, b = tree(ours), tree(theirs)
        self.assertEqual(sorted(a), sorted(b))
        for rel in a:
            self.assertTrue(filecmp.cmp(a[rel], b[rel], shallow=False), rel)

    def test_200_realworld_files_with_a_worker_killed(self):
        inputs, count = realworld_inputs(200)
        self.assertEqual(count, 200)
        pids = set(self.client.run(os.getpid).values())
        self.client.register_worker_plugin(KillOnce(self.path("killed")))
        try:
            summary = lumeno.dask.convert(inputs, self.path("dask"), "png", self.client, partition_size=8)
        finally:
            self.client.unregister_worker_plugin("kill-once")
        self.assertTrue(os.path.exists(self.path("killed")), "no worker was killed")
        self.client.wait_for_workers(2, timeout=60)
        self.assertNotEqual(set(self.client.run(os.getpid).values()), pids)

        status, _ = support.run_cli("convert", "-r", "-o", self.path("cli"), "-t", "png", *inputs)
        # Nothing lost, nothing doubled, every byte as lumeno-cli writes it,
        # no temporary file left by the killed worker.
        self.assertSameTree(self.path("dask"), self.path("cli"))
        self.assertEqual(len(summary.rows), 200)
        self.assertEqual(len({r.input for r in summary.rows}), 200)
        self.assertEqual(summary.exit_status(), status)
        self.assertEqual(len(summary.converted), len(tree(self.path("cli"))))
        # The refused files carry lumeno-cli's code and message.
        self.assertGreater(len(summary.refused), 0)
        for path, code, message in summary.refused:
            with self.subTest(path):
                self.assertEqual((10 + code, message), support.read_failure(path))
        self.assertEqual(summary.failed, [])
        # Inputs named on their own landed in the output folder itself,
        # numbered where names met.
        for src, out in summary.converted:
            if os.path.dirname(src) not in inputs and src in inputs:
                self.assertEqual(os.path.dirname(out), self.path("dask"))

    def test_command_line_and_the_name_rules(self):
        # a.kla does not open, so a.koa keeps the name a.png, as in
        # lumeno-cli; pictures named on their own meet the folder's in the
        # output, and b-1.kla meets the b-1.png given to the second b.kla.
        for folder in ("one", "two"):
            os.makedirs(self.path("in", folder, "deep"))
        with open(sorted(tree(os.path.join(REALWORLD, "c64")).values())[0], "rb") as f:
            koala = f.read()
        with open(self.path("in", "one", "a.kla"), "wb") as f:
            f.write(b"\x00\x60\x01")
        for name in ("one/a.koa", "one/b.kla", "one/deep/c.kla", "two/b.kla", "two/b-1.kla", "two/c.kla",
                     "two/c.koa"):
            with open(self.path("in", *name.split("/")), "wb") as f:
                f.write(koala)
        inputs = [self.path("in", "one")] + [self.path("in", "two", n) for n in
                                             ("b.kla", "b-1.kla", "c.kla", "c.koa", "missing.koa")]
        # The first input on the command line, the others from a list; the
        # tasks kept to the workers of one host.
        with open(self.path("list"), "w") as f:
            f.write("".join(p + "\n" for p in inputs[1:]))
        address = self.cluster.scheduler_address
        done = subprocess.run(
            [sys.executable, "-m", "lumeno.dask", "--scheduler", address, inputs[0], self.path("dask"),
             "-t", "png", "--files", self.path("list"), "--worker", "127.0.0.1", "--csv",
             self.path("summary.csv"), "-q"], capture_output=True, text=True)
        status, stderr = support.run_cli("convert", "-r", "-o", self.path("cli"), "-t", "png", *inputs)
        self.assertEqual(done.returncode, status, done.stderr)
        self.assertSameTree(self.path("dask"), self.path("cli"))
        self.assertEqual(sorted(tree(self.path("dask"))),
                         ["a.png", "b-1-1.png", "b-1.png", "b.png", "c-1.png", "c.png", "deep/c.png"])
        with open(self.path("summary.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual([r["status"] for r in rows].count("converted"), 7)
        refused = {os.path.basename(r["input"]): r["code"] for r in rows if r["status"] == "refused"}
        self.assertEqual(refused, {"a.kla": "2", "missing.koa": "22"})
        self.assertIn('Image "a.kla" can\'t be opened', done.stderr)

    def test_wrong_calls(self):
        with self.assertRaises(ValueError):
            lumeno.dask.convert([REALWORLD], self.path("out"), "pi2", self.client)
        with self.assertRaises(ValueError):
            lumeno.dask.convert([REALWORLD], self.path("out"), "png", self.client, workers=["elsewhere"])
        done = subprocess.run([sys.executable, "-m", "lumeno.dask", self.path("out")],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)


class TlsTest(support.TempDirTest):
    def test_command_line_over_tls(self):
        from distributed.security import Security
        # One self-signed certificate is the authority and every party's.
        cert, key = self.path("cert.pem"), self.path("key.pem")
        subprocess.run([OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", "/CN=lumeno-test"], check=True, capture_output=True)
        security = Security(tls_ca_file=cert, tls_client_cert=cert, tls_client_key=key,
                            tls_scheduler_cert=cert, tls_scheduler_key=key, tls_worker_cert=cert,
                            tls_worker_key=key, require_encryption=True)
        with LocalCluster(n_workers=1, threads_per_worker=1, processes=False, protocol="tls://",
                          host="127.0.0.1", dashboard_address=None, security=security,
                          silence_logs=40) as cluster:
            address = cluster.scheduler_address
            self.assertTrue(address.startswith("tls://"))
            c64 = os.path.join(REALWORLD, "c64")
            base = [sys.executable, "-m", "lumeno.dask", "--scheduler", address, c64, "-q"]
            done = subprocess.run(base + [self.path("out"), "--tls-ca-file", cert, "--tls-cert", cert,
                                          "--tls-key", key], capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            support.run_cli("convert", "-r", "-o", self.path("cli"), "-t", "png", c64)
            self.assertEqual(sorted(tree(self.path("out"))), sorted(tree(self.path("cli"))))
            # Half the options, or none against a TLS scheduler, get nowhere.
            done = subprocess.run(base + [self.path("half"), "--tls-ca-file", cert], capture_output=True,
                                  text=True, timeout=120)
            self.assertEqual(done.returncode, 2)
        self.assertFalse(os.path.exists(self.path("half")))


if __name__ == "__main__":
    import unittest
    unittest.main()
