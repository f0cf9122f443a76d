#!/usr/bin/env bash
# completion_test.sh SHELL SCRIPT_DIR BIN_DIR: the shell parses the script,
# then completes a command, a module, an option and a setting key of the
# built umbra (found first on PATH).
set -uo pipefail
shell=$1 scripts=$2 bin=$3
command -v "$shell" >/dev/null || { echo "$shell is not installed"; exit 77; }
export PATH="$bin:$PATH"
umbra="$bin/umbra"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/a.png" "$work/b.webp" "$work/c.txt"

fail=0
# expect WHAT LINE OUTPUT: OUTPUT has the line LINE.
expect() {
    if ! grep -qxF -- "$2" <<<"$3"; then
        echo "FAIL: $shell, $1: no \"$2\" in:"; echo "$3"; fail=1
    fi
}
refuse() {
    if grep -qxF -- "$2" <<<"$3"; then
        echo "FAIL: $shell, $1: \"$2\" offered"; fail=1
    fi
}

case $shell in
bash)
    bash -n "$scripts/umbra.bash" || exit 1
    # complete WORD...: the candidates for the last word, one a line.
    complete_words() {
        bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _umbra; printf "%s\n" "${COMPREPLY[@]}"' \
            _ "$scripts/umbra.bash" "$@"
    }
    ;;
zsh)
    zsh -n "$scripts/_umbra" || exit 1
    # compadd and _files stand in for the completion system's own.
    complete_words() {
        zsh -fc 'compadd() { while [[ $# -gt 0 && $1 != -- ]]; do shift; done; shift; print -l -- "$@"; }
                 _files() { print -l -- ${~${@[-1]}}(N); }
                 fpath=("$1" $fpath); autoload -Uz _umbra; shift
                 words=("$@"); CURRENT=$#; _umbra' _ "$scripts" "$@"
    }
    ;;
fish)
    fish -n "$scripts/umbra.fish" || exit 1
    complete_words() {
        local line="$*"
        fish -c 'source $argv[1]; complete -C $argv[2] | string replace -r "\t.*" ""' "$scripts/umbra.fish" "$line"
    }
    ;;
*) echo "no such shell: $shell"; exit 1 ;;
esac

# Modules and keys as the program reports them, so that a broken listing
# fails here rather than passing by accident.
"$umbra" list | cut -f 1 | grep -qx Tendril || { echo "umbra list shows no Tendril"; exit 1; }

expect "a command" render "$(complete_words umbra ren)"
expect "help's command" settings "$(complete_words umbra help set)"
expect "a module" Tendril "$(complete_words umbra trace Ten)"
expect "a module" Melt "$(complete_words umbra render M)"
expect "an option" --frames "$(complete_words umbra render Melt --fr)"
refuse "another command's option" --save "$(complete_words umbra render Melt --sa)"
key=$("$umbra" settings Melt | head -n 1 | cut -d ' ' -f 1)
expect "a setting key" "$key=" "$(complete_words umbra render Melt --set "")"
(
    cd "$work"
    out=$(complete_words umbra render Melt -o "")
    expect "an output file" a.png "$out"
    expect "an output file" b.webp "$out"
    refuse "an output file" c.txt "$out"
    exit $fail
) || fail=1
exit $fail
