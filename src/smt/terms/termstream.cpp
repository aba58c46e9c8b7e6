/*
 * Writes wrapped terms, and lists, sets and maps of them, to a stream; the containers send every
 * element through the single-term operator, so null elements are handled there. The TermManager
 * functions stand apart: a depth-bounded recursive text and a lookup by id.
 */
#include "smt/terms/termstream.h"

#include "smt/terms/smtlibtermprinter.h"

#include <memory>

namespace zolt {

std::ostream& operator<<(std::ostream& out, const outterm& o) {
  if (!o.term) {
    return out << "<NULL>";
  }
  auto printer = std::make_unique<SmtLib2TermPrinter>(o.mgr, nullptr, std::string(), std::string(), true, nullptr);
  printer->print_atom(out, o.term, true);
  return out;
}

std::ostream& operator<<(std::ostream& out, const outtermtext& o) {
  return o.negated ? out << "(not " << o.term->to_str() << ")" : out << o.term->to_str();
}

std::ostream& operator<<(std::ostream& out, const outshallowterm& o) { return out << outterm(o.mgr, o.term); }

std::ostream& operator<<(std::ostream& out, const outtermlist& o) {
  // Each element brings its own trailing space, so an empty list gives "[ ]" and two terms give "[
  // a b ]".
  out << "[ ";
  for (const Term_* t : o.terms) {
    out << outterm(o.mgr, t) << ' ';
  }
  return out << ']';
}

std::ostream& operator<<(std::ostream& out, const outtermset& o) {
  out << "{ ";
  for (const Term_* t : o.terms) {
    out << outterm(o.mgr, t) << ' ';
  }
  return out << '}';
}

std::ostream& operator<<(std::ostream& out, const outtermmap& o) {
  out << "{ ";
  for (const auto& entry : o.terms) {
    out << '(' << outterm(o.mgr, entry.first) << ", " << outterm(o.mgr, entry.second) << ") ";
  }
  return out << '}';
}

// ------------------------------------------------------------- literal text

namespace {

constexpr int literal_depth_limit = 10;

}  // namespace

std::string TermManager::to_shallow_str_literal(const Term_* t) const { return literal_text(t, 0); }

std::string TermManager::literal_text(const Term_* t, int depth) const {
  const Symbol* s = t->get_symbol();
  // Tested before arity and depth, so these three symbols end the descent at any level.
  if (s == and_symbol_ || s == or_symbol_ || s == iff_symbol_) {
    return t->to_shallow_str();
  }
  if (s->get_arity() == 0) {
    return s->get_name();
  }
  // The root is depth 0, so applications at depths 0 to 9 are expanded and one at depth 10 is cut
  // short; a constant there still prints its name.
  if (depth == literal_depth_limit) {
    return t->to_shallow_str();
  }
  std::string out = "(";
  out += s->get_name();
  // The arguments are not descended into; the id tells such terms apart, as in "<57> _ _ _".
  if (is_term_ite(s)) {
    out += '<';
    out += std::to_string(t->get_id());
    out += "> _ _ _";
  } else {
    for (const Term_* a : *t) {
      out += ' ';
      out += literal_text(a, depth + 1);
    }
  }
  out += ')';
  return out;
}

const Term_* TermManager::debug_get_term(uint64_t id) const {
  // Linear scan of the bank; an id that matches no term gives null.
  for (const Term_* t : *bank_) {
    if (t->get_id() == id) {
      return t;
    }
  }
  return nullptr;
}

}  // namespace zolt
