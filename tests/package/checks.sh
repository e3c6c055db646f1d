# The checks' shared helpers, sourced by check-release and check-arm64 after they set $build,
# $version, $name and $scratch. For another architecture's artefacts the caller first sets
# `emulator` (the command that runs its programs) and `tool_prefix` (that of its binutils).
failures=0
newest_glibc=2.36 # Debian bookworm's
tool_prefix=${tool_prefix:-}

# check DESCRIPTION COMMAND...: runs the command, shows its output when it fails.
check() {
    if "${@:2}" > "$scratch/output.txt" 2>&1; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        tail -n 40 "$scratch/output.txt" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}

expect_failure() { ! "$@"; }

one_file() { # one_file PATTERN...: the one existing path a glob names
    if [ $# -ne 1 ] || [ ! -e "$1" ]; then
        echo "expected one file, found: $*" >&2
        return 1
    fi
    echo "$1"
}

# Hosts (JUCE's VST3 and LV2 hosting, our CLAP host) load the installed bundles: identity, and a
# render with parameter moves that must equal the processor's own output bit for bit.
hosts_load() { # hosts_load HOME VST3 LV2 CLAP
    HOME=$1 QUELLAR_VST3_BUNDLE=$2 QUELLAR_LV2_BUNDLE=$3 QUELLAR_CLAP_FILE=$4 \
        "${emulator[@]}" "$build/tests/formats/quellar_format_tests" --gtest_brief=1 \
        --gtest_filter='Formats/FormatTest.NamesTheProductItsMakerAndVersion/*:Formats/SameBitsTest.*DefaultRoomAt44k1' |
        tee "$scratch/hosts.txt"
    grep -q "PASSED  \] 6 tests" "$scratch/hosts.txt" # all three formats in both tests, none filtered away
}

tells_version() { # tells_version COMMAND
    local said
    said=$(HOME=$scratch/empty-home "${emulator[@]}" "$1" --version)
    echo "$said"
    [[ "$said" == "quellar-render $version "* ]]
}

elf_files() { # elf_files ROOT: every ELF file under ROOT, one per line
    find "$1" -type f -print0 | while IFS= read -r -d '' file; do
        [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] && echo "$file"
    done
    return 0
}

needs_no_newer_glibc() { # needs_no_newer_glibc ROOT
    local newest
    newest=$(elf_files "$1" | while IFS= read -r file; do "${tool_prefix}objdump" -T "$file" | grep -o 'GLIBC_[0-9.]*'; done |
             sed 's/GLIBC_//' | sort -uV | tail -n 1)
    echo "newest glibc symbol version: $newest (allowed: $newest_glibc)"
    [ -n "$newest" ] && [ "$(printf '%s\n%s\n' "$newest" "$newest_glibc" | sort -V | tail -n 1)" = "$newest_glibc" ]
}

# finish: the summary, and the exit status
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures release check(s) failed"
        exit 1
    fi
    echo "All release checks passed."
}
