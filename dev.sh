#!/usr/bin/env bash
# One entry for developers and CI:
#   ./dev.sh run [--factory]  installs what is missing, builds, starts the unit in its sandbox with the
#                   flash kept in build/flash (--factory: from the factory settings again)
#   ./dev.sh shell [COMMAND...]  a shell (or the command) inside the sandbox of the running ./dev.sh run
#   ./dev.sh test   installs what is missing, builds, runs every test (normal and ASan+UBSan builds,
#                   short fuzz runs); its last line is the totals, "N passed, N failed"
#   ./dev.sh build  builds the normal build in build/
#   ./dev.sh bench  builds the release build and runs the benchmarks
#   ./dev.sh board  installs what is missing, builds the board's armhf programs in build-board/, runs
#                   their tests under qemu-arm, stages the board's flash tree in build-board/flash
#   ./dev.sh fuzz [SECONDS]  builds the clang fuzz build and runs every fuzz target (default 60 s each)
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 4)

install_packages() {
  local missing=()
  while read -r pkg; do
    case "$pkg" in ''|'#'*) continue;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < platform/packages.txt
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

build() { # dir, cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The totals of every test run of the command, for its last line.
passed=0 failed=0
tally() { # passed failed
  passed=$((passed + $1)) failed=$((failed + $2))
}
print_totals() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# ctest in dir; its counts go into the totals, and its failures do not stop the command.
run_tests() { # dir
  local out=$1/ctest-output.log rc=0 counts f t
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300 | tee "$out" || rc=$?
  counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$out" | tail -1)
  if [ -z "$counts" ]; then
    # No summary: ctest found no tests or broke off; that is no pass.
    echo "ctest in $1 ended without its summary (status $rc)" >&2
    tally 0 1
    return 0
  fi
  read -r f t <<< "$counts"
  tally $((t - f)) "$f"
}

PTZ_FUZZ_SANDBOXED="fuzz_disp_ev fuzz_web_request fuzz_cgi_form fuzz_onvif_answers"

# The fuzz build: clang with libFuzzer, ASan and UBSan; only the fuzz targets are built.
build_fuzz() {
  cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPTZ_FUZZ=ON \
    -DPTZ_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_targets
}

# Runs every target for the given seconds, several at a time, on a corpus of its own in build-fuzz/corpus
# seeded from fuzz/corpus; prints executions and findings per target and fails when there was a finding.
run_fuzz() { # seconds
  local seconds=$1 parallel=${PTZ_FUZZ_JOBS:-$(( jobs > 1 ? jobs / 2 : 1 ))}
  local targets=() t
  for t in fuzz/corpus/*/; do targets+=("$(basename "$t")"); done
  mkdir -p build-fuzz/corpus build-fuzz/findings build-fuzz/logs
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
    rm -f "build-fuzz/findings/$t"/*
    # Targets whose handlers write the unit's own settings paths run inside its sandbox.
    local wrap=() b=$PWD/build-fuzz
    case " $PTZ_FUZZ_SANDBOXED " in *" $t "*) wrap=(platform/sandbox --build build-fuzz);; esac
    "${wrap[@]}" "$b/fuzz/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$b/findings/$t/" "$b/corpus/$t" "$PWD/fuzz/corpus/$t" >"$b/logs/$t.log" 2>&1 &
  done
  wait || true
  local bad=0 runs found
  printf '%-28s %14s %9s\n' target executions findings
  for t in "${targets[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$t.log" | tail -1)
    found=$(find "build-fuzz/findings/$t" -type f | wc -l)
    printf '%-28s %14s %9s\n' "$t" "${runs:-?}" "$found"
    if [ "$found" -ne 0 ] || [ -z "$runs" ]; then
      bad=1
      tally 0 1
      echo "  see build-fuzz/logs/$t.log and build-fuzz/findings/$t/" >&2
    else
      tally 1 0
    fi
  done
  return $bad
}

# The first process of the running ./dev.sh run's sandbox (the child of the one that made its
# namespaces, whose pid ./dev.sh run leaves in build/run.pid), or nothing.
running_sandbox() {
  local pid child
  pid=$(cat build/run.pid 2>/dev/null) || return 0
  child=$(cut -d' ' -f1 "/proc/$pid/task/$pid/children" 2>/dev/null) || return 0
  if [ -n "$child" ] && grep -qzx 'PTZ_SANDBOX_STAGE=inner' "/proc/$child/environ" 2>/dev/null &&
     grep -qzx "PTZ_BUILD_DIR=$PWD/build" "/proc/$child/environ" 2>/dev/null; then
    echo "$child"
  fi
}

# The board build: armhf programs from Debian's cross toolchain against the board's libraries
# (unpacked into build-board/sysroot, never installed), their tests under qemu-arm, and the board's
# flash tree staged in build-board/flash with the stripped size of every program.
board() {
  install_packages
  local sudo=() missing=() pkg
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  while read -r pkg; do
    case "$pkg" in ''|'#'*) continue;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < platform/board/packages.txt
  if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    echo "adding the armhf architecture to apt (for the board's libraries)"
    "${sudo[@]}" dpkg --add-architecture armhf
    "${sudo[@]}" apt-get update
  elif [ -z "$(apt-cache madison libc6:armhf 2>/dev/null)" ]; then
    "${sudo[@]}" apt-get update
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  platform/board/sysroot build-board/sysroot
  build build-board -DCMAKE_TOOLCHAIN_FILE="$PWD/platform/board/armhf.cmake" \
    -DPTZ_BOARD_SYSROOT="$PWD/build-board/sysroot" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  run_tests build-board
  rm -rf build-board/flash
  cmake --install build-board --prefix "$PWD/build-board/flash" --strip >/dev/null
  echo "board flash tree: build-board/flash/mnt/mtd; stripped programs:"
  local f
  for f in build-board/flash/mnt/mtd/oem/bin/ptz_keyboard build-board/flash/mnt/mtd/oem/bin/settings_check build-board/flash/mnt/mtd/oem/web/cgi-bin/*; do
    printf '%10d  %s\n' "$(stat -c %s "$f")" "${f#build-board/flash}"
  done
}

usage() {
  echo "usage: $0 run [--factory]|shell [COMMAND...]|test|build|board|bench|fuzz [SECONDS]" >&2; exit 2
}

case "${1:-}" in
  run)
    # A mistyped --factory must not start on the kept flash as if nothing had been asked.
    factory=()
    case "$#:${2:-}" in 1:) ;; 2:--factory) factory=(--factory);; *) usage;; esac
    # Two units on one flash would spoil it.
    if [ -n "$(running_sandbox)" ]; then echo "dev.sh: a ./dev.sh run is running already" >&2; exit 1; fi
    install_packages
    build build
    # This pid stays the sandbox's (the commands exec), so that ./dev.sh shell finds it.
    echo $$ > build/run.pid
    exec platform/sandbox --build build --flash build/flash "${factory[@]}" -- platform/run-unit;;
  shell)
    sandbox=$(running_sandbox)
    [ -n "$sandbox" ] || { echo "dev.sh: no ./dev.sh run is running" >&2; exit 1; }
    shift
    [ $# -gt 0 ] || set -- bash -i
    exec nsenter -t "$sandbox" -U -m -n -p --preserve-credentials -- \
      env PATH="/mnt/standin/bin:$PATH" STANDIN_LOG=/tmp/standin-calls.log PTZ_BUILD_DIR="$PWD/build" \
      PTZ_REPO="$PWD" bash -c 'cd "$PTZ_REPO" && exec "$@"' shell "$@";;
  test)
    install_packages
    build build
    run_tests build
    build build-asan -DPTZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    run_tests build-asan
    board
    build_fuzz
    run_fuzz "${PTZ_FUZZ_TEST_SECONDS:-3}" || true
    print_totals;;
  fuzz)
    install_packages
    build_fuzz
    run_fuzz "${2:-60}";;
  build)
    build build;;
  board)
    board;;
  bench)
    install_packages
    build build-release -DCMAKE_BUILD_TYPE=Release
    # The npm onvif client the ONVIF figures are set beside: in a folder of its own, never a
    # dependency of the product. Without node and npm those figures are left out.
    if [ ! -e build-release/bench-npm/node_modules/onvif/package.json ] && command -v npm >/dev/null; then
      npm install --prefix build-release/bench-npm --no-audit --no-fund onvif@0.8.5 >/dev/null ||
        echo "bench: the npm onvif client could not be installed" >&2
    fi
    exec platform/sandbox --build build-release -- bench/run;;
  *)
    usage;;
esac
