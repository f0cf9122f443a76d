# fish completion for umbra. Commands and options are read from umbra's own
# help, module and monitor names from `umbra list -z` and `umbra monitors
# -z` (each name whole, whatever it holds), setting keys from `umbra
# settings`. A command substitution's output is never expanded again, and
# fish quotes each candidate as it inserts it.

function __umbra_commands
    umbra --help 2>/dev/null | string match -r '^  [a-z][a-z-]* .*' | string replace -r '^  ([a-z-]+) +(.*)$' '$1\t$2'
end

# The long and short options of the command being completed.
function __umbra_options
    set -l command (commandline -opc)[2]
    umbra $command --help 2>/dev/null | string match -r '^  (?:-[a-zA-Z],)?--[a-z-]+.*' | string replace -r '^  (?:-[a-zA-Z],)?(--[a-z-]+)(?: [A-Z]+(?: \.\.\.)?)? *(.*)$' '$1\t$2'
    umbra $command --help 2>/dev/null | string match -r '^  -[a-zA-Z],.*' | string replace -r '^  (-[a-zA-Z]),.*$' '$1'
end

function __umbra_modules
    umbra list -z 2>/dev/null | string split0
end

function __umbra_monitors
    umbra monitors -z 2>/dev/null | string split0
end

# The values --format takes, as the command's help lists them ("png, webp,
# mp4 or webm: ...").
function __umbra_formats
    set -l command (commandline -opc)[2]
    umbra $command --help 2>/dev/null | string match -r -g '^  --format [A-Z]+ +([a-z0-9]+(?:, [a-z0-9]+)*) or ([a-z0-9]+):' | string split ', '
end

# The keys of the saver's settings file, as `saver --help` lists them.
function __umbra_saver_keys
    umbra saver --help 2>/dev/null | string match -r -g '^  --set [A-Z]+ .*saver\.toml \(([a-z_, ]+)\)' | string split ', ' | string replace -r '$' '='
end

# The module named on the command line so far: the first word after the
# command that is no option nor an option's value.
function __umbra_module
    set -l words (commandline -opc)
    set -l valued --size --seed --frames --seconds --fps --set --input-at --screen --png -o --output --switch-after --window-id --fade --monitor --format
    for i in (seq 3 (count $words))
        if string match -q -- '-*' $words[$i]
            continue
        end
        if contains -- $words[(math $i - 1)] $valued
            continue
        end
        echo $words[$i]
        return 0
    end
    return 1
end

function __umbra_needs_module
    set -l words (commandline -opc)
    test (count $words) -ge 2; or return 1
    contains -- $words[2] trace render settings run config panel; or return 1
    not __umbra_module >/dev/null
end

function __umbra_setting_keys
    set -l module (__umbra_module); or return
    umbra settings $module 2>/dev/null | string replace -r ' .*' '='
end

function __umbra_previous_is
    set -l words (commandline -opc)
    contains -- $words[-1] $argv
end

# Folders, and the files of the given extensions (default: every kind of
# output of render).
function __umbra_files
    set -l token (commandline -ct)
    set -l extensions $argv
    test (count $extensions) -gt 0; or set extensions png webp mp4 webm
    __fish_complete_directories $token
    for ext in $extensions
        for file in $token*.$ext
            echo $file
        end
    end
end

complete -c umbra -f
complete -c umbra -n __fish_use_subcommand -a '(__umbra_commands)'
complete -c umbra -n __fish_use_subcommand -l version -d 'the version, then exit'
complete -c umbra -n 'not __fish_use_subcommand; and string match -q -- "-*" (commandline -ct)' -a '(__umbra_options)'
complete -c umbra -n '__fish_seen_subcommand_from help; and test (count (commandline -opc)) -eq 2' -a '(__umbra_commands)'
complete -c umbra -n __umbra_needs_module -a '(__umbra_modules)'
complete -c umbra -n '__umbra_previous_is --set; and not __fish_seen_subcommand_from saver' -a '(__umbra_setting_keys)'
complete -c umbra -n '__umbra_previous_is --set; and __fish_seen_subcommand_from saver' -a '(__umbra_saver_keys)'
complete -c umbra -n '__umbra_previous_is --format' -a '(__umbra_formats)'
complete -c umbra -n '__umbra_previous_is -o --output; and not __fish_seen_subcommand_from panel' -a '(__umbra_files)'
complete -c umbra -n '__umbra_previous_is -o --output; and __fish_seen_subcommand_from panel' -a '(__umbra_files png)'
complete -c umbra -n '__umbra_previous_is --screen --png' -a '(__umbra_files png)'
complete -c umbra -n '__umbra_previous_is --monitor' -a '(__umbra_monitors)'
complete -c umbra -n '__fish_seen_subcommand_from gallery; and not __umbra_previous_is --force' -a '(__fish_complete_directories (commandline -ct))'
