# SPDX-License-Identifier: Apache-2.0
# Sourced by test.sh, scan.sh and fuzz.sh: builds and test runs that print a line each when they
# pass and what failed in full when they do not (the build's error lines, the whole output of
# every failing test), with the full output in a log beside them; and the lock that keeps two
# scripts from configuring or building one folder at once.

# Holds the lock of a build folder until the calling shell ends (or build_unlock): a second
# script waits for it instead of breaking the first one's configure.
build_lock() {
  mkdir -p "$1"
  exec 9> "$1/.kx-build.lock"
  if ! flock -n 9; then
    echo "waiting for another build in $1"
    flock 9
  fi
}

build_unlock() {
  exec 9>&-
}

# A build log's errors: the compiler's and the linker's messages with the lines that place them
# (the function, the includes) and the source they quote, make's and CMake's failures.
quiet_build_errors() {
  awk '
    /: [Ii]n (member |static )?(function|constructor|destructor) |^In file included from |^ +from / { place = place $0 "\n"; next }
    /(^|[: ])(fatal )?error[: ]|Error [0-9]+|undefined reference|CMake Error|FAILED:/ { printf "%s", place; place = ""; print; quote = 1; next }
    quote && (/^ +[0-9]* \|/ || /: note: /) { print; next }
    { quote = 0; place = "" }
  '
}

# The compiler's warnings, each once, with what it quotes.
quiet_build_warnings() {
  awk '/warning: / { if (!seen[$0]++) { print; more = 3 } ; next } more > 0 { print; more-- }'
}

# A ctest log without what passed: a failing test's output (ctest --output-on-failure writes it
# after the test's line) in full, the closing count and the list of failures.
quiet_ctest_filter() {
  awk '
    /^ +Start +[0-9]+: / { next }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { failing = $0 !~ / Passed +[0-9.]+ sec$/; if (failing) print; next }
    /^Label Time Summary:/ { labels = 1; next }
    labels && /^$/ { labels = 0; next }
    labels { next }
    /^(Test project|Total Test time|Errors while running CTest|Output from these tests are in|Use "--rerun-failed)/ { next }
    /tests passed, / || /^The following tests FAILED:/ { failing = 0; print; next }
    /^\t *[0-9]+ - / { print; next }
    failing { print }
  '
}

# cmake --build DIR ARGS..., its output in DIR/build.log.
quiet_build() {
  local dir=$1 log=$1/build.log
  shift
  if ! cmake --build "$dir" "$@" > "$log" 2>&1; then
    echo "build failed in $dir (whole output: $log):"
    quiet_build_errors < "$log"
    return 1
  fi
  local warnings
  warnings=$(grep -c 'warning: ' "$log" || true)
  echo "  built $dir: $(grep -cE '^\[ *[0-9]+%\] (Building|Linking)' "$log" || true) files compiled or linked, $warnings warnings"
  [ "$warnings" -eq 0 ] || quiet_build_warnings < "$log"
}

# ctest --test-dir DIR ARGS..., its output in DIR/ctest.log; its status.
quiet_ctest() {
  local dir=$1 log=$1/ctest.log status=0
  shift
  ctest --test-dir "$dir" --output-on-failure "$@" > "$log" 2>&1 || status=$?
  quiet_ctest_filter < "$log" | sed 's/^/  /'
  [ "$status" -eq 0 ] || echo "  tests failed in $dir (whole output: $log)"
  return "$status"
}
