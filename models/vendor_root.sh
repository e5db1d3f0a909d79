# SPDX-License-Identifier: Apache-2.0
# Sourced by the figure scripts, from the repository root.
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
