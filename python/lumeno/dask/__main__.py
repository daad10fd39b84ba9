"""python3 -m lumeno.dask: lumeno.dask.convert() from the command line.

    python3 -m lumeno.dask [--scheduler ADDRESS] -t EXT [options] IN... OUT_DIR
    python3 -m lumeno.dask [--scheduler ADDRESS] -t EXT --files LIST OUT_DIR

Without --scheduler the pictures are converted on a local cluster of this
machine's cores, reachable from this machine only (127.0.0.1). A cluster on
a network is reached over TLS with --tls-ca-file, --tls-cert and --tls-key
(the scheduler and the workers started with --protocol tls and their own
certificates): over plain tcp:// anyone who reaches the scheduler may run
code on the workers. The exit status is lumeno-cli's for the same batch: 0 when
every picture was converted, 10 + the result code or 3 for the last one
that was not, 2 for a wrong call.
"""

import argparse
import os
import sys

from . import convert


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m lumeno.dask",
        description="Converts files and folders of pictures (folders with their subfolders, "
                    "as lumeno-cli convert -r) on a Dask cluster.")
    parser.add_argument("paths", nargs="*", metavar="IN", help="files and folders to convert")
    parser.add_argument("out_dir", metavar="OUT_DIR", help="the output folder")
    parser.add_argument("-t", "--target", default="png", metavar="EXT",
                        help="the format to write (default: png)")
    parser.add_argument("-f", "--format", metavar="EXT", help="read every input as this format")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the Dask scheduler (tcp://HOST:8786); default: a local cluster")
    parser.add_argument("--tls-ca-file", metavar="PEM",
                        help="the certificate authority of a cluster started with --protocol tls")
    parser.add_argument("--tls-cert", metavar="PEM", help="this client's certificate")
    parser.add_argument("--tls-key", metavar="PEM", help="this client's private key")
    parser.add_argument("--local-workers", type=int, metavar="N",
                        help="worker processes of the local cluster (default: one per core)")
    parser.add_argument("--files", metavar="LIST",
                        help="a file with one input path a line, in addition to IN")
    parser.add_argument("--worker", action="append", metavar="ADDRESS",
                        help="run the tasks only on this worker (address or host name; repeatable)")
    parser.add_argument("--partition-size", type=int, metavar="N", help="pictures per task")
    parser.add_argument("--csv", metavar="FILE", help="write the summary as CSV")
    parser.add_argument("-q", "--quiet", action="store_true", help="print only the failures")
    args = parser.parse_intermixed_args(argv)

    paths = list(args.paths)
    if args.files:
        try:
            with open(args.files, encoding="utf-8", errors="surrogateescape") as f:
                paths += [line.rstrip("\n") for line in f if line.strip()]
        except OSError as e:
            parser.error("cannot read %s: %s" % (args.files, e.strerror))
    if not paths:
        parser.error("no input: give IN paths or --files LIST")
    if args.partition_size is not None and args.partition_size < 1:
        parser.error("--partition-size takes a number from 1")

    tls = (args.tls_ca_file, args.tls_cert, args.tls_key)
    if any(tls) and not all(tls):
        parser.error("TLS needs --tls-ca-file, --tls-cert and --tls-key together")
    if any(tls) and not args.scheduler:
        parser.error("--tls-* are for a cluster's scheduler: give --scheduler tls://HOST:PORT")

    from distributed import Client
    cluster = None
    if args.scheduler:
        security = None
        if all(tls):
            from distributed.security import Security
            security = Security(tls_ca_file=args.tls_ca_file, tls_client_cert=args.tls_cert,
                                tls_client_key=args.tls_key, require_encryption=True)
        client = Client(args.scheduler, security=security)
    else:
        from . import _local_cluster
        cluster, client = _local_cluster(args.local_workers)
    try:
        summary = convert(paths, args.out_dir, args.target, client, format=args.format,
                          partition_size=args.partition_size, workers=args.worker)
    except ValueError as e:
        parser.error(str(e))
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    for r in summary.rows:
        if r.status != "converted":
            print("%s: %s" % (r.input, r.message), file=sys.stderr)
        elif r.message:
            print("%s -> %s: %s" % (r.input, r.output, r.message), file=sys.stderr)
    if args.csv:
        summary.to_csv(args.csv)
    if not args.quiet:
        print("lumeno.dask: %d converted, %d refused, %d failed" % (
            len(summary.converted), len(summary.refused), len(summary.failed)), file=sys.stderr)
    return summary.exit_status()


if __name__ == "__main__":
    sys.exit(main())
