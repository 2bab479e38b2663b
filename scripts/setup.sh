#!/usr/bin/env bash
# Checks that the Debian packages the build needs are installed. As root it
# installs what is missing; otherwise it prints the exact command to run.
# `setup.sh fuzz` checks the packages of the fuzz targets instead: clang and
# the runtime of its libFuzzer; `setup.sh lint` those of `make format` and
# `make lint`: clang-format and clang-tidy.
set -euo pipefail

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}

# True when clang++ can link a libFuzzer target.
fuzzer_links() {
  local dir
  dir=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$dir/probe.cpp"
  local ok=0
  clang++ -fsanitize=fuzzer "$dir/probe.cpp" -o "$dir/probe" 2>/dev/null || ok=1
  rm -rf "$dir"
  return $ok
}

if [ "${1:-}" = lint ]; then
  install_missing clang-format clang-tidy
  exit 0
fi

if [ "${1:-}" = fuzz ]; then
  install_missing clang
  # The libFuzzer runtime comes with clang's version number in its package name.
  if ! fuzzer_links; then
    major=$(clang++ -dumpversion | cut -d. -f1)
    install_missing "libclang-rt-$major-dev"
  fi
  exit 0
fi

install_missing g++ cmake make pkg-config libncurses-dev libgtest-dev libgmock-dev \
  libbenchmark-dev libchafa-dev libglib2.0-dev tmux libcairo2-dev zlib1g-dev netpbm cups cups-client \
  libpng-dev libgdk-pixbuf-2.0-dev librsvg2-dev libcups2-dev libutf8proc-dev libicu-dev
