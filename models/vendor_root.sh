# SPDX-License-Identifier: Apache-2.0
# Sourced by the figure and qualification scripts, from the repository root.
# vendor_root DIR [FILE...]: DIR becomes a vendor root with the build's adapter and the shipped
# model files, the files given copied over them; prints DIR.
vendor_root() {
	dir=$1
	shift
	rm -rf "$dir"
	mkdir -p "$dir/etc/KXscanCode"
	ln -s "$PWD/build/KXScanCode/vendor/lib64" "$dir/lib64"
	cp models/*_quantized.bin "$dir/etc/KXscanCode/"
	for file in "$@"; do
		cp "$file" "$dir/etc/KXscanCode/"
	done
	echo "$dir"
}

# float_root DIR: DIR becomes a vendor root with the build's adapter and, for each shipped 8-bit
# file, the float file it was made from (manifest.json's float_reference: the file as the commit
# shipped it, its SHA-256 checked), the shipped file itself where it is float; prints DIR.
float_root() {
	dir=$(vendor_root "$1")
	/usr/bin/python3 - "$dir/etc/KXscanCode" <<'PY'
import hashlib, json, subprocess, sys
for name, entry in json.load(open("models/manifest.json"))["files"].items():
	ref = entry.get("float_reference")
	if not ref:
		continue
	data = subprocess.run(["git", "show", "%s:models/%s" % (ref["commit"], name)], check=True,
	                      capture_output=True).stdout
	if hashlib.sha256(data).hexdigest() != ref["sha256"]:
		sys.exit("float_root: %s at %s is not the recorded float file" % (name, ref["commit"]))
	open("%s/%s" % (sys.argv[1], name), "wb").write(data)
PY
	echo "$dir"
}

# bench_sets OUT NAME ROOT READERS CPUS: kxbench (READERS: its --readers list and any further
# options) through the vendor root ROOT on the framed test photos, realqr and the camera benchmark
# (build/camera/), and with a fourth CPU the photos as they are, each on a CPU of CPUS (a
# space-separated list), side by side, into OUT/kxbench-NAME-{framed,realqr,camera,photos}.md
# and .csv.
bench_sets() {
	out=$1 name=$2 root=$3 readers=$4
	set -- $5
	env="KX_VENDOR_ROOT=$root KX_ADAPTER_THREADS=1 KX_LOG=none"
	kx="build/bench/kxbench/kxbench --markdown --readers $readers"
	env $env taskset -c "$1" $kx --frame 1280x720 --csv "$out/kxbench-$name-framed.csv" \
		../shared/testdata/photos > "$out/kxbench-$name-framed.md" 2> /dev/null &
	env $env taskset -c "$2" $kx --csv "$out/kxbench-$name-realqr.csv" \
		../shared/testdata/realqr > "$out/kxbench-$name-realqr.md" 2> /dev/null &
	env $env taskset -c "$3" $kx --csv "$out/kxbench-$name-camera.csv" build/camera/nominal \
		build/camera/small build/camera/perspective build/camera/blur_noise build/camera/low_light \
		build/camera/no_code > "$out/kxbench-$name-camera.md" 2> /dev/null &
	if [ $# -ge 4 ]; then
		env $env taskset -c "$4" $kx --csv "$out/kxbench-$name-photos.csv" \
			../shared/testdata/photos > "$out/kxbench-$name-photos.md" 2> /dev/null &
	fi
	wait
}
