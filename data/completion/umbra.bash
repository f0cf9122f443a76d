# bash completion for umbra. Commands and options are read from umbra's own
# help, module names from `umbra list`, setting keys from `umbra settings`,
# so that the completion follows the program it completes.

_umbra_commands() {
    "${1:-umbra}" --help 2>/dev/null | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
}

_umbra_options() {
    "$1" "$2" --help 2>/dev/null | sed -n 's/^  \(-[a-zA-Z],\)\{0,1\}\(--[a-z][a-z-]*\).*/\1\2/p' | tr ',' '\n'
}

_umbra_modules() {
    "$1" list 2>/dev/null | cut -f 1
}

_umbra() {
    local cur prev umbra="${COMP_WORDS[0]}"
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev=""
    [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD-1]}"
    COMPREPLY=()

    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$(_umbra_commands "$umbra") --help --version" -- "$cur"))
        return
    fi
    local command="${COMP_WORDS[1]}"
    # The first word after the command that is no option nor an option's value.
    local module="" i
    for ((i = 2; i < COMP_CWORD; i++)); do
        case "${COMP_WORDS[i]}" in
            -*) ;;
            *) case "${COMP_WORDS[i-1]}" in
                   --size|--seed|--frames|--seconds|--fps|--set|--input-at|--screen|--png|-o|--output|--switch-after|--window-id|--fade|--monitor) ;;
                   *) module="${COMP_WORDS[i]}"; break ;;
               esac ;;
        esac
    done

    case "$prev" in
        -o|--output)
            compopt -o filenames 2>/dev/null
            if [ "$command" = panel ]; then
                COMPREPLY=($(compgen -f -X '!*.png' -- "$cur") $(compgen -d -- "$cur"))
            else
                local ext
                for ext in png webp mp4 webm; do
                    COMPREPLY+=($(compgen -f -X "!*.$ext" -- "$cur"))
                done
                COMPREPLY+=($(compgen -d -- "$cur"))
            fi
            return ;;
        --screen|--png)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -X '!*.png' -- "$cur") $(compgen -d -- "$cur"))
            return ;;
        --set)
            [ -n "$module" ] || return
            compopt -o nospace 2>/dev/null
            COMPREPLY=($(compgen -W "$("$umbra" settings "$module" 2>/dev/null | cut -d ' ' -f 1 | sed 's/$/=/')" -- "$cur"))
            return ;;
        --monitor)
            COMPREPLY=($(compgen -W "$("$umbra" monitors 2>/dev/null | cut -d ' ' -f 1)" -- "$cur"))
            return ;;
        --size|--seed|--frames|--seconds|--fps|--input-at|--switch-after|--window-id|--fade)
            return ;;
    esac

    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$(_umbra_options "$umbra" "$command")" -- "$cur"))
        return
    fi
    case "$command" in
        help) [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "$(_umbra_commands "$umbra")" -- "$cur")) ;;
        gallery) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
        trace|render|settings|run|config|panel)
            [ -z "$module" ] && COMPREPLY=($(compgen -W "$(_umbra_modules "$umbra")" -- "$cur")) ;;
    esac
}

complete -F _umbra umbra
