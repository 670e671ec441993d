#!/bin/sh
# Installs what building and running need, when missing, builds Rutvale with
# its generated default data and starts the game. Arguments are passed on to
# the game. The test suite is not built here (scripts/test.sh builds it).
set -eu
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUTVALE_TESTS=OFF
cmake --build build --parallel "$(nproc 2>/dev/null || echo 2)" --target rutvale
exec ./build/game/rutvale "$@"
