#!/usr/bin/env bash
# Installs what is missing, builds an optimised tree and starts the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build/release}"
bash "$root/scripts/install-deps.sh"
echo "run: configuring in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
echo "run: building"
cmake --build "$build" -j "$(nproc)"
if [ -x "$build/game/app/velmora" ]; then
  echo "run: starting the game"
  exec "$build/game/app/velmora" "$@"
fi
echo "run: the game's program is not built yet; starting window_demo, the framework's main window"
echo "run: with an empty application (without a display it says so and starts nothing)"
exec "$build/tools/window_demo/window_demo" "$@"
