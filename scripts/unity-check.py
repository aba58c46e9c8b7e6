#!/usr/bin/env python3
"""Names the helpers that one test file of a unity batch could take from
another: functions defined in one namespace (the anonymous one included)
under one name in two files of a batch (the same signature would not
compile, so these are overloads, and a call in one file may pick the
other's), and macros that one file defines and a later file of its batch
uses.
    python3 scripts/unity-check.py BUILD_DIR
Exits 1 when it names any; the source tree is the one BUILD_DIR was made from."""
import glob
import os
import re
import sys

FUNC = re.compile(r"^(?:static\s+)?(?:inline\s+)?(?:constexpr\s+)?(?:[A-Za-z_][\w:<>,\s\*&]*?[\s\*&])?([A-Za-z_]\w*)\s*\(")
NOT_FUNC = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "INSTANTIATE_TEST_SUITE_P", "if", "for", "while", "switch",
            "return", "sizeof", "MATCHER", "MATCHER_P", "MATCHER_P2", "ACTION", "ACTION_P", "REGISTER_TYPED_TEST_SUITE_P",
            "TYPED_TEST_SUITE", "TYPED_TEST_P", "TYPED_TEST_SUITE_P", "INSTANTIATE_TYPED_TEST_SUITE_P", "GTEST_API_",
            # GoogleTest's printer hook, overloaded by the type it prints.
            "PrintTo"}
DEFINE = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)")
UNDEF = re.compile(r"^\s*#\s*undef\s+([A-Za-z_]\w*)")


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


def local_functions(text):
    """The functions a file defines at the top level of a namespace, as
    (namespace, name): an anonymous namespace is shared by the files of a
    batch, as a named one is by every file naming it."""
    names = set()
    stack = []
    for line in text.split("\n"):
        m = re.match(r"^namespace\s*([\w:]*)\s*\{", line)
        if m:
            stack.append(m.group(1) or "(anonymous)")
            continue
        if re.match(r"^\}", line) and stack and not line.startswith("};"):
            stack.pop()
            continue
        if not line or line[0] in " \t#}":
            continue
        if line.startswith(("class ", "struct ", "enum ", "using ", "typedef ", "template", "union ")):
            continue
        if line.rstrip().endswith(";"):
            continue
        m = FUNC.match(line)
        if not m or m.group(1) in NOT_FUNC or m.group(1).isupper():
            continue
        names.add(("::".join(stack) or "(global)", m.group(1)))
    return names


def macros(text):
    defined = {}
    for line in text.split("\n"):
        m = DEFINE.match(line)
        if m:
            defined[m.group(1)] = True
        m = UNDEF.match(line)
        if m:
            defined.pop(m.group(1), None)
    return set(defined)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/test"
    cache = os.path.join(build, "CMakeCache.txt")
    src = None
    for line in open(cache):
        if line.startswith("CMAKE_HOME_DIRECTORY:"):
            src = line.split("=", 1)[1].strip()
    found = 0
    for batch in sorted(glob.glob(os.path.join(build, "tests", "**", "*_unity_*.cpp"), recursive=True)):
        files = re.findall(r'^#include "([^"]+)"', open(batch).read(), flags=re.M)
        # A batch left in the build tree by a directory that moved or went
        # away names files that are no longer there: nothing compiles it.
        if len(files) < 2 or not all(os.path.exists(os.path.join(src, f)) for f in files):
            continue
        texts = [strip_comments(open(os.path.join(src, f)).read()) for f in files]
        seen = {}
        for f, t in zip(files, texts):
            for n in local_functions(t):
                seen.setdefault(n, []).append(f)
        for n, fs in sorted(seen.items()):
            if len(fs) > 1:
                found += 1
                print("%s: %s::%s defined in %s" % (os.path.relpath(batch, build), n[0], n[1], ", ".join(fs)))
        for i, (f, t) in enumerate(zip(files, texts)):
            for mname in sorted(macros(t)):
                for g, u in zip(files[i + 1:], texts[i + 1:]):
                    if re.search(r"\b%s\b" % re.escape(mname), u) and mname not in macros(u):
                        found += 1
                        print("%s: macro %s of %s used in %s" % (os.path.relpath(batch, build), mname, f, g))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
