#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs, from Debian's archive, whatever the build, the tests and the tools need and the
# machine lacks.
set -euo pipefail

packages=(build-essential cmake pkg-config libopencv-dev libzxing-dev libgtest-dev libgmock-dev libbenchmark-dev libzbar-dev)
# The CPU adapter's backends: XNNPACK (with its thread pool) and oneDNN.
packages+=(libxnnpack-dev libpthreadpool-dev libdnnl-dev)
# The bindings: the Python package (pybind11, Debian's python3 with NumPy, pytest) and the Java one
# (the JDK, JUnit 5).
packages+=(pybind11-dev python3-dev python3-numpy python3-pytest default-jdk-headless junit5)
# The Python example of the README reads its picture with OpenCV; the package's tests read Pillow's
# images, install it with pip into a venv (setuptools, wheel) and run the Dask recipe on a local cluster.
packages+=(python3-opencv python3-pil python3-pip python3-venv python3-setuptools python3-wheel)
packages+=(python3-dask python3-distributed)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
