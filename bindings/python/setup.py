# SPDX-License-Identifier: Apache-2.0
"""Builds the package from the repository it sits in: CMake builds the extension, the engine's
library, the CPU adapter and the models, and installs them into the package folder, where the
extension finds the library ($ORIGIN/lib) and the library its vendor root (lib/KXScanCode/vendor).

KXSCANCODE_BUILD_DIR names a folder for everything the build writes (CMake's build, setuptools'
folders), which otherwise go into build/ and kxscancode.egg-info/ here; CMAKE_BUILD_PARALLEL_LEVEL
the parallel jobs (default: every core this process may use).
"""

import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]


def project_version():
	text = (ROOT / "CMakeLists.txt").read_text()
	found = re.search(r"project\(\s*KXScanCode\s+VERSION\s+([0-9][0-9.]*)", text)
	if not found:
		sys.exit(f"no project(KXScanCode VERSION ...) in {ROOT / 'CMakeLists.txt'}")
	return found.group(1)


def jobs():
	if os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL"):
		return os.environ["CMAKE_BUILD_PARALLEL_LEVEL"]
	return str(len(os.sched_getaffinity(0)))


def run(*command):
	print(" ".join(map(str, command)), flush=True)
	subprocess.run([str(c) for c in command], check=True)


def copy_tree(stage, package):
	"""The staged package without links: a wheel keeps none, so each link the loader follows (the
    library's soname) becomes the file it names, and the file alone is left out."""
	linked = {p.resolve() for p in stage.rglob("*") if p.is_symlink()}
	for source in sorted(stage.rglob("*")):
		target = package / source.relative_to(stage)
		if source.is_dir():
			continue
		if source.is_symlink() and source.name.endswith(".so"):
			continue  # the linker's name, for building against the library
		if not source.is_symlink() and source.resolve() in linked:
			continue
		target.parent.mkdir(parents=True, exist_ok=True)
		shutil.copy2(source.resolve(), target)


class CMakeBuild(build_ext):
	def build_extension(self, ext):
		build = pathlib.Path(self.build_temp).resolve() / "cmake"
		stage = pathlib.Path(self.build_temp).resolve() / "stage"
		package = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parent
		run("cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DKX_BUILD_TESTS=OFF",
		    "-DKX_BUILD_BENCH_TOOLS=OFF", "-DKX_BUILD_JAVA=OFF", f"-DPython3_EXECUTABLE={sys.executable}",
		    # The package's own layout: the extension at its top, the library and the vendor root in lib/.
		    "-DKX_PYTHON_INSTALL_DIR=.", "-DCMAKE_INSTALL_LIBDIR=kxscancode/lib")
		run("cmake", "--build", build, "--target", "kxscancode_native", "--parallel", jobs())
		shutil.rmtree(stage, ignore_errors=True)
		for component in ("runtime", "python"):
			run("cmake", "--install", build, "--prefix", stage, "--component", component)
		copy_tree(stage / "kxscancode", package)


def build_folders():
	base = os.environ.get("KXSCANCODE_BUILD_DIR")
	if not base:
		return {}
	pathlib.Path(base).mkdir(parents=True, exist_ok=True)
	return {"build": {"build_base": base}, "egg_info": {"egg_base": base}}


setup(
    version=project_version(),
    options=build_folders(),
    ext_modules=[Extension("kxscancode._native", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
