# bash completion of tavo-record: its commands, the kinds, each command's options, the field
# names of the kind after "set KIND", and files, those with the kind's extension first.
# The field names are asked of the program itself (the header of an empty "table --all"),
# so they are always those of the tavo-record that runs.

_tavo_record_fields() {
    local header
    header=$("$1" table --all "$2" --files-from /dev/null 2>/dev/null) || return
    header=${header%$'\r'}
    header=${header#File,}
    printf '%s=\n' ${header//,/ }
}

# Files whose extension is EXT in any letter case (c.Mons as well as c.MONS and c.mons, as
# the program takes them), and folders.
_tavo_record_files() {
    local ext=$1 pattern="" i c
    for ((i = 0; i < ${#ext}; i++)); do
        c=${ext:i:1}
        pattern+="[${c,}${c^}]"
    done
    _filedir "$pattern"
}

_tavo_record() {
    local cur prev words cword
    _init_completion -n = || return

    local commands="show table set apply-table diff patch export import recover help"
    local kinds="mons proj prgr"
    local -A options=(
        [show]="--all --json --files-from --null"
        [table]="--all --bom --files-from --null"
        [set]="--dry-run --files-from --null --outside --any-kind"
        [apply-table]="--dry-run --pad --outside --any-kind"
        [diff]="--patch"
        [patch]="--force --dry-run --files-from --null --outside --any-kind"
        [export]=""
        [import]="--create --lines --outside --any-kind"
        [recover]="--outside --any-kind"
    )

    if [[ $prev == --files-from ]]; then
        _filedir
        return
    fi

    # The words before the cursor that are no options: the command, the kind, then the
    # command's other arguments. Every word after "--" is one, options included.
    local i word ended="" positional=()
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ $ended ]]; then
            positional+=("$word")
        elif [[ $word == -- ]]; then
            ended=1
        elif [[ $word == --files-from ]]; then
            ((i++))
        elif [[ $word != -* ]]; then
            positional+=("$word")
        fi
    done
    local command=${positional[0]-} kind=${positional[1]-}

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi
    if [[ $command == help ]]; then
        ((${#positional[@]} == 1)) && COMPREPLY=($(compgen -W "${commands% help}" -- "$cur"))
        return
    fi
    [[ -v options[$command] ]] || return
    if [[ $command == recover ]]; then
        [[ $cur == -* ]] && COMPREPLY=($(compgen -W "${options[recover]} --help" -- "$cur"))
        return
    fi
    if [[ $cur == -* && ! $ended ]]; then
        COMPREPLY=($(compgen -W "${options[$command]} --help" -- "$cur"))
        return
    fi
    if [[ -z $kind ]]; then
        COMPREPLY=($(compgen -W "$kinds" -- "$cur"))
        return
    fi

    # The argument after the kind: which one it is decides what is offered.
    local index=$((${#positional[@]} - 2))
    case $command in
        set)
            if [[ ! $ended && $cur != *=* ]]; then
                COMPREPLY=($(compgen -W "$(_tavo_record_fields "$1" "$kind")" -- "$cur"))
                compopt -o nospace
                return
            fi
            [[ $ended ]] && _tavo_record_files "$kind"
            ;;
        apply-table) ((index == 0)) && _tavo_record_files csv ;;
        diff) ((index < 2)) && _tavo_record_files "$kind" ;;
        export) ((index == 0)) && _tavo_record_files "$kind" ;;
        patch) if ((index == 0)); then _tavo_record_files json; else _tavo_record_files "$kind"; fi ;;
        import)
            if [[ " ${words[*]:1:cword-1} " == *" --lines "* ]]; then
                ((index == 0)) && _filedir
            elif ((index == 0)); then
                _tavo_record_files json
            elif ((index == 1)); then
                _tavo_record_files "$kind"
            fi
            ;;
        *) _tavo_record_files "$kind" ;;
    esac
} &&
    complete -F _tavo_record tavo-record
