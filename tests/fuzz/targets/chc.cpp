// Fuzz target: constrained Horn clauses. A script goes to the Horn-clause
// reader over a private term manager set up as the engine's readers set up
// theirs; any input ends in clauses or in the reader's error (never a
// crash, a leak or a hang). Every clause read has distinct variables for
// the arguments of its relation applications and its body in order; the
// clauses are written as a HORN script, which the reader takes back to as
// many clauses with the same relations. The same text then goes through
// the engine's flat interface, which reads it (a HORN script converted to
// one invariant property, the working model built) or refuses it with a
// message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ic3/horn/hornclauses.h"
#include "ic3/horn/hornprinter.h"
#include "ic3/front/zoltic3.h"
#include "smt/rewriting/stdtermsimplifier.h"

namespace {

using zolt::ic3::HornClause;

struct Reader {
  zolt::TermManager tm;
  zolt::StdTermSimplifier simplifier{&tm};
  zolt::TermManager::SimplifierSwitch use{tm, &simplifier};
  zolt::ic3::Smt2HornParser parser{&tm};

  Reader() {
    tm.set_simplify_enabled(true);
    tm.set_forbid_bool_arguments(false);
  }

  bool read(const std::string& text) {
    std::istringstream in(text);
    try {
      parser.parse(in);
    } catch (const zolt::Exception& e) {
      if (e.get_msg().empty()) std::abort();
      return false;
    }
    return true;
  }
};

std::string relations(const HornClause& c) {
  std::string out = c.head != nullptr ? c.head->get_symbol()->get_name() : "-";
  for (const zolt::Term_* b : c.body) {
    out += ' ';
    out += b->get_symbol()->get_name();
  }
  return out;
}

void check_clause(Reader& r, const HornClause& c) {
  if (c.constraint == nullptr || c.constraint->get_symbol()->get_output_type() != r.tm.get_bool_type()) std::abort();
  zolt::hsh::HashSet<const zolt::Term_*> args;
  auto check_atom = [&](const zolt::Term_* a) {
    if (!r.parser.is_relation(a->get_symbol())) std::abort();
    for (const zolt::Term_* x : *a) {
      if (r.parser.variables.count(x) == 0 || !args.insert(x).second) std::abort();
    }
  };
  for (std::size_t i = 0; i < c.body.size(); ++i) {
    check_atom(c.body[i]);
    if (i > 0 && zolt::ic3::symbol_term_lt(c.body[i], c.body[i - 1])) std::abort();
  }
  if (c.head != nullptr) check_atom(c.head);
}

// Whether a relation occurs inside the constraint of a clause, where the
// writer does not look for relations to declare.
bool relation_in_constraint(Reader& r, const HornClause& c) {
  zolt::hsh::HashSet<const zolt::Term_*> seen;
  std::vector<const zolt::Term_*> stack{c.constraint};
  while (!stack.empty()) {
    const zolt::Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    if (r.parser.is_relation(u->get_symbol())) return true;
    for (const zolt::Term_* x : *u) stack.push_back(x);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    Reader first;
    if (first.read(text) && first.parser.horn_mode) {
      for (const HornClause& c : first.parser.clauses) check_clause(first, c);
      std::string written;
      try {
        std::ostringstream out;
        zolt::ic3::HornPrinter(&first.tm).print(out, first.parser.clauses);
        written = out.str();
      } catch (const zolt::Exception&) {
        // A name the printer cannot spell; nothing was promised to read.
      }
      // A relation inside a constraint is not declared by the writer: only
      // the other scripts must read back.
      bool hidden = false;
      for (const HornClause& c : first.parser.clauses) hidden = hidden || relation_in_constraint(first, c);
      if (!written.empty()) {
        Reader second;
        const bool again = second.read(written);
        if (!again && !hidden) std::abort();
        if (again) {
          if (second.parser.clauses.size() != first.parser.clauses.size()) std::abort();
          for (std::size_t i = 0; i < first.parser.clauses.size(); ++i) {
            if (relations(second.parser.clauses[i]) != relations(first.parser.clauses[i])) std::abort();
          }
        }
      }
    }
  }
  zolt_config cfg = zolt_create_config();
  zolt_env env = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  zolt_ic3 h = zolt_create_ic3(env);
  if (zolt_ic3_from_vmtlib(h, text.c_str()) == 0) {
    // A converted script is one invariant over state variables only.
    if (std::strncmp(text.c_str(), "(set-logic HORN)", 16) == 0 && zolt_ic3_num_properties(h) != 1) std::abort();
    if (zolt_ic3_init(h, 0) != 0 && std::strlen(zolt_ic3_last_error_message(h)) == 0) std::abort();
  } else if (std::strlen(zolt_ic3_last_error_message(h)) == 0) {
    std::abort();
  }
  zolt_destroy_ic3(h);
  zolt_destroy_env(env);
  return 0;
}
