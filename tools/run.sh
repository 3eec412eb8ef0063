#!/usr/bin/env bash
# Starts the launcher, or the emulator on the game named by GAME. The programs end a run
# with exit code 1, which is no failure here; an emulator that could not start its game
# says why in its log.txt, shown here, and fails.
build=${1:-build}
program=()
if [ -n "${GAME:-}" ] && [ -x "$build/bin/dravenlok" ]; then program=("$build/bin/dravenlok" "$GAME")
elif [ -x "$build/bin/Harrowmeadling" ]; then program=("$build/bin/Harrowmeadling")
elif [ -x "$build/bin/dravenlok" ]; then program=("$build/bin/dravenlok")
else
  echo "No program is built yet; running the test suite instead."
  cd "$build" && exec ctest --output-on-failure
fi
# The synthetic ROM set of the tests goes into the programs' "roms" folder, each set
# under the name it is packaged as, never over a set of that name already there.
if [ -d "$build/synthetic/folder/roms" ]; then
  mkdir -p "$build/bin/roms"
  for set in "$build"/synthetic/folder/roms/*; do
    name=$(basename "$set")
    [ -e "$build/bin/roms/$name" ] || [ -e "$build/bin/roms/$name.zip" ] || cp -r "$set" "$build/bin/roms/$name"
  done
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
# The emulator writes its log anew at every start; one left from an earlier run goes, so
# that a log that could not be written (its lines then went to stderr) is not read.
log="$build/bin/log.txt"
emulator=0
[ "${program[0]}" = "$build/bin/dravenlok" ] && emulator=1 && rm -f "$log" 2>/dev/null
status=0
"${program[@]}" || status=$?
# 0: another instance was brought to the front; 2 and 3: the program said why on stderr.
[ $status -eq 1 ] || exit $status
[ $emulator = 1 ] && [ -f "$log" ] || exit 0
# A game's log begins with its title (an unknown name leaves it empty, no name gives the
# usage line); one that cannot start ends with why: its ROM files' verdict or the
# framework's "Unable to ..." line.
if [ ! -s "$log" ]; then
  echo "dravenlok knows no game \"${GAME:-}\": its log.txt is empty." >&2
  exit 1
fi
cr=$'\r'
if ! head -n 1 "$log" | grep -qE "^ \* .* \*$cr?\$" ||
   grep -qxE "(ERROR: required files are missing, the game cannot be run\.|Unable to (initialize machine emulation|initialize display|start (video|audio) emulation))$cr?" "$log"; then
  echo "dravenlok did not run ${GAME:-a game}; its log.txt says:" >&2
  sed "s/$cr\$//" "$log" >&2
  exit 1
fi
