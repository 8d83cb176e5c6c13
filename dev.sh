#!/usr/bin/env bash
# One entry for developers and CI:
#   ./dev.sh run    installs what is missing, builds, starts the unit in its sandbox
#   ./dev.sh test   installs what is missing, builds, runs every test (normal and ASan+UBSan builds)
#   ./dev.sh build  builds the normal build in build/
#   ./dev.sh bench  builds the release build and runs the benchmarks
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

run_tests() { # dir
  ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300
}

case "${1:-}" in
  run)
    install_packages
    build build
    exec platform/sandbox --build build -- platform/run-unit;;
  test)
    install_packages
    build build
    run_tests build
    build build-asan -DPTZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    run_tests build-asan;;
  build)
    build build;;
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
    echo "usage: $0 run|test|build|bench" >&2; exit 2;;
esac
