# bash completion for umbra. Commands and options are read from umbra's own
# help, module and monitor names from `umbra list -z` and `umbra monitors -z`,
# setting keys from `umbra settings`, so that the completion follows the
# program it completes.
#
# Whatever the program prints is offered literally: a name such as
# `M$(touch x)` or `A B` is a candidate of its own, quoted for the command
# line, and never goes through `compgen -W`, which would expand it.

_umbra_commands() {
    "$1" --help 2>/dev/null | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
}

_umbra_options() {
    "$1" "$2" --help 2>/dev/null | sed -n 's/^  \(-[a-zA-Z],\)\{0,1\}\(--[a-z][a-z-]*\).*/\1\2/p' | tr ',' '\n'
}

# The values --format takes, as render's help lists them ("png, webp, mp4
# or webm: ...").
_umbra_formats() {
    "$1" "$2" --help 2>/dev/null | sed -n 's/^  --format [A-Z]*  *\([a-z0-9]*\(, [a-z0-9]*\)*\) or \([a-z0-9]*\):.*/\1, \3/p' |
        sed 's/, /\n/g'
}

# The keys of the saver's settings file, as `saver --help` lists them.
_umbra_saver_keys() {
    "$1" saver --help 2>/dev/null | sed -n 's/^  --set [A-Z]* .*saver.toml (\([a-z_, ]*\)).*/\1/p' | sed 's/, /=\n/g; s/$/=/'
}

# The word as the user means it: quotes and backslashes taken off, nothing
# expanded. Sets _umbra_word.
_umbra_dequote() {
    local in=$1 out="" quote="" c i
    for ((i = 0; i < ${#in}; i++)); do
        c=${in:i:1}
        if [[ -n $quote ]]; then
            if [[ $c == "$quote" ]]; then
                quote=""
            elif [[ $quote == '"' && $c == '\' ]] && ((i + 1 < ${#in})); then
                ((i++))
                out+=${in:i:1}
            else
                out+=$c
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        elif [[ $c == '\' ]]; then
            ((i++))
            out+=${in:i:1}
        else
            out+=$c
        fi
    done
    _umbra_word=$out
}

# _umbra_offer [-i] [-l]: the candidates on standard input, each ended by a
# NUL byte (-l: by a newline), that begin with the word being completed, or
# with -i begin with it regardless of case (`te` finds Tendril, as the
# program accepts), added to COMPREPLY quoted for the command line.
_umbra_offer() {
    local fold=0 delim='' word
    while [ $# -gt 0 ]; do
        case $1 in
            -i) fold=1 ;;
            -l) delim=$'\n' ;;
        esac
        shift
    done
    _umbra_dequote "$cur"
    local want=$_umbra_word
    while IFS= read -r -d "$delim" word || [ -n "$word" ]; do
        [ -n "$word" ] || continue
        if [[ $word == "$want"* ]] || { ((fold)) && [[ ${word,,} == "${want,,}"* ]]; }; then
            COMPREPLY+=("$(printf '%q' "$word")")
        fi
    done
}

_umbra() {
    local cur prev umbra="${COMP_WORDS[0]}"
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev=""
    [ "$COMP_CWORD" -gt 0 ] && prev="${COMP_WORDS[COMP_CWORD-1]}"
    COMPREPLY=()

    if [ "$COMP_CWORD" -eq 1 ]; then
        _umbra_offer -l < <(_umbra_commands "$umbra"; printf '%s\n' --help --version)
        return
    fi
    local command="${COMP_WORDS[1]}"
    # The first word after the command that is no option nor an option's value.
    local module="" i
    for ((i = 2; i < COMP_CWORD; i++)); do
        case "${COMP_WORDS[i]}" in
            -*) ;;
            *) case "${COMP_WORDS[i-1]}" in
                   --size|--seed|--frames|--seconds|--fps|--set|--input-at|--screen|--png|-o|--output|--switch-after|--window-id|--fade|--monitor|--format) ;;
                   *) _umbra_dequote "${COMP_WORDS[i]}"; module=$_umbra_word; break ;;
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
            compopt -o nospace 2>/dev/null
            if [ "$command" = saver ]; then
                _umbra_offer -l < <(_umbra_saver_keys "$umbra")
            elif [ -n "$module" ]; then
                _umbra_offer -l < <("$umbra" settings "$module" 2>/dev/null | cut -d ' ' -f 1 | sed 's/$/=/')
            fi
            return ;;
        --format)
            _umbra_offer -l < <(_umbra_formats "$umbra" "$command")
            return ;;
        --monitor)
            _umbra_offer < <("$umbra" monitors -z 2>/dev/null)
            return ;;
        --size|--seed|--frames|--seconds|--fps|--input-at|--switch-after|--window-id|--fade)
            return ;;
    esac

    if [[ "$cur" == -* ]]; then
        _umbra_offer -l < <(_umbra_options "$umbra" "$command")
        return
    fi
    case "$command" in
        help) [ "$COMP_CWORD" -eq 2 ] && _umbra_offer -l < <(_umbra_commands "$umbra") ;;
        gallery) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
        trace|render|settings|run|config|panel)
            [ -z "$module" ] && _umbra_offer -i < <("$umbra" list -z 2>/dev/null) ;;
    esac
}

complete -F _umbra umbra
