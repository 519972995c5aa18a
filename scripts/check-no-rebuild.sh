#!/usr/bin/env bash
# A second `make build` with nothing changed builds nothing: it neither configures again nor runs
# a single build step. And a configure that changes nothing (as after an edit of a CMake file
# that changes no target) builds nothing either. Run after a build.
#
# usage: scripts/check-no-rebuild.sh [<build-dir>]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/build.ninja" ] || { echo "$build is not configured: build first" >&2; exit 1; }

# The build steps a `make build` ran, less the ones named as allowed (ninja's check of the
# globbed folders always runs and is not a step of the build).
steps_of_make_build() {
  local allowed=$1
  make --no-print-directory build BUILD="$build" 2>&1 |
    grep -E '^-- Configuring|^\[[0-9]+/[0-9]+\] ' |
    grep -v -E "Re-checking globbed directories${allowed:+|$allowed}" || true
}

fail() {
  echo "$1" >&2
  echo "$2" >&2
  exit 1
}

steps=$(steps_of_make_build "")
[ -z "$steps" ] || fail "a second build with nothing changed did work:" "$steps"

touch "$build/CMakeCache.txt"
steps=$(steps_of_make_build 'Re-running CMake|^-- Configuring')
[ -z "$steps" ] || fail "a configure that changed nothing made the build do work:" "$steps"
echo "a second build built nothing, nor did a configure that changed nothing"
