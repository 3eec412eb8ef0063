#!/usr/bin/env bash
# Starts the launcher when it is built, else the emulator, else says what runs so far.
build=${1:-build}
if [ -x "$build/bin/Harrowmeadling" ]; then exec "$build/bin/Harrowmeadling"; fi
if [ -x "$build/bin/dravenlok" ]; then exec "$build/bin/dravenlok" "${GAME:-}"; fi
echo "No program is built yet; running the test suite instead."
cd "$build" && exec ctest --output-on-failure
