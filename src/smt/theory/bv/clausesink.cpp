// Bit literal output and the delivery of buffered clauses to a CDCL engine.

#include "smt/theory/bv/clausesink.h"

#include "smt/terms/utils/exception.h"

namespace zolt::bv {

std::ostream& operator<<(std::ostream& out, BvLit l) {
  if (l == l_undef) {
    return out << "?";
  }
  if (l == l_true) {
    return out << "T";
  }
  if (l == l_false) {
    return out << "F";
  }
  if (l.lit < 0) {
    out << "~";
  }
  return out << l.var();
}

std::ostream& operator<<(std::ostream& out, const std::vector<BvLit>& word) {
  out << "[";
  for (std::size_t i = word.size(); i > 0; --i) {
    out << " " << word[i - 1];
    if (i > 1) {
      out << ",";
    }
  }
  return out << " ]";
}

ClauseSink::~ClauseSink() = default;

bool EngineClauseSink::deliver() {
  translated_.clear();
  bool satisfied = false;
  for (BvLit l : buffer) {
    if (l == l_undef) {
      buffer.clear();
      translated_.clear();
      throw Exception("a clause holds the unknown bit literal");
    }
    if (l == l_true) {
      satisfied = true;
    } else if (l != l_false) {
      translated_.push_back(engine_lit(l));
    }
  }
  // The engine cleans a clause only at level 0, and a clause made during
  // the search (the atom of an interface equality, a lemma's atom) with a
  // literal twice would be watched twice on that literal: repeats go, and
  // a literal beside its negation satisfies the clause. Both literals of a
  // gate over two nodes with one label repeat one literal.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < translated_.size() && !satisfied; ++i) {
    const dpll::Lit p = translated_[i];
    bool repeat = false;
    for (std::size_t j = 0; j < kept; ++j) {
      repeat = repeat || translated_[j] == p;
      satisfied = satisfied || translated_[j] == dpll::neg(p);
    }
    if (!repeat) {
      translated_[kept++] = p;
    }
  }
  translated_.resize(kept);
  if (satisfied) {
    buffer.clear();
    translated_.clear();
    return false;
  }
  engine_->add_clause_inplace(translated_, false, true);
  translated_.clear();
  buffer.clear();
  return true;
}

namespace eager {

bool EagerClauseSink::get_proxy(const Term_* term, BvLit* out) {
  if (!proxies_enabled_) {
    return false;
  }
  int v = 0;
  engine_->make_proxy(term, &v);
  *out = lit_of_var(v);
  return true;
}

lbool EagerClauseSink::value(int var, bool use_model) const {
  if (use_model || engine_->get_preprocessor() != nullptr) {
    return engine_->get_model_value(var);
  }
  if (var < 0 || var >= engine_->next_var()) {
    return l_Undef;
  }
  return engine_->value(var);
}

}  // namespace eager
}  // namespace zolt::bv
