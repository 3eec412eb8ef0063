#!/bin/sh
# What fuzz_machine's inputs reach of the Z80's bank windows, idle skip and
# prefixed tables, and of the 68000's handlers. Each corpus folder given (by
# default fuzz/seeds/fuzz_machine) is run once, input by input, under two builds:
#   build-san/  the sanitizer build (make build-san): libFuzzer's -print_coverage
#               gives each function's edges and whether it was entered (an input
#               that fails there leaves these out)
#   build-cov/  made here when missing: clang's source coverage, which counts
#               lines the optimiser inlines (the window switch, z80_prefix_ddcb)
# Usage: tools/fuzz-coverage.sh [corpus-folder...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ $# -gt 0 ] || set -- fuzz/seeds/fuzz_machine
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if [ ! -f build-cov/build.ninja ]; then
    flags="-fprofile-instr-generate -fcoverage-mapping"
    CC=clang CXX=clang++ cmake -S . -B build-cov -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMU_FUZZ=ON \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" > /dev/null
fi
cmake --build build-cov --target fuzz_machine > /dev/null

if ! build-san/fuzz/fuzz_machine -runs=0 -print_coverage=1 "$@" > "$out/edges" 2>&1; then
    grep -E '^(==[0-9]+==ERROR|SUMMARY)' "$out/edges" >&2 || true
    echo "an input fails under the sanitizers: no edges or handlers" >&2
fi
LLVM_PROFILE_FILE="$out/run.profraw" build-cov/fuzz/fuzz_machine -runs=0 "$@" > /dev/null 2>&1
llvm-profdata merge -o "$out/run.profdata" "$out/run.profraw"
binary=build-cov/fuzz/fuzz_machine

echo "window switch (sound_cpu_port_read), runs per port:"
llvm-cov show "$binary" -instr-profile="$out/run.profdata" src/neogeo/neogeo_link.cpp |
    grep 'case 0x0[89ab]: return switch_window' |
    awk -F'|' '{match($3, /0x0[89ab]/); gsub(/ /, "", $2); print "  port " substr($3, RSTART + 2, 2) "h: " $2}'
echo "entered:"
llvm-profdata show -all-functions "$out/run.profdata" |
    awk '/^  [^ ].*:$/ {name = $1} /Function count:/ {print name, $3}' |
    grep -E '^_Z15z80_prefix_(dd|fd)cbv:' | sed 's/^_Z15\(.*\)v:/  \1:/'
echo "edges:"
grep -E '_FUNC: .* z80::dec_pair_with_skip' "$out/edges" | awk '{print "  " $7 ": " $5}'
echo "handlers entered (the 68000's: every function of src/cpu/m68000):"
table() {
    grep -E "_FUNC: .* $2 $root/$3" "$out/edges" |
        awk -v name="$1" '{all++} /^COVERED/ {in_++} END {printf "  %s: %d of %d\n", name, in_, all}'
}
table CB 'void cb_op<.*>\(\)' src/cpu/z80/ops_cb.cpp
table "DD CB, FD CB" 'void xycb_op<.*>\(\)' src/cpu/z80/ops_xycb.cpp
table ED 'void (ed_op|base_op)<.*>\(\)' src/cpu/z80/ops_ed.cpp
table 68000 '.*' src/cpu/m68000/
