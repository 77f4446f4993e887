#!/usr/bin/env bash
# Fails when the units of src/ include each other in a loop. A unit is a header and the files that
# implement it (Name.h, Name.cpp, Name_posix.cpp, Name_win32.cpp); an edge goes from a unit to every
# unit whose header one of its files includes. The order of the folders themselves is kept by the
# build: each layer sees only its own headers and those of the layers it links.
set -euo pipefail
src=${1:?the src folder}
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
unit() {
    local path=${1#"$src"/}
    path=${path%.*}
    path=${path%_posix}
    path=${path%_win32}
    echo "$path"
}
while IFS= read -r file; do
    from=$(unit "$file")
    echo "$from $from" >>"$edges"
    sed -n 's/^#include "\([a-z]*\/[A-Za-z0-9_/]*\)\.h".*/\1/p' "$file" | while IFS= read -r header; do
        [ "$header" = "$from" ] || echo "$from $header" >>"$edges"
    done
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)
if ! tsort "$edges" >/dev/null 2>"$edges.loops"; then
    echo "units of src/ that include each other in a loop:" >&2
    grep -v "input contains a loop:$" "$edges.loops" | sed "s/^tsort: /  /" >&2
    rm -f "$edges.loops"
    exit 1
fi
rm -f "$edges.loops"
echo "no include loop among $(cut -d' ' -f1 "$edges" | sort -u | wc -l) units"
