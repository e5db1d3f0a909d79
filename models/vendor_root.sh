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
