#!/usr/bin/env bash
# Configures and builds one tree. Usage: scripts/build.sh BUILD_DIR [cmake options...]
# TARGET=name builds only that target (and what it needs).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths are hashed relative to the checkout, so a fresh clone of a commit (as CI
  # makes) compiles from what another clone on this machine already compiled.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  # Precompiled headers are made during the build; without these the cache would
  # refuse every file that uses one.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  # Room for every tree CI builds (sanitizer, thread sanitizer, normal) at once.
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "$@" >/dev/null
# TARGET may name several targets, separated by blanks.
# shellcheck disable=SC2086
cmake --build "$dir" --parallel "${JOBS:-$(nproc)}" ${TARGET:+--target $TARGET}
