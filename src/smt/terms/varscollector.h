#ifndef ZOLT_TERMS_VARSCOLLECTOR_H
#define ZOLT_TERMS_VARSCOLLECTOR_H

// The walk hook that gathers the variables (uninterpreted constants) of a
// term, shared by every client that needs them: quantifier elimination
// fills a set, the IC3 engine a vector in the order the walk meets them.

#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"

#include <vector>

namespace zolt {

// Keeps every variable.
struct AnyConstant {
  bool operator()(const Term_*) const { return true; }
};

// For TermVisitor: on the way down, appends each term whose symbol is an
// uninterpreted constant and that keep accepts to the output. With a
// caching walk each variable is met once, so the output lists it once, in
// the order of first meeting.
template <class Out, class Keep = AnyConstant>
class ConstantsCollector {
 public:
  ConstantsCollector(TermManager* mgr, Out* out) : term_manager(mgr), output(out) {}

  int visit(const Term_* t, bool pre) {
    if (pre && term_manager->is_constant(t->get_symbol()) && Keep()(t)) {
      add(*output, t);
    }
    return 2;
  }

 private:
  static void add(std::vector<const Term_*>& out, const Term_* t) { out.push_back(t); }
  static void add(hsh::HashSet<const Term_*>& out, const Term_* t) { out.insert(t); }

  TermManager* term_manager;
  Out* output;
};

}  // namespace zolt

#endif
