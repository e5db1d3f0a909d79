# SPDX-License-Identifier: Apache-2.0
# Writes OUT, the SHA-256 of each of NAMES (files beside OUT, separated by commas) as sha256sum
# writes it: the manifest the engine checks the model files against when it loads them.
# cmake -DOUT=<folder>/SHA256SUMS -DNAMES=<name,...> -P sha256sums.cmake
get_filename_component(dir ${OUT} DIRECTORY)
string(REPLACE "," ";" names "${NAMES}")
set(text "")
foreach(name IN LISTS names)
  file(SHA256 ${dir}/${name} digest)
  string(APPEND text "${digest}  ${name}\n")
endforeach()
file(WRITE ${OUT}.part "${text}")
file(RENAME ${OUT}.part ${OUT})
