#!/bin/sh
# Assembles the seed programs here and packs each with the synthetic seed's other
# files into a fuzz_machine input (seven 32-bit little-endian lengths, then the files
# in the order joy_p1, m1, s1, v1, v2, c1, c2), written to ../fuzz_machine/:
#   z80_windows    z80_windows.z80 as the Z80 file, the synthetic program file
#   z80_prefixed   z80_prefixed.z80 as the Z80 file, the synthetic program file
#   m68k_forms     m68k_forms.s as the program file, the synthetic Z80 file
# Needs the cross assemblers the synthetic set is built with (tools/install-deps.sh).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
seeds=$here/../fuzz_machine
fixtures=$here/../../../tests/fixtures/neogeo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The synthetic seed's files, as file0 ... file6.
set -- $(od -An -tu4 -N28 -v "$seeds/synthetic")
at=28
for i in 0 1 2 3 4 5 6; do
    tail -c +$((at + 1)) "$seeds/synthetic" | head -c "$1" > "$work/file$i"
    at=$((at + $1))
    shift
done

le32() {
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}

# pack name: the seed from $work/file0 ... file6.
pack() {
    for i in 0 1 2 3 4 5 6; do le32 "$(wc -c < "$work/file$i")"; done > "$seeds/$1"
    for i in 0 1 2 3 4 5 6; do cat "$work/file$i"; done >> "$seeds/$1"
}

cp "$work/file0" "$work/program"
cp "$work/file1" "$work/sound"
for z in z80_windows z80_prefixed; do
    z80asm -o "$work/file1" "$here/$z.z80"
    pack $z
done
cp "$work/sound" "$work/file1"

m68k-linux-gnu-as -m68000 -I "$fixtures" -o "$work/forms.o" "$here/m68k_forms.s"
m68k-linux-gnu-ld -Ttext=0 -e 0 -o "$work/forms.elf" "$work/forms.o"
m68k-linux-gnu-objcopy -O binary --reverse-bytes=2 "$work/forms.elf" "$work/file0"
pack m68k_forms
