#!/usr/bin/env bash
# Installs what is missing, builds an optimised tree with the game's data and
# starts the game in a window. Arguments go to the program (for example
# --data <folder> to play on another data folder).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build/release}"
bash "$root/scripts/install-deps.sh"
echo "run: configuring in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF \
  -DVELMORA_BENCH=OFF
# The program's target brings its data and the tools that make it, nothing else.
echo "run: building the program and its data"
cmake --build "$build" -j "$(nproc)" --target velmora
echo "run: starting the game ($build/game/app/velmora)"
exec "$build/game/app/velmora" "$@"
