#!/usr/bin/env python3
"""Runs clang-tidy's identifier-naming check (the rule in .clang-tidy) over the project's sources.

    check_naming.py BUILD [--all] [--fix] [--jobs N]

BUILD is a configured build folder with a compilation database (the preset "linux" writes one).
A build whose test programs compile as one file each (MORVANE_UNITY_TESTS) lists unity_*.cxx files
there instead of the test files: each file such a unity source includes is checked on its own, with
the unity source's command.

Without --all only the files changed since the merge base with main are checked (origin/main, else
main); when there is no such base, or HEAD is that base (a clone of main itself), the files the
last commit changed. Uncommitted and untracked files count as changed. A changed header is checked
through the source file of its name, else through every source that includes it.

Each finding is printed with its file and line, and makes the exit status 1. --fix renames instead.
Called by scripts/check-naming.sh, which installs clang-tidy and configures BUILD when needed.
"""

import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile
import time

CHECKED_FOLDERS = ("src/", "tests/", "fuzz/", "bench/")
SOURCE_SUFFIXES = (".cpp", ".cxx", ".cc")
HEADER_SUFFIXES = (".h", ".hpp")
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def relative(root, path):
    # A layer's headers are seen through its include root in the build folder (a link to its
    # folder of src/): findings name the file in src/.
    path = os.path.realpath(os.path.join(root, path))
    return os.path.relpath(path, os.path.realpath(root))


def is_checked(rel_path):
    return rel_path.startswith(CHECKED_FOLDERS) and not rel_path.startswith("..")


def real_sources_database(root, build):
    """The build's compilation database with every unity source replaced by the files it includes.
    Generated files (moc, rcc) are left out: their names are Qt's."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as file:
        entries = json.load(file)
    by_file = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        rel_path = relative(root, path)
        if is_checked(rel_path):
            by_file.setdefault(rel_path, dict(entry, file=path))
            continue
        if not re.search(r"/Unity/unity_[^/]*\.cxx$", path):
            continue
        with open(path, encoding="utf-8") as unity:
            included = UNITY_INCLUDE.findall(unity.read())
        for source in included:
            source = os.path.normpath(source)
            source_rel = relative(root, source)
            if not is_checked(source_rel) or source_rel in by_file:
                continue
            mapped = dict(entry, file=source)
            if "command" in mapped:
                mapped["command"] = mapped["command"].replace(path, source)
            else:
                mapped["arguments"] = [source if argument == path else argument
                                       for argument in mapped["arguments"]]
            by_file[source_rel] = mapped
    # The fuzz targets' own files are built by fuzz/run.sh alone; they compile with the command of
    # the fuzz code the regression test builds.
    template = by_file.get("fuzz/FuzzTargets.cpp")
    if template:
        fuzz = os.path.join(root, "fuzz")
        for name in sorted(os.listdir(fuzz)):
            if name.endswith(SOURCE_SUFFIXES) and "fuzz/" + name not in by_file:
                source = os.path.join(fuzz, name)
                by_file["fuzz/" + name] = dict(template, file=source,
                                               command=template["command"].replace(template["file"], source))
    return by_file


def git(root, *args, check=True):
    result = subprocess.run(["git", "-C", root, *args], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError("git %s: %s" % (" ".join(args), result.stderr.strip()))
    return result


def changed_files(root, since=None):
    """The files changed since the merge base with main (or since the given revision), and a
    sentence saying against what."""
    head = git(root, "rev-parse", "HEAD", check=False).stdout.strip()
    if not head:
        return None, "no commit yet: every file"
    base = ""
    if since:
        base = git(root, "rev-parse", "--verify", since).stdout.strip()
        names = git(root, "diff", "--name-only", "--diff-filter=d", base).stdout.splitlines()
        names += git(root, "ls-files", "--others", "--exclude-standard").stdout.splitlines()
        return sorted(set(names)), "the files changed since " + since
    for main in ("origin/main", "main"):
        result = git(root, "merge-base", "HEAD", main, check=False)
        if result.returncode == 0:
            base, against = result.stdout.strip(), main
            break
    if not base or base == head:
        parent = git(root, "rev-parse", "--verify", "--quiet", "HEAD~1", check=False).stdout.strip()
        if not parent:
            return None, "a single commit: every file"
        base = parent
        against = "the last commit (HEAD is main's own tip or has no merge base with it)"
    names = git(root, "diff", "--name-only", "--diff-filter=d", base).stdout.splitlines()
    names += git(root, "ls-files", "--others", "--exclude-standard").stdout.splitlines()
    return sorted(set(names)), "the files changed since " + against


def units_for(changed, database, root):
    """The translation units that check the changed files."""
    units = set()
    headers = []
    for name in changed:
        if not is_checked(name):
            continue
        if name.endswith(SOURCE_SUFFIXES):
            if name in database:
                units.add(name)
        elif name.endswith(HEADER_SUFFIXES):
            headers.append(name)
    contents = {}
    for header in headers:
        stem = os.path.splitext(header)[0]
        own = [stem + suffix for suffix in SOURCE_SUFFIXES if stem + suffix in database]
        if own:
            units.update(own)
            continue
        pattern = re.compile(r'#\s*include\s*[<"]([^">]*/)?%s[">]' % re.escape(os.path.basename(header)))
        for unit in database:
            if unit not in contents:
                with open(os.path.join(root, unit), encoding="utf-8", errors="replace") as file:
                    contents[unit] = file.read()
            if pattern.search(contents[unit]):
                units.add(unit)
    return sorted(units)


DIAGNOSTIC = re.compile(r"^(?P<file>[^:\s][^:]*):(?P<line>\d+):(?P<column>\d+): (?P<kind>error|warning): "
                        r"(?P<message>.*?)(?: \[(?P<check>[^\]]+)\])?$")


def parse_findings(output, root):
    """clang-tidy's diagnostics as (file, line, message, wanted name) with the source lines it
    shows under each one; the line after the caret line holds the name the rule wants."""
    findings = []
    lines = output.splitlines()
    for index, line in enumerate(lines):
        match = DIAGNOSTIC.match(line)
        if not match:
            continue
        wanted = ""
        if index + 3 < len(lines) and "^" in lines[index + 2] and not DIAGNOSTIC.match(lines[index + 3]):
            wanted = lines[index + 3].strip()
        findings.append((relative(root, match["file"]), int(match["line"]), match["message"], wanted))
    return findings


def run_tidy(unit, database_dir, root, fixes_dir):
    command = ["clang-tidy", "--quiet", "-p", database_dir]
    if fixes_dir:
        command.append("--export-fixes=" + os.path.join(fixes_dir, unit.replace("/", "_") + ".yaml"))
    command.append(os.path.join(root, unit))
    result = subprocess.run(command, capture_output=True, text=True, cwd=root)
    return unit, result.returncode, result.stdout, result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--all", action="store_true", help="check every file, not only the changed ones")
    parser.add_argument("--fix", action="store_true", help="rename what the rule wants renamed")
    parser.add_argument("--since", help="check the files changed since this revision")
    parser.add_argument("--jobs", type=int, default=2)
    args = parser.parse_args()
    root = git(".", "rev-parse", "--show-toplevel").stdout.strip()
    build = os.path.abspath(args.build)
    start = time.monotonic()

    database = real_sources_database(root, build)
    if args.all:
        units, what = sorted(database), "every file"
    else:
        changed, what = changed_files(root, args.since)
        units = sorted(database) if changed is None else units_for(changed, database, root)
    print("check-naming: %s, %d translation units" % (what, len(units)), flush=True)
    if not units:
        return 0

    database_dir = os.path.join(build, "naming")
    os.makedirs(database_dir, exist_ok=True)
    with open(os.path.join(database_dir, "compile_commands.json"), "w", encoding="utf-8") as file:
        json.dump([database[unit] for unit in sorted(database)], file, indent=1)

    findings = set()
    failures = []
    with tempfile.TemporaryDirectory() as fixes_dir, \
            concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        jobs = [pool.submit(run_tidy, unit, database_dir, root, fixes_dir if args.fix else None)
                for unit in units]
        for job in concurrent.futures.as_completed(jobs):
            unit, status, output, errors = job.result()
            found = parse_findings(output, root)
            findings.update(found)
            if status != 0 and not found:
                failures.append((unit, (output + errors).strip()))
        if args.fix:
            subprocess.run(["clang-apply-replacements", "--remove-change-desc-files", fixes_dir], check=True)

    for unit, text in sorted(failures):
        print("check-naming: clang-tidy failed on %s:\n%s" % (unit, text))
    for file, line, message, wanted in sorted(findings):
        print("%s:%d: %s%s" % (file, line, message, " (wanted: %s)" % wanted if wanted else ""))
    seconds = time.monotonic() - start
    if args.fix and findings:
        print("check-naming: renamed %d names in %.1f s; check the result and build again" % (len(findings), seconds))
        return 1 if failures else 0
    if findings or failures:
        print("check-naming: %d findings, %d files clang-tidy could not check (%.1f s)"
              % (len(findings), len(failures), seconds))
        return 1
    print("check-naming: no finding in %d translation units (%.1f s)" % (len(units), seconds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
