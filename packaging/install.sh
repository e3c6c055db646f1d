#!/bin/sh
# Installs Quellar Room from this folder for the current user, where Linux hosts and desktops look:
# the plug-ins into ~/.vst3, ~/.lv2 and ~/.clap, the commands into ~/.local/bin, the desktop entry,
# icons and manual pages under ~/.local/share. It keeps a list of what it put where, so that
#   ./install.sh --uninstall
# removes exactly that (and the folders it made, if they are empty), and nothing else.
set -eu

usage() {
    echo "usage: $0 [--uninstall]"
    echo "  Installs Quellar Room for the current user (no root needed), or removes what it installed."
}

case "${1:-}" in
    "") action=install ;;
    --uninstall) action=uninstall ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
esac

here=$(cd "$(dirname "$0")" && pwd)
home=${HOME:?"HOME is not set"}
data=${XDG_DATA_HOME:-$home/.local/share}
bin_dir=$home/.local/bin
record_dir=$data/quellar-room
manifest=$record_dir/installed-files

# The manifest has one line per thing made: "dir PATH" for a folder this script created, "file PATH"
# for a file, "tree PATH" for a bundle or command put in place as a whole.
# It is written to a temporary file first and moved into place once everything is installed.
record() { printf '%s %s\n' "$1" "$2" >> "$new_manifest"; }

# Creates FOLDER and each missing parent, recording every folder it creates.
make_folder() {
    [ -d "$1" ] && return 0
    make_folder "$(dirname "$1")"
    mkdir "$1"
    record dir "$1"
}

# Puts SOURCE (a bundle, a command) into FOLDER as a whole, replacing an earlier copy of it.
place_tree() {
    make_folder "$2"
    target=$2/$(basename "$1")
    if [ -e "$target" ] || [ -L "$target" ]; then
        echo "  replacing $target"
        rm -rf "$target"
    fi
    cp -R "$1" "$target"
    record tree "$target"
}

# Copies every file under SOURCE into the same place under FOLDER (folders like icons/hicolor are
# shared with other programs: only the files are ours).
place_files() {
    (cd "$1" && find . -type f | sort) | while IFS= read -r relative; do
        relative=${relative#./}
        make_folder "$(dirname "$2/$relative")"
        cp "$1/$relative" "$2/$relative"
        record file "$2/$relative"
    done
}

uninstall() {
    if [ ! -f "$manifest" ]; then
        echo "Quellar Room is not installed for this user (no $manifest)."
        return 1
    fi
    # Read the whole list first: the list itself is among what goes.
    entries=$(cat "$manifest")
    printf '%s\n' "$entries" | while IFS= read -r line; do
        kind=${line%% *}
        path=${line#* }
        case "$kind" in
            tree) rm -rf "$path" ;;
            file) rm -f "$path" ;;
        esac
    done
    rm -f "$manifest"
    # Folders last, the deepest first; a folder that holds anything else stays.
    printf '%s\n' "$entries" | sed -n 's/^dir //p' | sort -r | while IFS= read -r folder; do
        rmdir "$folder" 2> /dev/null || echo "  kept $folder: it holds files that are not Quellar Room's"
    done
    echo "Removed Quellar Room for $(id -un): everything listed in $manifest."
}

# Desktop entries need the command's full path when ~/.local/bin is not on the desktop's PATH.
write_desktop_entry() {
    quoted=$(printf '%s' "$bin_dir/quellar-room" | sed 's/[\\"`$]/\\&/g')
    sed -e "s|^Exec=quellar-room\$|Exec=\"$quoted\"|" \
        -e "s|^TryExec=quellar-room\$|TryExec=$bin_dir/quellar-room|" \
        "$here/share/applications/quellar-room.desktop" > "$1"
}

install() {
    if [ -f "$manifest" ]; then
        echo "Replacing the earlier install of Quellar Room."
        uninstall > /dev/null
    fi
    version=$(cat "$here/VERSION")
    new_manifest=$(mktemp)
    make_folder "$record_dir"

    for bundle in "$here"/lib/vst3/*; do place_tree "$bundle" "$home/.vst3"; done
    for bundle in "$here"/lib/lv2/*; do place_tree "$bundle" "$home/.lv2"; done
    for plugin in "$here"/lib/clap/*; do place_tree "$plugin" "$home/.clap"; done
    for command in "$here"/bin/*; do place_tree "$command" "$bin_dir"; done
    place_files "$here/share/icons" "$data/icons"
    place_files "$here/share/man" "$data/man"
    make_folder "$data/applications"
    write_desktop_entry "$data/applications/quellar-room.desktop"
    record file "$data/applications/quellar-room.desktop"
    cp "$here/install.sh" "$record_dir/install.sh"
    record file "$record_dir/install.sh"
    record file "$manifest"
    mv "$new_manifest" "$manifest"

    echo "Installed Quellar Room $version for $(id -un):"
    echo "  VST3:           $home/.vst3/$(basename "$here"/lib/vst3/*)"
    echo "  LV2:            $home/.lv2/$(basename "$here"/lib/lv2/*)"
    echo "  CLAP:           $home/.clap/$(basename "$here"/lib/clap/*)"
    echo "  Commands:       $bin_dir/quellar-room (the app), $bin_dir/quellar-render"
    echo "  Desktop entry:  $data/applications/quellar-room.desktop (\"Quellar Room\" in your desktop's menu)"
    echo "  Icons:          $data/icons/hicolor"
    echo "  Manual pages:   $data/man/man1 (man quellar-render, man quellar-room)"
    echo "  What went where: $manifest"
    echo "To uninstall: $record_dir/install.sh --uninstall"

    missing=$(for f in "$bin_dir/quellar-room" "$bin_dir/quellar-render" "$home"/.vst3/*.vst3/Contents/*/*.so; do
                  ldd "$f" 2> /dev/null | sed -n 's/^[[:space:]]*\([^ ]*\) => not found.*/\1/p'
              done | sort -u)
    if [ -n "$missing" ]; then
        echo
        echo "Warning: these libraries are missing on this system; install them with your package manager:"
        printf '%s\n' "$missing" | sed 's/^/  /'
        echo "(On Debian and Ubuntu: libasound2 libfontconfig1 libfreetype6 libjpeg62-turbo libpng16-16 libx11-6 zlib1g)"
    fi

    case ":${PATH:-}:" in
        *":$bin_dir:"*) ;;
        *)
            echo
            echo "Note: $bin_dir is not on your PATH, so a terminal does not find quellar-render by name."
            echo "Add this line to ~/.profile, then log in again:  export PATH=\"\$HOME/.local/bin:\$PATH\""
            ;;
    esac
}

"$action"
