#!/usr/bin/env python3
# Finds files opened for writing in src/ outside the one safe writer
# (src/kit/OutputFile.h), so that no new writer can lose a user's file.
"""Scan of the sources for files opened for writing by name.

Every file a command writes goes through src/kit/OutputFile.h: written beside
its place and moved in whole, never through a symbolic link, never over an
input, a failed write told. A direct open for writing elsewhere bypasses all
of that, so this script lists every one: a call of fopen, fopen64 or freopen
with a mode that writes ("w", "a" or "+", or a mode that is not a literal), a
call of open or openat with a flag that writes or creates (O_WRONLY, O_RDWR,
O_CREAT, O_TRUNC, O_APPEND), creat, and every std::ofstream, std::fstream or
basic_ofstream. Temporary files made by mkstemp, mkdtemp or tmpfile are new
files of unique names and are not reported, nor are pipes (popen) and streams
on a descriptor (fdopen). Each call found is either routed through the writer
or listed in scripts/output-opens.exceptions with the reason it cannot lose a
user's file (a temporary of the writer itself, a device, a private file made
exclusively).

Usage: output-opens.py [--list] [ROOT]
  --list   every call found, exceptions included, one a line
  exit status 1 when a call is found that the exceptions file does not list,
  or when the exceptions file lists a call no longer found.
"""
import os
import re
import sys

# The writer itself: its own opens are what the others go through.
WRITER = "src/kit/OutputFile.h"
SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp", ".l", ".y")

CALL = re.compile(r"(?<![\w.>])(?:::|std::)?(fopen64|fopen|freopen|openat|open|creat)\s*\(")
STREAM = re.compile(r"(?<![<\w])(?:std::)?(ofstream|fstream|basic_ofstream)\b")
WRITE_FLAGS = re.compile(r"\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND)\b")
MODE = re.compile(r'"([^"\\]*)"')


def strip_comments(text):
    """The text with comments blanked (newlines kept), strings and characters kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(text, start):
    """The text between the parenthesis at start and its match (None when unbalanced)."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
        i += 1
    return None


def split_args(args):
    """The top-level arguments of a call."""
    parts, depth, cur, i = [], 0, [], 0
    while i < len(args):
        c = args[i]
        if c in "\"'":
            j = i + 1
            while j < len(args) and args[j] != c:
                j += 2 if args[j] == "\\" else 1
            cur.append(args[i:j + 1])
            i = j + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == "," and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
        i += 1
    parts.append("".join(cur))
    return [p.strip() for p in parts]


def writes(name, args):
    """Whether a call of name with those arguments opens a file for writing."""
    parts = split_args(args)
    if name in ("fopen", "fopen64", "freopen"):
        if len(parts) < 2:
            return False
        modes = MODE.findall(parts[1])
        if not modes:
            return True  # a mode chosen at run time may write
        return any(ch in m for m in modes for ch in "wa+")
    if name == "creat":
        return True
    # open and openat: the flags are the argument after the path; a mode
    # after them is given only to a call that may create the file.
    flags = parts[1:] if name == "open" else parts[2:]
    return len(flags) > 1 or any(WRITE_FLAGS.search(f) for f in flags[:1])


def scan_file(path):
    """(line, call text) of every open for writing in the file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_comments(f.read())
    found = []
    for m in CALL.finditer(text):
        # A member or a declaration (int open(...), Foo::open) is not the call.
        before = text[max(0, m.start() - 40):m.start()]
        if re.search(r"(?:\b(?:int|FILE\s*\*|bool|void|auto)\s*|[\w>]\s*::\s*)$", before) and not m.group(0).startswith(("::", "std::")):
            continue
        args = arguments(text, m.end() - 1)
        if args is None or not writes(m.group(1), args):
            continue
        line = text.count("\n", 0, m.start()) + 1
        call = m.group(1) + "(" + " ".join(args.split()) + ")"
        found.append((line, call))
    for m in STREAM.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        eol = text.find("\n", m.start())
        rest = text[m.start():eol if eol >= 0 else len(text)].split(";")[0]
        found.append((line, " ".join(rest.split())))
    return sorted(found)


def source_files(root):
    base = os.path.join(root, "src")
    for d, dirs, files in os.walk(base):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(SUFFIXES):
                full = os.path.join(d, f)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                if rel != WRITER:
                    yield full, rel


def load_exceptions(path):
    """The listed keys (a key twice allows two calls) with their reasons."""
    keys = []
    if not os.path.exists(path):
        return keys
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, sep, reason = line.partition(" -- ")
            if not sep or not reason.strip():
                print("scripts/output-opens.exceptions: no reason given (add ' -- REASON'): %s" % line)
                keys.append((key.strip(), None))
                continue
            keys.append((key.strip(), reason.strip()))
    return keys


def main(argv):
    listing = "--list" in argv
    rest = [a for a in argv if not a.startswith("--")]
    root = rest[0] if rest else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = []
    for full, rel in source_files(root):
        for line, call in scan_file(full):
            found.append((rel, line, call))
    if listing:
        for rel, line, call in found:
            print("%s %s" % (rel, call))
        return 0
    listed = load_exceptions(os.path.join(root, "scripts", "output-opens.exceptions"))
    unused = [k for k, _ in listed]
    status = 1 if any(r is None for _, r in listed) else 0
    unlisted = []
    for rel, line, call in found:
        key = "%s %s" % (rel, call)
        if key in unused:
            unused.remove(key)
        else:
            unlisted.append((rel, line, call))
    for rel, line, call in unlisted:
        print("%s:%d: a file opened for writing outside the safe writer: %s" % (rel, line, call))
    for key in unused:
        print("scripts/output-opens.exceptions: no longer found (remove it): %s" % key)
    if unlisted or unused:
        print("Open it through src/kit/OutputFile.h (fopen_staged, OutputBatch, open_output_file), or list it "
              "in scripts/output-opens.exceptions with the reason it cannot lose a user's file.")
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
