// What the tests of the Horn-clause reader, writer and passes share: a
// private term manager set up as the engine's readers set up theirs, with a
// Horn-clause reader over it, and the shape of a clause as text.
#ifndef TELD_TESTS_IC3_HORN_FIXTURE_H
#define TELD_TESTS_IC3_HORN_FIXTURE_H

#include "ic3/horn/hornclauses.h"
#include "ic3/horn/hornprinter.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"

#include <sstream>
#include <string>
#include <vector>

namespace ic3_horn {

// Terms simplified as they are built and relations over Boolean
// arguments accepted, as in the engine's readers.
struct HornScript {
  zolt::TermManager tm;
  zolt::StdTermSimplifier simplifier{&tm};
  zolt::TermManager::SimplifierSwitch use{tm, &simplifier};
  zolt::ic3::Smt2HornParser parser{&tm};

  HornScript() {
    tm.set_simplify_enabled(true);
    tm.set_forbid_bool_arguments(false);
  }

  // The reader's error text, empty when the script reads.
  std::string read(const std::string& text) {
    std::istringstream in(text);
    try {
      parser.parse(in);
    } catch (const zolt::Exception& e) {
      return e.get_msg();
    }
    return "";
  }

  std::string write(const std::vector<zolt::ic3::HornClause>& clauses) {
    std::ostringstream out;
    zolt::ic3::HornPrinter(&tm).print(out, clauses);
    return out.str();
  }

  const zolt::Term_* var(const std::string& name) {
    const zolt::Symbol* s = tm.get_signature()->get_symbol(name.c_str());
    return s == nullptr ? nullptr : tm.make_constant(s);
  }
};

// The relations of a clause, head first ("-" for a query), then the body.
inline std::string signature(const zolt::ic3::HornClause& c) {
  std::string out = c.head != nullptr ? c.head->get_symbol()->get_name() : "-";
  out += " <-";
  for (const zolt::Term_* b : c.body) {
    out += ' ';
    out += b->get_symbol()->get_name();
  }
  return out;
}

}  // namespace ic3_horn

#endif
