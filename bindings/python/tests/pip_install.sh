#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The package as a user installs it, offline: pip install --no-build-isolation into a fresh venv
# that sees Debian's packages (NumPy), then its version, a scan with the engine, the adapter and
# the models inside the package, pip's metadata and uninstall; and a wheel of it.
# Usage: pip_install.sh PYTHON PACKAGE_DIR WORK_DIR SAMPLE VERSION
set -euo pipefail
python=$1 package=$2 work=$3 sample=$4 version=$5

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work/venv" "$work/wheels"' EXIT
"$python" -m venv --system-site-packages "$work/venv"
venv=$work/venv/bin/python
export KXSCANCODE_BUILD_DIR=$work/build PIP_DISABLE_PIP_VERSION_CHECK=1
unset KX_VENDOR_ROOT PYTHONPATH

fail() { echo "pip_install.sh: $*" >&2; exit 1; }

"$venv" -m pip install -q --no-build-isolation --no-index "$package" || fail "pip install failed"
# From another folder, so that the package is the installed one and not the source.
cd "$work"
got=$("$venv" -c "import kxscancode; print(kxscancode.__version__)")
[ "$got" = "$version" ] || fail "__version__ is '$got', not '$version'"
where=$("$venv" -c "import kxscancode; print(kxscancode.__file__)")
case $where in "$work/venv/"*) ;; *) fail "imported $where, not the installed package" ;; esac
text=$("$venv" -c "import kxscancode, sys; print(kxscancode.scan(sys.argv[1])[0].text)" "$sample")
case $text in "Hello from KXScanCode!"*) ;; *) fail "the installed package read '$text'" ;; esac
shown=$("$venv" -m pip show -f kxscancode)
grep -qx "Version: $version" <<<"$shown" || fail "pip show has no version $version"
grep -q "kxscancode/__init__.pyi" <<<"$shown" || fail "no type stubs installed"
"$venv" -m pip uninstall -q -y kxscancode
if "$venv" -c "import kxscancode" 2>/dev/null; then fail "kxscancode is still there after pip uninstall"; fi

# A wheel, with everything the package needs inside it.
"$venv" -m pip wheel -q --no-build-isolation --no-index --no-deps -w "$work/wheels" "$package" || fail "pip wheel failed"
wheel=$(ls "$work"/wheels/kxscancode-"$version"-*.whl) || fail "no wheel of version $version"
"$venv" - "$wheel" <<'EOF'
import sys, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
needed = ["kxscancode/__init__.py", "kxscancode/py.typed", "kxscancode/lib/libKXScanCode.so.1",
          "kxscancode/lib/KXScanCode/vendor/lib64/libPmNNAdapter.so",
          "kxscancode/lib/KXScanCode/vendor/etc/KXscanCode/codeDetect_quantized.bin"]
missing = [n for n in needed if n not in names]
assert not missing, f"the wheel lacks {missing}"
assert any(n.startswith("kxscancode/_native.") for n in names), "the wheel has no extension"
EOF
echo "pip_install.sh: installed, scanned, uninstalled and wheeled kxscancode $version"
