# SPDX-License-Identifier: Apache-2.0
"""scan_many on a process pool, and the Dask recipe on a local cluster."""

import importlib.util
import json
import os
import pathlib
import re
import subprocess
import sys

import pytest

import kxscancode

SAMPLE = pathlib.Path(os.environ["KX_SAMPLE"])
SAMPLE_TEXT = "Hello from KXScanCode! This QR code was drawn by samples/MakeSample.cpp."
RECIPE = pathlib.Path(__file__).resolve().parents[1] / "examples" / "scan_with_dask.py"


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
	"""Pictures with codes, one without, and inputs that fail, in an order that pool chunks mix."""
	folder = tmp_path_factory.mktemp("batch")
	maker = os.environ.get("KX_SYMBOL_PICTURES")
	if maker:
		subprocess.run([maker, str(folder)], check=True, timeout=60)
	(folder / "blank.png").write_bytes(SAMPLE.read_bytes()[:64])  # cut short: no picture
	pictures = sorted(str(p) for p in folder.glob("*.png"))
	return [str(SAMPLE), str(folder / "absent.png"), *pictures, str(SAMPLE)]


def summary(items):
	return [(item.path, sorted((r.format, r.text) for r in item.results), type(item.error).__name__)
	        for item in items]


@pytest.fixture(scope="module")
def in_process(inputs):
	return summary(kxscancode.scan_many(inputs, workers=1))


def test_scan_many_gives_each_input_in_order(inputs, in_process):
	assert [path for path, _, _ in in_process] == inputs
	assert in_process[0] == (str(SAMPLE), [("QRCode", SAMPLE_TEXT)], "NoneType")
	assert in_process[1][1:] == ([], "FileNotFoundError")
	assert [error for p, _, error in in_process if p.endswith("blank.png")] == ["ValueError"]


@pytest.mark.parametrize("workers, chunksize", [(2, 1), (3, 2)])
def test_a_process_pool_gives_what_one_process_gives(inputs, in_process, workers, chunksize):
	assert summary(kxscancode.scan_many(inputs, workers=workers, chunksize=chunksize)) == in_process


def test_scan_many_checks_its_arguments_before_it_starts(inputs):
	with pytest.raises(ValueError):
		list(kxscancode.scan_many(inputs, workers=0))
	with pytest.raises(ValueError):
		list(kxscancode.scan_many(inputs, workers=2, formats="nonsense"))
	assert list(kxscancode.scan_many([], workers=4)) == []


def load_recipe():
	found = importlib.util.spec_from_file_location("scan_with_dask", RECIPE)
	module = importlib.util.module_from_spec(found)
	found.loader.exec_module(module)
	return module


def test_the_dask_recipe_on_a_local_cluster(tmp_path, inputs, in_process):
	pytest.importorskip("distributed")
	listed = tmp_path / "pictures.txt"
	listed.write_text("\n".join(inputs[:-1]) + "\n")  # each path once: the results are by path
	out = tmp_path / "codes.jsonl"
	run = subprocess.run([sys.executable, str(RECIPE), str(listed), "--out", str(out), "--workers", "2",
	                      "--partition-size", "2"], capture_output=True, text=True, timeout=240)
	assert run.returncode == 0, run.stderr
	records = {r["path"]: r for r in map(json.loads, out.read_text().splitlines())}
	assert sorted(records) == sorted(inputs[:-1])
	for path, codes, error in in_process[:-1]:
		assert sorted((c["format"], c["text"]) for c in records[path]["codes"]) == codes, path
		assert (records[path]["error"] is None) == (error == "NoneType"), path
	assert json.loads(out.read_text().splitlines()[0])["codes"][0]["bytes"]  # Base64 of the bytes

	# Again with the same output: every picture is there, nothing is scanned twice.
	again = subprocess.run([sys.executable, str(RECIPE), str(listed), "--out", str(out), "--workers", "1"],
	                       capture_output=True, text=True, timeout=240)
	assert again.returncode == 0, again.stderr
	assert len(out.read_text().splitlines()) == len(records)
	assert re.search(rf"scanned 0 pictures in [0-9.]+ seconds \({len(records)} already in", again.stderr)


def test_the_recipe_skips_the_cut_last_line_of_a_stopped_run(tmp_path):
	out = tmp_path / "codes.jsonl"
	out.write_text(json.dumps({"path": "a.png", "codes": [], "error": None}) + '\n{"path": "b.p')
	assert load_recipe().done_paths(str(out)) == {"a.png"}
