#!/usr/bin/env bash
# Checks that the code follows the naming rule in .clang-tidy with clang-tidy's identifier-naming
# check, over the compilation database of the Linux build (build/, the preset "linux"):
#
#   bash scripts/check-naming.sh          the files changed since the merge base with main
#   bash scripts/check-naming.sh --all    every file
#   bash scripts/check-naming.sh --fix    renames what it finds (with --all: everywhere)
#   bash scripts/check-naming.sh --since REV   the files changed since a revision
#
# The test command's Linux leg runs it after its build, on the files changed. Without a build
# folder it configures one with the preset "linux" and generates the headers moc and uic make,
# which clang-tidy needs; nothing is compiled. MORVANE_TIDY_BUILD names another build folder,
# MORVANE_TIDY_JOBS the number of clang-tidy processes (2). scripts/check_naming.py says how the
# files are chosen.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${NAMING_PACKAGES[@]}"
build=${MORVANE_TIDY_BUILD:-build}
args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --all | --fix) args+=("$1"); shift ;;
        --since) args+=("$1" "${2:?--since takes a revision}"); shift 2 ;;
        *) echo "check-naming.sh: unknown argument '$1' (--all, --fix, --since REV)" >&2; exit 2 ;;
    esac
done
if [ ! -f "$build/compile_commands.json" ] || ! grep -q '"file": ".*/tests/' "$build/compile_commands.json"; then
    # A folder configured by scripts/run.sh has no tests: the preset "linux" turns them on.
    cmake --preset linux -B "$build" >/dev/null
fi
# clang-tidy needs the headers that moc and uic generate; up to date after a build.
ninja -C "$build" -t targets all | sed -n 's/^\([A-Za-z_]*_autogen\): phony$/\1/p' | xargs -r ninja -C "$build" >/dev/null
exec python3 scripts/check_naming.py "$build" --jobs "${MORVANE_TIDY_JOBS:-2}" "${args[@]}"
