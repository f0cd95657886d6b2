#!/usr/bin/env bash
# The bash completion of tavo-record, run as bash runs it after a Tab:
#   tests/completion/tavo-record.sh COMPLETION PROGRAM
# COMPLETION is the completion file, PROGRAM the tavo-record it completes for. The commands
# and options offered are the program's own (its usage message and each command's --help),
# the field names come from it, and files are offered by the kind's extension.
set -uo pipefail
completion=$1
program=$(realpath "$2")

source /usr/share/bash-completion/bash_completion
source "$completion"
compopt() { :; }  # only bash itself can set the options of a running completion

failures=0
fail() { echo "completion: $*" >&2; failures=$((failures + 1)); }

# The words offered for LINE, the last word of which is completed, one a line and sorted.
offered() {
    local line=$1 COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDS COMP_CWORD COMPREPLY=()
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _tavo_record "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {  # LINE WORD...: exactly these words are offered
    local line=$1
    shift
    local want got
    want=$( ((${#@})) && printf '%s\n' "$@" | sort)
    got=$(offered "$line")
    [ "$got" = "$want" ] || fail "\"$line\" offers [${got//$'\n'/ }], not [${want//$'\n'/ }]"
}
expect_among() {  # LINE WORD: WORD is among the words offered
    offered "$1" | grep -qxF -- "$2" || fail "\"$1\" does not offer $2"
}

commands=$("$program" 2>&1 | sed -n 's/.*; commands: \(.*\) (see .*/\1/p' | tr -d ,)
[ -n "$commands" ] || fail "the usage message of $program names no commands"
read -ra commands <<<"$commands"
expect "tavo-record " "${commands[@]}"
expect "tavo-record ex" export
expect "tavo-record -" --help --version
expect "tavo-record help " $(printf '%s\n' "${commands[@]}" | grep -vx help)
for command in "${commands[@]}"; do
    [ "$command" = help ] && continue
    # recover takes no kind, nor anything else.
    if [ "$command" = recover ]; then
        expect "tavo-record $command "
    else
        expect "tavo-record $command " mons proj prgr
    fi
    # The long options of the command's help, and nothing else.
    mapfile -t long < <("$program" "$command" --help |
        awk '/^Options:/ {o = 1; next} o && /^$/ {o = 0} o && /^  -/ {print $1}' |
        tr ',' '\n' | grep -- '^--')
    expect "tavo-record $command --" "${long[@]}"
done

# Field names, each ready for its value, from the program for each kind.
expect_among "tavo-record set mons H" Health=
expect_among "tavo-record set --dry-run mons H" Health=
expect_among "tavo-record set prgr Spawn3.N" Spawn3.Name=
expect_among "tavo-record set prgr Number=2 Spawn3.N" Spawn3.Name=
expect_among "tavo-record set proj R" Raw000=
expect "tavo-record set mons Spawn3.N"
expect "tavo-record set mons Health=1"

# Files: the kind's extension in any letter case, folders, and the right file for each other
# argument.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/units"
touch "$work"/{a.MONS,b.mons,e.Mons,c.PROJ,d.prgr,f.PrGr,t.csv,U.Csv,p.json,Q.JSON,notes.txt}
cd "$work"
expect "tavo-record show mons " a.MONS b.mons e.Mons units
expect "tavo-record show --all proj " c.PROJ units
expect "tavo-record table prgr " d.prgr f.PrGr units
expect "tavo-record set mons Health=1 -- " a.MONS b.mons e.Mons units
expect "tavo-record diff mons a.MONS " a.MONS b.mons e.Mons units
expect "tavo-record diff mons a.MONS b.mons "
expect "tavo-record export proj " c.PROJ units
expect "tavo-record apply-table mons " t.csv U.Csv units
expect "tavo-record patch mons " p.json Q.JSON units
expect "tavo-record patch mons p.json " a.MONS b.mons e.Mons units
expect "tavo-record import mons " p.json Q.JSON units
expect "tavo-record import mons p.json " a.MONS b.mons e.Mons units
expect "tavo-record show mons --files-from " a.MONS b.mons e.Mons c.PROJ d.prgr f.PrGr notes.txt p.json Q.JSON t.csv U.Csv units
expect "tavo-record show mons --files-from l " a.MONS b.mons e.Mons units

[ "$failures" -eq 0 ] || exit 1
echo "completion: every check passed"
