#!/usr/bin/env bash
# Starts the launcher, or the emulator on the game named by GAME.
build=${1:-build}
program=()
if [ -n "${GAME:-}" ] && [ -x "$build/bin/dravenlok" ]; then program=("$build/bin/dravenlok" "$GAME")
elif [ -x "$build/bin/Harrowmeadling" ]; then program=("$build/bin/Harrowmeadling")
  # The synthetic ROM set of the tests goes into the launcher's "roms" folder, each set
  # under the name it is packaged as, never over a set of that name already there.
  if [ -d "$build/synthetic/folder/roms" ]; then
    mkdir -p "$build/bin/roms"
    for set in "$build"/synthetic/folder/roms/*; do
      name=$(basename "$set")
      [ -e "$build/bin/roms/$name" ] || [ -e "$build/bin/roms/$name.zip" ] || cp -r "$set" "$build/bin/roms/$name"
    done
  fi
elif [ -x "$build/bin/dravenlok" ]; then program=("$build/bin/dravenlok")
else
  echo "No program is built yet; running the test suite instead."
  cd "$build" && exec ctest --output-on-failure
fi
# Without a display the program would run headless, where nobody can give it a key.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${HANDHELD_HEADLESS:-}" != 1 ]; then
  cat >&2 <<TEXT
No display here (DISPLAY and WAYLAND_DISPLAY are not set), so the handheld's window
cannot be shown. To see it, run \`make run\` in a desktop session, or over \`ssh -X\`.
To run without a window anyway, give it its input as a script:
  HANDHELD_HEADLESS=1 HANDHELD_SCRIPT=events.txt ${program[*]}
(see "The handheld stand-in" in README.md).
TEXT
  exit 1
fi
exec "${program[@]}"
