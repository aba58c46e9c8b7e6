#!/usr/bin/env python3
"""Names what one file of a unity batch (of a test directory or of a
library) could take from another: functions defined in one namespace (the
anonymous one included) under one name in two files of a batch (the same
signature would not compile, so these are overloads, and a call in one file
may pick the other's), macros that one file defines and a later file of its
batch uses, and using-directives or using-declarations at namespace scope
that reach a later file of the batch not saying the same itself (in the
libraries' batches).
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
NAMESPACE = re.compile(r"^\s*(?:inline\s+)?namespace\s*([\w:]*)\s*\{")
EXTERN_C = re.compile(r'^\s*extern\s*""\s*\{')
USING = re.compile(r"^using\s+(namespace\s+)?([\w:]+)\s*;")


def strip_comments(text):
    # Raw strings first: they hold comment marks, macros and braces (a
    # generated C program's text, for one).
    text = re.sub(r'\bR"([^()\\\s]{0,16})\((.*?)\)\1"', lambda m: '""' + "\n" * m.group(0).count("\n"), text,
                  flags=re.S)
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    # Character literals hold braces too ('{'), which would throw the
    # scopes below out of step.
    return re.sub(r"'(?:\\.|[^'\\\n])+'", "' '", text)


def scopes(text):
    """Each line with the scopes open at its start, as a list of
    namespaces (None for any other brace: a class, a function body, a
    braced initialiser); extern "C" blocks are left out."""
    stack = []
    for line in text.split("\n"):
        yield line, list(stack)
        if line.lstrip().startswith("#"):
            continue
        opener = None
        m = NAMESPACE.match(line)
        if m:
            opener = m.group(1) or "(anonymous)"
        elif EXTERN_C.match(line):
            opener = ""
        for c in line:
            if c == "{":
                stack.append(opener)
                opener = None
            elif c == "}" and stack:
                stack.pop()


def at_namespace_scope(stack):
    return all(s is not None for s in stack)


def namespace_name(stack):
    return "::".join(s for s in stack if s) or "(global)"


def is_definition(lines, i):
    """Whether the function whose head starts at lines[i] has a body here:
    a brace comes before a semicolon (a declaration, or `= delete;`)."""
    for line in lines[i:i + 20]:
        for c in line:
            if c == "{":
                return True
            if c == ";":
                return False
    return False


def local_functions(text):
    """The functions a file defines at namespace scope, as (namespace,
    name): an anonymous namespace is shared by the files of a batch, as a
    named one is by every file naming it."""
    names = set()
    entries = list(scopes(text))
    lines = [line for line, _ in entries]
    for i, (line, stack) in enumerate(entries):
        if not at_namespace_scope(stack):
            continue
        if not line or line[0] in " \t#}":
            continue
        if line.startswith(("class ", "struct ", "enum ", "using ", "typedef ", "template", "union ", "namespace")):
            continue
        if line.rstrip().endswith(";"):
            continue
        m = FUNC.match(line)
        if not m or m.group(1) in NOT_FUNC or m.group(1).isupper():
            continue
        if not is_definition(lines, i):
            continue
        names.add((namespace_name(stack), m.group(1)))
    return names


TYPE = re.compile(r"^(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+([A-Za-z_]\w*)\s*(?:final\s*)?[:{]")
ALIAS = re.compile(r"^using\s+([A-Za-z_]\w*)\s*=")
CONSTANT = re.compile(r"^(?:static\s+)?(?:inline\s+)?(?:constexpr|const)\s+[\w:<>,\s\*&]*?[\s\*&]([A-Za-z_]\w*)\s*(?:=|\{|\[)")


def local_names(text):
    """The names only this file knows, defined at namespace scope: its
    static functions and those of an anonymous namespace, its types,
    aliases and constants (a type a source file defines is in no header).
    A later file of the batch that takes names by a using-directive finds
    these first."""
    names = set()
    for line, stack in scopes(text):
        if not at_namespace_scope(stack):
            continue
        if "(anonymous)" in stack or line.startswith("static "):
            m = FUNC.match(line)
            if m and m.group(1) not in NOT_FUNC:
                names.add(m.group(1))
        for pattern in (TYPE, ALIAS, CONSTANT):
            m = pattern.match(line)
            if m:
                names.add(m.group(1))
    return names


def usings(text):
    """The using-directives and using-declarations at namespace scope, as
    (namespace, text): they hold to the end of the batch, not of the file."""
    found = set()
    for line, stack in scopes(text):
        if not at_namespace_scope(stack):
            continue
        m = USING.match(line.strip())
        if m:
            found.add((namespace_name(stack), ("using namespace " if m.group(1) else "using ") + m.group(2)))
    return found


def says_same(ns, using, theirs):
    """Whether a later file says the using itself: a using-directive in the
    same namespace (the name it opens depends on where it stands), a
    using-declaration of the same qualified name anywhere (it names one
    entity)."""
    if using.startswith("using namespace "):
        return (ns, using) in theirs
    return any(u == using for _, u in theirs)


def reaches(using, text):
    """Whether a using of one file can change what a later file means: a
    using-directive always can; a using-declaration when the later file
    calls the name it declares unqualified, where the overload it takes
    may be another (a type or object of that name in the later file would
    be ambiguous, which does not compile)."""
    if using.startswith("using namespace "):
        return True
    name = using.rsplit("::", 1)[-1]
    return re.search(r"(?<![\w.:>])%s\s*\(" % re.escape(name), text) is not None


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


def batches(build):
    for top in ("src", "tests"):
        yield from sorted(glob.glob(os.path.join(build, top, "**", "*_unity_*.cpp"), recursive=True))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/test"
    cache = os.path.join(build, "CMakeCache.txt")
    src = None
    for line in open(cache):
        if line.startswith("CMAKE_HOME_DIRECTORY:"):
            src = line.split("=", 1)[1].strip()
    found = 0
    for batch in batches(build):
        files = re.findall(r'^#include "([^"]+)"', open(batch).read(), flags=re.M)
        # A batch left in the build tree by a directory that moved or went
        # away names files that are no longer there: nothing compiles it.
        if len(files) < 2 or not all(os.path.exists(os.path.join(src, f)) for f in files):
            continue
        name = os.path.relpath(batch, build)
        texts = [strip_comments(open(os.path.join(src, f)).read()) for f in files]
        seen = {}
        for f, t in zip(files, texts):
            for n in local_functions(t):
                seen.setdefault(n, []).append(f)
        for n, fs in sorted(seen.items()):
            if len(fs) > 1:
                found += 1
                print("%s: %s::%s defined in %s" % (name, n[0], n[1], ", ".join(fs)))
        for i, (f, t) in enumerate(zip(files, texts)):
            for mname in sorted(macros(t)):
                for g, u in zip(files[i + 1:], texts[i + 1:]):
                    if re.search(r"\b%s\b" % re.escape(mname), u) and mname not in macros(u):
                        found += 1
                        print("%s: macro %s of %s used in %s" % (name, mname, f, g))
        # The libraries' batches: the test files' usings of their helpers'
        # types and functions were not sorted out when this check came.
        for i, (f, t) in enumerate(zip(files, texts) if name.startswith("src") else []):
            for ns, using in sorted(usings(t)):
                for g, u in zip(files[i + 1:], texts[i + 1:]):
                    if not says_same(ns, using, usings(u)) and reaches(using, u):
                        found += 1
                        where = "" if ns == "(global)" else " in namespace " + ns
                        print("%s: %s%s of %s reaches %s" % (name, using, where, f, g))
        # A later file that opens a namespace by a using-directive and uses a
        # name it does not define finds an earlier file's name first: the
        # one it meant, of the namespace opened, is hidden or ambiguous.
        for i, (g, u) in enumerate(zip(files, texts) if name.startswith("src") else []):
            if not any(using.startswith("using namespace ") for _, using in usings(u)):
                continue
            own = local_names(u)
            for f, t in zip(files[:i], texts[:i]):
                for n in sorted(local_names(t) - own):
                    if re.search(r"(?<![\w.:>])%s\b" % re.escape(n), u):
                        found += 1
                        print("%s: %s of %s is seen by %s, which opens namespaces by a using-directive" % (name, n, f, g))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
