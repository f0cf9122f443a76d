#!/usr/bin/env bash
# completion_test.sh SHELL SCRIPT_DIR BIN_DIR PLUGIN: the shell parses the
# script, then completes a command, a module, an option, a setting key and
# an option's values of the built umbra (found first on PATH); then modules
# (copies of the test plug-in PLUGIN) and RandR monitors (on an Xvfb of its
# own, where Xvfb and xrandr are installed) with hostile names: each is
# offered whole, and nothing in a name runs.
set -uo pipefail
shell=$1 scripts=$2 bin=$3 plugin=$4
command -v "$shell" >/dev/null || { echo "$shell is not installed"; exit 77; }
export PATH="$bin:$PATH"
umbra="$bin/umbra"
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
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
    # complete WORD...: the candidates for the last word, one a line, as
    # they go on the command line.
    complete_words() {
        bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _umbra; printf "%s\n" "${COMPREPLY[@]}"' \
            _ "$scripts/umbra.bash" "$@"
    }
    # The form a name is offered in: quoted for the command line.
    offered_form() { printf '%q' "$1"; }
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
    # compadd is given the name itself, and quotes it as it inserts it.
    offered_form() { printf '%s' "$1"; }
    ;;
fish)
    fish -n "$scripts/umbra.fish" || exit 1
    complete_words() {
        local line="$*"
        fish -c 'source $argv[1]; complete -C $argv[2] | string replace -r "\t.*" ""' "$scripts/umbra.fish" "$line"
    }
    offered_form() { printf '%s' "$1"; }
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
expect "a module in another case" Tendril "$(complete_words umbra run te)"
expect "a saver setting" timeout= "$(complete_words umbra saver --set "")"
expect "a saver setting" lock_command= "$(complete_words umbra saver --set "")"
expect "a format" webm "$(complete_words umbra render Melt --format "")"
expect "a format" png "$(complete_words umbra render Melt -o - --format "")"
(
    cd "$work"
    out=$(complete_words umbra render Melt -o "")
    expect "an output file" a.png "$out"
    expect "an output file" b.webp "$out"
    refuse "an output file" c.txt "$out"
    exit $fail
) || fail=1

# Names that are code to a shell that expands them, and names with a space
# or quotes. Each completion runs in a folder of its own, where a name that
# ran would leave PWNED.
hostile=('M$(touch${IFS}PWNED)' 'B`touch${IFS}PWNED`' 'Sp ace' "Qu'ote\"")
mkdir "$work/modules" "$work/here"
for name in "${hostile[@]}"; do cp "$plugin" "$work/modules/$name.so"; done
(
    cd "$work/here"
    export UMBRA_MODULE_PATH="$work/modules"
    out=$(complete_words umbra run "")
    for name in "${hostile[@]}"; do expect "a module named $name" "$(offered_form "$name")" "$out"; done
    expect "a real module beside them" Tendril "$out"
    out=$(complete_words umbra trace Sp)
    expect "a module with a space" "$(offered_form "Sp ace")" "$out"
    exit $fail
) || fail=1

monitors=('A B' 'N$(touch${IFS}PWNED)' 'Q`touch${IFS}PWNED`')
if command -v Xvfb >/dev/null && command -v xrandr >/dev/null; then
    Xvfb -displayfd 5 -screen 0 1500x600x24 -nolisten tcp -noreset 5>"$work/display" 2>/dev/null &
    xvfb=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n 1 "$work/display")"
    x=0
    for name in "${monitors[@]}"; do
        xrandr --setmonitor "$name" "500/132x600/159+$x+0" none || { echo "xrandr --setmonitor failed"; fail=1; }
        x=$((x + 500))
    done
    (
        cd "$work/here"
        out=$(complete_words umbra run Melt --fullscreen --monitor "")
        for name in "${monitors[@]}"; do expect "a monitor named $name" "$(offered_form "$name")" "$out"; done
        exit $fail
    ) || fail=1
else
    echo "Xvfb or xrandr is not installed: the monitors' names are not tried"
fi

if [ -e "$work/here/PWNED" ]; then
    echo "FAIL: $shell: completing ran a command found in a name"
    fail=1
fi
exit $fail
