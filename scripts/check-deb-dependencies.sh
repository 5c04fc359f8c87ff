#!/usr/bin/env bash
# Checks a .deb's dependencies against what its program loads, without installing it:
# every shared library the program loads (ldd) and every system QML module its views
# import, with the modules these import in turn (their qmldir files), must come from a
# package the .deb depends on, directly or through those packages' own dependencies; so
# must the packages it needs that no file of it names (the certificate authorities of its
# HTTPS calls: TLS libraries do not pull them in).
# Each file is mapped to its Debian package with dpkg -S, so the machine running this
# needs those packages installed (the build machine has them all).
#
# usage: scripts/check-deb-dependencies.sh PACKAGE.deb QML_SOURCE_FOLDER
set -euo pipefail

deb=$1
qml_sources=$2
qml_root=$(qtpaths6 --query QT_INSTALL_QML 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/qml)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"
program=$scratch/usr/bin/velmo

# Package names of a Depends field: alternatives and versions dropped.
names() { tr ',|' '\n\n' | sed -e 's/([^)]*)//g' -e 's/:.*//' -e 's/[[:space:]]//g' | grep -v '^$' || true; }

# The dependency closure of the .deb's Depends, read from the installed packages.
declare -A closure=()
queue=$(dpkg-deb -f "$deb" Depends | names)
while [ -n "$queue" ]; do
    next=""
    for package in $queue; do
        [ -n "${closure[$package]:-}" ] && continue
        closure[$package]=1
        # A virtual or missing package has no fields of its own here.
        fields=$(dpkg-query -W -f='${Depends}, ${Pre-Depends}' "$package" 2>/dev/null || true)
        next+=" $(names <<<"$fields" | tr '\n' ' ')"
    done
    queue=$next
done

# The files the program needs: its libraries, and the qmldir of each QML module.
files=()
while read -r library; do
    files+=("$library")
done < <(ldd "$program" | awk '/=> \// { print $3 }')
if ldd "$program" | grep -q 'not found'; then
    echo "dependencies: libraries not found: $(ldd "$program" | grep 'not found' | tr -s ' \t' ' ')" >&2
    exit 1
fi
declare -A seen=()
modules=$(grep -rhoE '^import Qt[A-Za-z.]*' "$qml_sources" --include='*.qml' | awk '{ print $2 }' | sort -u)
while [ -n "$modules" ]; do
    next=""
    for module in $modules; do
        [ -n "${seen[$module]:-}" ] && continue
        seen[$module]=1
        qmldir=$qml_root/${module//.//}/qmldir
        [ -f "$qmldir" ] || { echo "dependencies: QML module $module is not installed here" >&2; exit 1; }
        files+=("$qmldir")
        # Its own imports, except optional ones (other styles) and the "auto" versions' words.
        next+=" $(awk '$1 == "import" || $1 == "depends" { print $2 }' "$qmldir" | tr '\n' ' ')"
    done
    modules=$next
done

# One look-up for every file: dpkg knows a library by the path its package ships it at,
# under /lib or /usr/lib, and a link by its own name.
candidates() { printf '%s\n' "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr${1#/usr}"; }
declare -A owners=()
while IFS= read -r line; do
    owners[${line#*: }]=${line%%:*}
done < <(for file in "${files[@]}"; do candidates "$file"; done | sort -u | xargs dpkg -S 2>/dev/null || true)

status=0
# Needed at run time without a file the program names: package, then why.
declare -A needed=(
    [ca-certificates]="every call is HTTPS, checked against the system's certificate authorities"
)
for package in "${!needed[@]}"; do
    if [ -z "${closure[$package]:-}" ]; then
        echo "dependencies: the .deb does not depend on $package (${needed[$package]})" >&2
        status=1
    fi
done
for file in "${files[@]}"; do
    package=""
    for candidate in $(candidates "$file"); do
        package=${owners[$candidate]:-}
        [ -n "$package" ] && break
    done
    if [ -z "$package" ]; then
        echo "dependencies: no package ships $file" >&2
        status=1
    elif [ -z "${closure[$package]:-}" ]; then
        echo "dependencies: $file comes from $package, which the .deb does not depend on" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "dependencies: ${#files[@]} libraries and QML modules, all from the .deb's dependencies"
exit "$status"
