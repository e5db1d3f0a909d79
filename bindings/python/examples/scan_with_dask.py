# SPDX-License-Identifier: Apache-2.0
"""Scans a picture archive too large for one machine on a Dask cluster, one engine per worker process.

Start the cluster with one thread per worker process (the engine serialises the calls of one
process, so more threads in it only wait) and as many processes as each machine has cores:

    dask scheduler                                    # on one machine
    dask worker tcp://SCHEDULER:8786 --nworkers auto --nthreads 1   # on every machine

then, where the list of pictures is (paths every worker can read, on a shared file system):

    python3 scan_with_dask.py --scheduler tcp://SCHEDULER:8786 --out codes.jsonl pictures.txt

Each line of codes.jsonl is one picture: {"path", "codes": [{"text", "bytes" (Base64), "format",
"corners"}], "error"}. Lines are written as the partitions come back; run it again with the same
--out and it scans only the pictures that file does not hold yet. Without --scheduler it starts a
cluster on this machine (--workers N processes).
"""

import argparse
import base64
import json
import os
import sys
import time


def scan_partition(paths):
	"""Runs on a worker: the partition's pictures, scanned by the worker process's engine."""
	import kxscancode  # imported on the worker; its engine opens once per process and stays open

	kxscancode.single_core()
	records = []
	for item in kxscancode.scan_many(paths, workers=1):
		codes = [{"text": r.text, "bytes": base64.b64encode(r.bytes).decode("ascii"), "format": r.format,
		          "corners": r.corners} for r in item.results]
		records.append({"path": item.path, "codes": codes, "error": str(item.error) if item.error else None})
	return records


def partitions(paths, size):
	return [paths[i:i + size] for i in range(0, len(paths), size)]


def scan_archive(client, paths, partition_size=32):
	"""Yields a record per picture as the cluster's workers finish their partitions (in the order
    they finish). A partition's pictures are read by one worker; partitions are spread over all."""
	from distributed import as_completed

	futures = client.map(scan_partition, partitions(list(paths), partition_size), pure=False)
	for future in as_completed(futures):
		yield from future.result()
		future.release()


def done_paths(out):
	"""The pictures an earlier run already wrote to out (its last line may be cut short)."""
	done = set()
	if os.path.exists(out):
		with open(out, encoding="utf-8") as lines:
			for line in lines:
				try:
					done.add(json.loads(line)["path"])
				except (ValueError, KeyError):
					pass
	return done


def main(argv=None):
	parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
	parser.add_argument("lists", nargs="+", help="files listing a picture path a line")
	parser.add_argument("--out", required=True, help="the JSON-lines file of results, appended to")
	parser.add_argument("--scheduler", help="the address of a running Dask scheduler")
	parser.add_argument("--workers", type=int, default=os.cpu_count(), help="processes of a local cluster")
	parser.add_argument("--partition-size", type=int, default=32)
	args = parser.parse_args(argv)

	from distributed import Client, LocalCluster

	paths = []
	for name in args.lists:
		with open(name, encoding="utf-8") as f:
			paths += [line.strip() for line in f if line.strip()]
	done = done_paths(args.out)
	paths = [p for p in paths if p not in done]
	cluster = None if args.scheduler else LocalCluster(n_workers=args.workers, threads_per_worker=1,
	                                                   processes=True, host="127.0.0.1", dashboard_address=None)
	with Client(args.scheduler or cluster) as client, open(args.out, "a", encoding="utf-8") as out:
		client.wait_for_workers(1)
		start = time.monotonic()  # the scan alone, not the cluster's start
		for record in scan_archive(client, paths, args.partition_size):
			out.write(json.dumps(record, ensure_ascii=False) + "\n")
			out.flush()
		seconds = time.monotonic() - start
	if cluster:
		cluster.close()
	print(f"scanned {len(paths)} pictures in {seconds:.2f} seconds ({len(done)} already in {args.out})",
	      file=sys.stderr)


if __name__ == "__main__":
	main()
