#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Short SHA-256 prefixes of small sets of every model's items (held-out seeds; the fine-tuning
mix with camera items; epochs of a stream) and of the two benchmarks' frames (camera_bench.py,
sr_compare.py): python3 models/fingerprint.py OUTDIR. Run it before and after a change to the
generators; a change that must leave the existing sets alone prints the same lines. Writes
OUTDIR/fingerprint.json and the frames below OUTDIR."""
import argparse
import glob
import hashlib
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import camera_bench  # noqa: E402
import datasets  # noqa: E402
import plans  # noqa: E402
import sr_compare  # noqa: E402

WORKERS = 3
HELD_OUT = {"detect": 40, "codeclass": 60, "graphclass": 40, "resolution": 40}


def digest(data):
	m = hashlib.sha256()
	for k in sorted(data):
		v = data[k]
		if v.dtype == object:  # the detector's boxes: one array per frame
			for b in v:
				m.update(np.ascontiguousarray(np.asarray(b, np.float32)).tobytes())
		else:
			m.update(np.ascontiguousarray(v).tobytes())
	return m.hexdigest()[:16]


def files_digest(out, folder):
	m = hashlib.sha256()
	for p in sorted(glob.glob(os.path.join(out, folder, "**", "*.*"), recursive=True)):
		m.update(os.path.relpath(p, out).encode())
		with open(p, "rb") as f:
			m.update(f.read())
	return m.hexdigest()[:16]


def sets():
	res = {}
	for key, n in HELD_OUT.items():
		plan = plans.PLANS[key]
		res["held-out %s" % key] = digest(datasets.generate(plan.items, plan.eval_seed, n, WORKERS, cache=None))
	for key, plan in plans.PLANS.items():
		if plan.finetune:
			items = plan.with_camera(plan.finetune.camera)
			res["fine-tuning %s" % key] = [digest(d) for d in datasets.stream(items, plan.seed, 30, 2, WORKERS,
			                                                                  first=plan.finetune.first)]
		if plan.bars:
			res["bars fine-tuning %s" % key] = [digest(d) for d in datasets.stream(plan.tuned_items(plan.bars), plan.seed,
			                                                                       30, 2, WORKERS, first=plan.bars.first)]
	res["stream detect"] = [digest(d) for d in datasets.stream(plans.PLANS["detect"].items, 101, 20, 2, 2, first=3)]
	return res


def frames(out):
	res = {}
	sr_compare.make_frames(os.path.join(out, "sr", "frames"), 20)
	for name in sorted(camera_bench.SUBSETS):
		truth = camera_bench.make_subset(os.path.join(out, "cb"), name, camera_bench.SUBSETS[name], 5)
		res["camera_bench truth %s" % name] = hashlib.sha256(json.dumps(truth, sort_keys=True).encode()).hexdigest()[:16]
	res["camera_bench files"] = files_digest(out, "cb")
	res["sr_compare files"] = files_digest(out, "sr")
	return res


def main():
	ap = argparse.ArgumentParser()
	ap.add_argument("out")
	a = ap.parse_args()
	os.makedirs(a.out, exist_ok=True)
	res = dict(sets(), **frames(a.out))
	with open(os.path.join(a.out, "fingerprint.json"), "w") as f:
		json.dump(res, f, indent=1, sort_keys=True)
	for k in sorted(res):
		print(k, res[k])


if __name__ == "__main__":
	main()
