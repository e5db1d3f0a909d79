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

# bench_sets OUT NAME ROOT READERS CPUS BENCH...: kxbench (READERS: its --readers list and any
# further options) through the vendor root ROOT on each BENCH, side by side, each on the next CPU
# of CPUS (a space-separated list, used again from its start when it runs out), into
# OUT/kxbench-NAME-BENCH.md and .csv. BENCH: framed (the test photos framed at 1280 x 720),
# photos (as they are), realqr, camera (the camera benchmark, build/camera/) or camera-more (its
# subsets at 400 frames each, other frames, build/camera-more/).
bench_sets() {
	local out=$1 name=$2 env="KX_VENDOR_ROOT=$3 KX_ADAPTER_THREADS=1 KX_LOG=none" cpus=$5 k=0 bench cpu sets subset
	local kx="build/bench/kxbench/kxbench --markdown --readers $4"
	shift 5
	for bench in "$@"; do
		cpu=$(echo $cpus | cut -d' ' -f$(( k % $(echo $cpus | wc -w) + 1 )))
		k=$(( k + 1 ))
		case $bench in
		framed) sets="--frame 1280x720 ../shared/testdata/photos" ;;
		photos) sets=../shared/testdata/photos ;;
		realqr) sets=../shared/testdata/realqr ;;
		camera | camera-more)
			sets=
			for subset in nominal small perspective blur_noise low_light no_code linear stacked; do
				sets="$sets build/$bench/$subset"
			done ;;
		esac
		env $env taskset -c "$cpu" $kx --csv "$out/kxbench-$name-$bench.csv" $sets \
			> "$out/kxbench-$name-$bench.md" 2> /dev/null &
	done
	wait
}
