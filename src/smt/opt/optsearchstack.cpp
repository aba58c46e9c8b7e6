// The stack of asserted objective searches.

#include "smt/opt/optsearchstack.h"

namespace zolt::opt {

OptSearchStack::~OptSearchStack() { reset(); }

void OptSearchStack::assert_optsearch(OptSearch* s) {
  s->add_reference();
  searches.push_back(s);
}

void OptSearchStack::push_backtrack_point() { marks.push_back(searches.size()); }

void OptSearchStack::pop_backtrack_point() {
  if (marks.empty()) {
    return;
  }
  // The mark is the size at the push: with 2 entries then and 5 now, entries 2 to 4 give up their
  // references before the vector shrinks to 2.
  const uint64_t m = marks.back();
  marks.pop_back();
  for (uint64_t i = m; i < searches.size(); ++i) {
    OptSearch::release(searches[i]);
  }
  searches.resize(m);
}

void OptSearchStack::reset() {
  while (!searches.empty()) {
    // The entry leaves the vector before its reference is dropped.
    OptSearch* s = searches.back();
    searches.pop_back();
    OptSearch::release(s);
  }
  marks.clear();
}

}  // namespace zolt::opt
