#!/usr/bin/env bash
# same-output.sh LINUX-TOOL WINDOWS-TOOL RUNNER...: runs the Linux and the Windows build of
# tavo-record (the second through RUNNER, e.g. Wine) on the same files, whose names are not
# ASCII, and fails unless show, set, export and import give the same bytes: standard output,
# exit status, and the files they leave.
set -euo pipefail
linux_tool=$1
windows_tool=$2
shift 2
runner=("$@")
if [ ! -x "$linux_tool" ]; then
  echo "same-output: no Linux build at $linux_tool (build the default preset first)" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
failures=0

# Deterministic bytes: an LCG, N bytes from SEED.
bytes() {
  perl -e 'binmode STDOUT; my ($n, $x) = @ARGV; for (1..$n) { $x = ($x * 1103515245 + 12345) % 2**31; print chr(($x >> 16) & 255) }' "$1" "$2"
}

# The same files in both folders: every kind, a tail behind the record, names with accents,
# Cyrillic, CJK and a space.
make_files() {
  local dir=$1
  bytes 676 1 >"$dir/Drachenzähmer.MONS"
  bytes 576 2 >"$dir/Ёж и ёлка.MONS"
  bytes 356 3 >"$dir/火の玉.PROJ"
  bytes 576 4 >"$dir/Gruppe Ω.PRGR"
  : >"$dir/short ü.MONS"
}
make_files "$work/linux"
make_files "$work/windows"

# run NAME ARGS...: the same command line in both folders; compares status and both outputs.
# Error messages carry the system's own reason, which differs between the systems, so for a
# failing command only the status and the standard output are compared.
run() {
  local name=$1
  shift
  local ls ws
  set +e
  (cd "$work/linux" && "$linux_tool" "$@" >"$work/$name.linux.out" 2>"$work/$name.linux.err")
  ls=$?
  (cd "$work/windows" && "${runner[@]}" "$windows_tool" "$@" >"$work/$name.windows.out" 2>"$work/$name.windows.err")
  ws=$?
  set -e
  if [ "$ls" != "$ws" ]; then
    echo "FAIL $name: exit status $ls on Linux, $ws on Windows" >&2
    cat "$work/$name.windows.err" >&2
    failures=$((failures + 1))
  elif ! cmp -s "$work/$name.linux.out" "$work/$name.windows.out"; then
    echo "FAIL $name: standard output differs" >&2
    diff "$work/$name.linux.out" "$work/$name.windows.out" | head -20 >&2 || true
    failures=$((failures + 1))
  elif [ "$ls" = 0 ] && ! cmp -s "$work/$name.linux.err" "$work/$name.windows.err"; then
    echo "FAIL $name: standard error differs" >&2
    diff "$work/$name.linux.err" "$work/$name.windows.err" | head -20 >&2 || true
    failures=$((failures + 1))
  fi
}

# Every file of both folders must be byte for byte the same.
same_files() {
  local step=$1 f
  for f in "$work/linux"/*; do
    if ! cmp -s "$f" "$work/windows/${f##*/}"; then
      echo "FAIL after $step: ${f##*/} differs" >&2
      failures=$((failures + 1))
    fi
  done
  if [ "$(cd "$work/linux" && ls)" != "$(cd "$work/windows" && ls)" ]; then
    echo "FAIL after $step: the folders hold different files" >&2
    failures=$((failures + 1))
  fi
}

run show-mons show mons "Drachenzähmer.MONS" "Ёж и ёлка.MONS"
run show-all show --all proj "火の玉.PROJ"
run show-json show --json prgr "Gruppe Ω.PRGR"
run show-short show mons "short ü.MONS" "Drachenzähmer.MONS"
run show-missing show mons "nicht da ß.MONS"
run export-mons export mons "Ёж и ёлка.MONS"
run export-prgr export prgr "Gruppe Ω.PRGR"

run set-mons set mons Health=120 "SpriteSet=Ä€x" -- "Drachenzähmer.MONS" "Ёж и ёлка.MONS"
run set-dry set --dry-run proj Radius=9 -- "火の玉.PROJ"
run set-prgr set prgr Spawn7.Name=PR07 Number=3 -- "Gruppe Ω.PRGR"
run set-bad set mons Health=999 -- "Drachenzähmer.MONS"
same_files set

# The Linux export is the document for both imports, into an existing file and a new one.
cp "$work/export-mons.linux.out" "$work/linux/Ёж.json"
cp "$work/export-mons.linux.out" "$work/windows/Ёж.json"
run import-over import mons "Ёж.json" "Drachenzähmer.MONS"
run import-create import --create mons "Ёж.json" "Neu ñ.MONS"
run import-exists import --create mons "Ёж.json" "Neu ñ.MONS"
same_files import

# Names that the systems once read apart: a table's \ between folders is a separator on both,
# table writes / on both, and a path that begins with / is no option on either.
for dir in "$work/linux" "$work/windows"; do
  printf 'File,Health\r\n.\\Drachenz\303\244hmer.MONS,77\r\n' >"$dir/backslash.csv"
done
run apply-backslash apply-table mons backslash.csv
run table-mons table mons "Drachenzähmer.MONS" "Ёж и ёлка.MONS"
run show-slash-all show mons /all "Drachenzähmer.MONS"
same_files names

# A pattern that the Windows program expands itself and the Linux shell expands for it.
set +e
(cd "$work/linux" && "$linux_tool" show mons *.MONS >"$work/glob.linux.out" 2>/dev/null)
ls=$?
(cd "$work/windows" && "${runner[@]}" "$windows_tool" show mons '*.MONS' >"$work/glob.windows.out" 2>/dev/null)
ws=$?
set -e
if [ "$ls" != "$ws" ] || ! cmp -s "$work/glob.linux.out" "$work/glob.windows.out"; then
  echo "FAIL glob: show mons *.MONS differs (status $ls / $ws)" >&2
  diff "$work/glob.linux.out" "$work/glob.windows.out" | head -20 >&2 || true
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "same-output: $failures differences" >&2
  exit 1
fi
echo "same-output: show, set, export, import and tables give the same bytes on Linux and Windows"
