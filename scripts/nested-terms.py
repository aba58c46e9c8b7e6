#!/usr/bin/env python3
# Finds calls that make solver terms in two or more arguments of one call: the
# compilers evaluate arguments in different orders, so such terms are numbered apart.
"""Scan of the engines and encoders for terms made in the arguments of one call.

The term manager numbers terms and symbols in the order they are made, and the
numbers order the solvers' variables and decisions (so do the AIG manager's nodes
and the circuit manager's vertices under SAT bounded model checking). The
arguments of one call are evaluated in an order the language leaves open: GCC
mostly takes them right to left, clang left to right. So a call with a
term-making call in two of its arguments makes its terms in another order under
the other compiler, and the same input can give another trace or verdict. This
script lists every such call; each one found is either split into statements of
their own, in the order of the source, or listed in
scripts/nested-terms.exceptions with the reason its order cannot matter.

A term-making call is a call of a builder name: a `make_` function (the term
manager's and the C API's), or a function that the sources declare as returning
a term, a symbol, a theory literal, an AIG edge, a boolean expression or a
circuit edge (harvested from the headers of the subsystems a file sees and from
the file itself, lambdas included), less the accessors of NOT_BUILDERS and
LOOKUPS. Only files that name a solver term are scanned. A braced list is
evaluated left to right and the body of a lambda later: neither is reported.

Usage: nested-terms.py [--list] [--names] [ROOT]
  --list   every call found, exceptions included, one a line
  --names  the builder names seen by every file
  exit status 1 when a call is found that the exceptions file does not list,
  or when the exceptions file lists a call no longer found.
"""
import os
import re
import sys

# The folders scanned: every file of them that names a solver term.
SCANNED = ["src/smt", "src/ic3", "src/aig", "src/extension", "src/hybrid", "src/checker", "src/safety", "src/tool"]

# Types whose functions make terms (or symbols, theory literals, AIG edges, boolean expressions and
# circuit edges, which are numbered too).
RETURNS = r"(?:const\s+Term_\s*\*|Term_\s*\*|zolt_term|zolt_decl|const\s+Symbol\s*\*|Symbol\s*\*|TermList|Lemmas|TheoryLit|tlit|Aig|be_ptr|RbcEdge)"

# Names returning a term that only read one already made.
NOT_BUILDERS = {
    # accessors of a term, a model, a record or a cache: nothing is made
    "arg", "args", "lhs", "rhs", "src", "dst", "head", "front", "symbol", "formula", "init", "trans",
    "property", "term", "rep", "representative", "find_in_cache", "cached", "value_lookup",
    "label_of", "culprit_of", "term_of", "term_of_var", "constant_of", "atom_of", "lit_atom", "tlit_atom",
    "init_formula", "trans_formula", "trans_constraint", "init_constraint", "trans_params", "get",
    "getnext", "dequeue", "debug_get_term", "zolt_term_get_arg", "zolt_term_get_decl", "zolt_find_decl",
    "zolt_ic3_get_init", "zolt_ic3_get_param", "zolt_ic3_get_predicate", "zolt_ic3_get_property",
    "zolt_ic3_get_trans", "klive_counter", "klive_bound", "kzeno_time_var", "fairness_var", "bad_var",
    "reset_var", "lit_term", "literal_term", "phase_var", "seen_var", "saved_var", "triggered_var",
    "ranked_var", "range_var", "flag", "live_term", "last_guard", "lin_prop", "lin_init_relation",
    "lin_trans_relation", "own_symbol", "index_value", "ite_name",
    # an AIG edge's negation flips its sign bit: no node is made
    "aig_not",
    # standard helpers and operators caught by the declaration pattern
    "operator", "H", "S", "T", "NAME",
}

# Standard library names that start with make_ but make no term.
STD_MAKE = {
    "make_pair", "make_unique", "make_shared", "make_tuple", "make_optional", "make_move_iterator",
    "make_reverse_iterator", "make_heap", "make_signed", "make_unsigned", "make_error_code",
    "make_exception_ptr", "make_format_args", "make_obj_using_allocator", "make_from_tuple",
}

# A file that names none of these makes no solver term.
TERMS = re.compile(r"\bTerm_\b|\bzolt_term\b|\bTermManager\b|\bAig\b|\bbe_ptr\b|\bRbcEdge\b")

IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def strip(text):
    """Comments, string and character literals blanked, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('""' + "".join(ch if ch == "\n" else " " for ch in text[i + 2:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)  # a digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        elif c == "#" and (i == 0 or text[i - 1] == "\n" or text[:i].rstrip(" \t").endswith("\n")):
            # preprocessor lines (with their continuations) hold no calls to check
            j = i
            while True:
                e = text.find("\n", j)
                if e < 0:
                    e = n
                    break
                if text[e - 1] != "\\":
                    break
                j = e + 1
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:e]))
            i = e
        else:
            out.append(c)
            i += 1
    return "".join(out)


TOKEN = re.compile(r"[A-Za-z_][A-Za-z_0-9]*|::|->|\d[\w.']*|\S")


def tokens(text):
    line = 1
    pos = 0
    for m in TOKEN.finditer(text):
        line += text.count("\n", pos, m.start())
        pos = m.start()
        yield m.group(0), line


DECL = re.compile(RETURNS + r"\s+(?:[A-Za-z_][A-Za-z_0-9]*\s*::\s*)*([A-Za-z_][A-Za-z_0-9]*)\s*\(")
LAMBDA = re.compile(r"\bauto\s+([A-Za-z_][A-Za-z_0-9]*)\s*=\s*\[")


# An accessor defined in its class: it returns a field and makes nothing.
ACCESSOR = re.compile(r"\s*\)\s*const\s*\{\s*return\s+[A-Za-z_][A-Za-z_0-9]*\s*;\s*\}")


def declared(text):
    """Names the text declares as returning a term, its lambdas whose bodies make terms, and its lambdas
    that make none (which hide a builder of the same name)."""
    names = {m.group(1) for m in DECL.finditer(text) if not ACCESSOR.match(text, m.end())}
    plain = set()
    for m in LAMBDA.finditer(text):
        body = text.find("{", m.end())
        if body < 0:
            continue
        depth, j = 0, body
        while j < len(text):
            if text[j] == "{":
                depth += 1
            elif text[j] == "}":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        if re.search(r"\b(make_[a-z_0-9]+|zolt_make_[a-z_0-9]+|aig_and|at_time|next|unroll)\s*\(", text[body:j]):
            names.add(m.group(1))
        else:
            plain.add(m.group(1))
    return names, plain


# The subsystems whose headers a file of each subsystem sees (cmake/TeldLayers.cmake, with the SMT
# solver's C API that the extensions call).
VISIBLE = {
    "smt": {"smt"},
    "ic3": {"ic3", "smt"},
    "aig": {"aig", "smt"},
    "checker": {"checker"},
    "extension": {"extension", "checker", "smt", "ic3", "aig"},
    "hybrid": {"hybrid", "extension", "checker", "smt"},
    "safety": {"safety", "hybrid", "extension", "checker", "smt"},
    "tool": {"tool", "safety", "hybrid", "extension", "checker", "smt"},
}

# Names of one subsystem that read what is made already (they are builders elsewhere).
LOOKUPS = {
    # the AIG model's maps from a latch to its values and between the two copies of a variable
    "aig": {"init_value", "next_value", "next", "cur", "is_const", "getvar", "copy_of", "fairness"},
    # a boolean expression's circuit edge and back: casts
    "checker": {"to_rbc", "to_be"},
    # a circuit edge's negation flips its sign bit
    "extension": {"rbc_not", "rbc_xor", "rbc_vertex"},
}


def subsystem(root, path):
    parts = os.path.relpath(path, root).split(os.sep)
    return parts[1] if len(parts) > 2 and parts[0] == "src" else ""


def harvest(root):
    """Builder names declared in the headers of each subsystem, and those of each source file."""
    shared = {}
    own = {}
    for path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            names, plain = declared(strip(f.read()))
        if path.endswith((".h", ".hpp")):
            shared.setdefault(subsystem(root, path), set()).update(names)
        else:
            own[path] = (names, plain)
    return shared, own


def builders_of(root, path, shared, own):
    sub = subsystem(root, path)
    names, plain = own.get(path, (set(), set()))
    visible = set()
    for s in VISIBLE.get(sub, {sub}):
        visible |= shared.get(s, set())
    return (names | (visible - plain)) - LOOKUPS.get(sub, set())


def source_files(root):
    for top in SCANNED:
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h", ".c", ".hpp", ".cc")):
                    yield os.path.join(dirpath, name)


def is_builder(name, builders):
    if name in STD_MAKE or name in NOT_BUILDERS:
        return False
    if name.startswith("get_") or name.startswith("is_"):
        return False
    if name.startswith("make_") or name.startswith("zolt_make_"):
        return True
    return name in builders


BLOCK_WORDS = {"else", "do", "try", "mutable", "noexcept", "const", "override", "final"}

KEYWORDS = {"if", "while", "for", "switch", "return", "sizeof", "alignof", "decltype", "catch", "static_assert",
            "noexcept", "typeid", "throw", "co_return", "new", "delete", "case", "defined"}


def scan_file(path, builders):
    """Yields (line, callee, builders of each argument) for calls with two or more term-making arguments."""
    with open(path, encoding="utf-8", errors="replace") as f:
        toks = list(tokens(strip(f.read())))
    # A frame per open bracket: [kind, callee, line, finished args' builders, current arg's builders, counts
    # for the bracket that holds it]
    stack = []
    prev = None
    for tok, line in toks:
        if tok in "([{":
            callee = None
            counts = True
            if tok == "(" and prev is not None:
                if IDENT.fullmatch(prev) and prev not in KEYWORDS:
                    callee = prev
                elif prev in (")", "]", ">"):
                    callee = "(call)"
            if tok == "{":
                # a braced list belongs to the expression that holds it; a block (a lambda's body)
                # runs later, or not at all
                counts = prev in ("(", ",", "=", "return", "{", "?", ":") or (
                    prev is not None and IDENT.fullmatch(prev) is not None and prev not in BLOCK_WORDS)
            stack.append([tok, callee, line, [], set(), counts])
        elif tok in ")]}":
            if not stack:
                prev = tok
                continue
            kind, callee, cline, args, cur, counts = stack.pop()
            args.append(cur)
            if kind == "(" and callee is not None:
                if len([a for a in args if a]) >= 2:
                    yield cline, callee, [sorted(a) for a in args]
            if stack and counts:
                outer = stack[-1]
                for a in args:
                    outer[4].update(a)
                if kind == "(" and callee is not None and is_builder(callee, builders):
                    outer[4].add(callee)
        elif tok == "," and stack and stack[-1][0] == "(":
            frame = stack[-1]
            frame[3].append(frame[4])
            frame[4] = set()
        elif tok == ";" and stack and stack[-1][0] == "(":
            # the parts of a for header are sequenced
            stack[-1][3] = []
            stack[-1][4] = set()
        prev = tok


def key_of(path, root, callee, args):
    rel = os.path.relpath(path, root)
    return "%s %s(%s)" % (rel, callee, " | ".join(",".join(a) for a in args))


def load_exceptions(path):
    out = {}
    if not os.path.exists(path):
        return out
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if " -- " not in line:
                sys.exit("%s:%d: an exception needs its reason after ' -- '" % (path, n))
            key, reason = line.split(" -- ", 1)
            if not reason.strip():
                sys.exit("%s:%d: an exception needs its reason after ' -- '" % (path, n))
            out[key.strip()] = out.get(key.strip(), 0) + 1
    return out


def main(argv):
    listing = "--list" in argv
    show_names = "--names" in argv
    rest = [a for a in argv if not a.startswith("--")]
    root = rest[0] if rest else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    root = os.path.abspath(root)
    shared, own = harvest(root)
    if show_names:
        every = set().union(*shared.values())
        print(" ".join(sorted(n for n in every if is_builder(n, every))))
        return 0
    found = {}
    where = {}
    for path in source_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            if not TERMS.search(f.read()):
                continue  # no solver term in the file: its calls make nodes or numbers
        builders = builders_of(root, path, shared, own)
        for line, callee, args in scan_file(path, builders):
            key = key_of(path, root, callee, args)
            found[key] = found.get(key, 0) + 1
            where.setdefault(key, []).append("%s:%d" % (os.path.relpath(path, root), line))
    if listing:
        for key in sorted(found):
            for w in where[key]:
                print("%s  %s" % (w, key.split(" ", 1)[1]))
        print("%d calls" % sum(found.values()))
        return 0
    exc = load_exceptions(os.path.join(root, "scripts", "nested-terms.exceptions"))
    rc = 0
    for key in sorted(found):
        extra = found[key] - exc.get(key, 0)
        if extra > 0:
            rc = 1
            for w in where[key]:
                print("%s: terms made in two arguments of one call, in the compiler's order: %s" %
                      (w, key.split(" ", 1)[1]))
    for key in sorted(exc):
        if exc[key] > found.get(key, 0):
            rc = 1
            print("scripts/nested-terms.exceptions: no longer found (remove it): %s" % key)
    if rc:
        print("Make each term in a statement of its own, in the order of the source, or list the call in "
              "scripts/nested-terms.exceptions with the reason its order cannot matter.")
    else:
        print("nested terms: none new (%d listed as exceptions)" % sum(exc.values()))
    return rc


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
