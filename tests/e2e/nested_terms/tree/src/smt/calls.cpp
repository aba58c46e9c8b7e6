// Calls of the made-up tree: two are found, the others are not.
#include "src/smt/builders.h"
#include <vector>

const Term_* found(TermManager* tm, const Term_* a, const Term_* b) {
  // two arguments make terms: found
  return tm->make_and(tm->make_not(a), unroll(b, 1));
}

const Term_* listed(TermManager* tm, const Term_* a) {
  // found, and listed in the exceptions
  return tm->make_and(tm->make_not(a), tm->make_not(a));
}

const Term_* split(TermManager* tm, const Term_* a, const Term_* b) {
  const Term_* na = tm->make_not(a);
  return tm->make_and(na, tm->make_not(b));  // one argument makes a term
}

std::vector<const Term_*> braced(TermManager* tm, const Term_* a, const Term_* b) {
  // a braced list is evaluated left to right; its elements' own calls are not
  return {tm->make_not(a), tm->make_not(b)};
}

const Term_* lambda(TermManager* tm, const Term_* a) {
  // a lambda's body runs when it is called, not with the arguments
  auto neg = [&](const Term_* x) { return tm->make_not(x); };
  auto keep = [&](const Term_* x) { return x; };
  const Term_* r = tm->make_and(keep(a), tm->get_true_term());
  apply([&] { return tm->make_not(a); }, tm->make_not(a));
  return tm->make_and(neg(a), r);
}

const Term_* commented(TermManager* tm, const Term_* a) {
  // tm->make_and(tm->make_not(a), tm->make_not(a)) in a comment
  const char* text = "tm->make_and(tm->make_not(a), tm->make_not(a))";
  (void)text;
  return a;
}
