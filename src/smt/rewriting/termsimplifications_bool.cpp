// Simplifications of the Boolean connectives and of the term if-then-else:
// constants absorbed, double negation and complementary pairs removed, and
// the two arguments of and, or and iff put in id order.

#include "smt/rewriting/termsimplifications.h"

namespace zolt {
namespace termsimpl {

namespace {

bool is_true(const TermManager* m, const Term_* t) { return t->get_symbol() == m->get_true_symbol(); }

bool is_false(const TermManager* m, const Term_* t) { return t->get_symbol() == m->get_false_symbol(); }

// One argument the negation of the other. Two negations share their root
// symbol and are never complementary, so the roots must differ.
bool complementary(const TermManager* m, const Term_* a, const Term_* b) {
  const Symbol* n = m->get_not_symbol();
  if (a->get_symbol() == b->get_symbol()) {
    return false;
  }
  return (a->get_symbol() == n && a->get_child(0) == b) || (b->get_symbol() == n && b->get_child(0) == a);
}

const Term_* ordered(TermManager* m, const Symbol* s, TermList& args) {
  if (args[0]->get_id() > args[1]->get_id()) {
    std::swap(args[0], args[1]);
  }
  return m->do_make_term(s, args);
}

}  // namespace

const Term_* NotSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  const Term_* a = args[0];
  if (is_true(m, a)) {
    return m->get_false_term();
  }
  if (is_false(m, a)) {
    return m->get_true_term();
  }
  if (a->get_symbol() == m->get_not_symbol()) {
    return a->get_child(0);
  }
  return m->do_make_term(s, args);
}

const Term_* TermIteSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  if (is_true(m, args[0])) {
    return args[1];
  }
  if (is_false(m, args[0])) {
    return args[2];
  }
  if (args[1] == args[2]) {
    return args[2];
  }
  return m->do_make_term(s, args);
}

const Term_* AndSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b || is_true(m, b) || is_false(m, a)) {
    return a;
  }
  if (is_true(m, a) || is_false(m, b)) {
    return b;
  }
  if (complementary(m, a, b)) {
    return m->get_false_term();
  }
  return ordered(m, s, args);
}

const Term_* OrSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b || is_true(m, a) || is_false(m, b)) {
    return a;
  }
  if (is_true(m, b) || is_false(m, a)) {
    return b;
  }
  if (complementary(m, a, b)) {
    return m->get_true_term();
  }
  return ordered(m, s, args);
}

const Term_* IffSimpl::operator()(TermManager* m, const Symbol* s, TermList& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b) {
    return m->get_true_term();
  }
  if (is_true(m, a)) {
    return b;
  }
  if (is_true(m, b)) {
    return a;
  }
  if (is_false(m, a)) {
    return m->make_not(b);
  }
  if (is_false(m, b)) {
    return m->make_not(a);
  }
  if (complementary(m, a, b)) {
    return m->get_false_term();
  }
  return ordered(m, s, args);
}

}  // namespace termsimpl
}  // namespace zolt
