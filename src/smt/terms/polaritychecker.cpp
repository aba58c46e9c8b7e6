// Polarity records of asserted formulas with an undo trail.

#include "smt/terms/polaritychecker.h"

namespace zolt {

namespace {

// Swaps the two single polarities and leaves BOTH alone: NEGATIVE is 1 and reads table[0],
// POSITIVE. NONE is answered first, as its index would be -1.
Polarity negated(Polarity p) {
  static const Polarity table[3] = {POLARITY_POSITIVE, POLARITY_NEGATIVE, POLARITY_BOTH};
  return p == POLARITY_NONE ? POLARITY_NONE : table[p - 1];
}

bool covers(Polarity have, Polarity p) { return have == p || have == POLARITY_BOTH; }

}  // namespace

PolarityChecker::PolarityChecker(TermManager* mgr) : mgr_(mgr), enabled_(true) {}

PolarityChecker::~PolarityChecker() = default;

Polarity PolarityChecker::operator()(const Term_* t) const {
  if (t->get_symbol()->get_output_type() != mgr_->get_bool_type()) {
    throw error("polarity information is meaningful only for terms of type Bool");
  }
  return get(t);
}

// Each change pushes one frame that tells which record to restore, and an unchanged record pushes
// none. Records only widen, so between undos a term changes at most twice.
Polarity PolarityChecker::record(const Term_* t, Polarity p) {
  const Polarity have = get(t);
  if (have == POLARITY_NONE) {
    set(t, p);
    trail_.push_back({1, t});
    return p;
  }
  if (have == POLARITY_NEGATIVE && (p == POLARITY_POSITIVE || p == POLARITY_BOTH)) {
    set(t, POLARITY_BOTH);
    trail_.push_back({3, t});
    return POLARITY_BOTH;
  }
  if (have == POLARITY_POSITIVE && (p == POLARITY_NEGATIVE || p == POLARITY_BOTH)) {
    set(t, POLARITY_BOTH);
    trail_.push_back({2, t});
    return POLARITY_BOTH;
  }
  return have;
}

void PolarityChecker::add_literal(const Term_* t, bool negated_lit) {
  if (enabled_) {
    record(t, negated_lit ? POLARITY_NEGATIVE : POLARITY_POSITIVE);
  }
}

// Walks the connectives with an explicit stack, so deep nesting does not use up the call stack.
void PolarityChecker::add_formula(const Term_* f) {
  if (!enabled_) {
    return;
  }
  work_.clear();
  work_.emplace_back(f, POLARITY_POSITIVE);
  const Symbol* and_s = mgr_->get_and_symbol();
  const Symbol* or_s = mgr_->get_or_symbol();
  const Symbol* not_s = mgr_->get_not_symbol();
  const Symbol* iff_s = mgr_->get_iff_symbol();
  const Type* bool_t = mgr_->get_bool_type();
  while (!work_.empty()) {
    auto [t, p] = work_.back();
    work_.pop_back();
    // The map doubles as the visited set: a term is walked again only
    // when its record widens.
    const Polarity have = get(t);
    if (have != POLARITY_NONE && covers(have, p)) {
      continue;
    }
    // The children get the widened record q, not p: a term recorded as positive and now reached as
    // negative passes BOTH down through an and. The walk ends because records widen at most twice.
    Polarity q = record(t, p);
    if (t->get_symbol()->get_output_type() != bool_t) {
      continue;
    }
    const Symbol* s = t->get_symbol();
    if (s == and_s || s == or_s) {
      work_.emplace_back(t->get_child(0), q);
      work_.emplace_back(t->get_child(1), q);
    } else if (s == not_s) {
      work_.emplace_back(t->get_child(0), negated(q));
    } else if (s == iff_s) {
      // An equivalence needs each side both as it stands and negated, whatever its own polarity.
      // Terms with any other symbol are recorded but not entered.
      work_.emplace_back(t->get_child(0), POLARITY_BOTH);
      work_.emplace_back(t->get_child(1), POLARITY_BOTH);
    }
  }
}

void PolarityChecker::push_backtrack_point() { trail_.push_back({0, nullptr}); }

// Undoes frames newest first, up to and including the latest mark. A term with frames 1 and then 2
// goes from BOTH to POSITIVE to NONE. This runs even while recording is disabled.
void PolarityChecker::pop_backtrack_point() {
  // Without a mark the whole trail is undone.
  while (!trail_.empty()) {
    UndoFrame f = trail_.back();
    trail_.pop_back();
    switch (f.kind) {
      case 0:
        return;
      case 1:
        set(f.term, POLARITY_NONE);
        break;
      case 2:
        set(f.term, POLARITY_POSITIVE);
        break;
      case 3:
        set(f.term, POLARITY_NEGATIVE);
        break;
      default:
        break;
    }
  }
}

}  // namespace zolt
