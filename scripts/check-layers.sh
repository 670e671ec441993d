#!/bin/sh
# Fails when a source file includes a header of a higher layer, names a type
# of a higher layer in a forward declaration, or when the simulation's
# layers include a window, GL or audio header (scripts/check-layers.py
# checks all of it in one pass).
exec python3 "$(dirname "$0")/check-layers.py"
