// Implied constraints of the simplex solver: the trivial ones that a new
// bound gives the other constraints of its variable, the range ones that the
// bounds of a row's entries give its basic variable, their record with
// reasons and proofs, and the proofs handed to the owner.

#include "smt/theory/la/simplex.h"

#include <algorithm>
#include <ostream>

namespace zolt::la {

std::vector<int>* Solver::push_implication(int b, std::size_t level) {
  // Slots behind the valid ones keep their reason buffers, so repeated
  // propagation after backtracking allocates nothing.
  if (num_implications_ < implications_.size()) {
    auto& slot = implications_[num_implications_];
    slot.first = b;
    slot.second.level = level;
    slot.second.reason.clear();
  } else {
    implications_.emplace_back(b, ImplInfo{{}, level});
  }
  return &implications_[num_implications_++].second.reason;
}

void Solver::try_trivial_implications(int a, const RangeConstraint& c, bool lower_half) {
  const int e = c.kind();
  if (e == RangeConstraint::DISEQ) {
    return;
  }
  // With proofs, an equality's upper-half push may only imply lower bounds
  // (justified by the lower half) and the reverse, so that the hypothesis
  // named in the proof is the half that really gives the bound.
  const int r = !proofs_enabled_ ? 0 : (lower_half ? RangeConstraint::LOWER : RangeConstraint::UPPER);
  const DNumber& w = c.bound;
  const std::vector<int>* list = var_constraints_.find(c.var);
  if (!list) {
    return;
  }
  const SortedBounds* sorted = var_sorted_bounds_.find(c.var);
  if (e != RangeConstraint::EQUAL && sorted && sorted->others == 0) {
    // Only constraints of the bound's own side can be implied: those
    // past the bound in the side's order. They are reported in the order
    // of var_constraints_, as the full scan below reports them.
    implied_scratch_.clear();
    auto take = [&](const SortedBound& s) {
      const uint8_t f = s.record->flags;
      if (s.id != a && (f & RangeConstraint::FREE) && !(f & RangeConstraint::FROM_INTERFACE_EQ) &&
          !(f & RangeConstraint::IMPLIED)) {
        implied_scratch_.push_back(s);
      }
    };
    if (e == RangeConstraint::UPPER) {
      // x <= w implies x <= b for every b >= w.
      const std::vector<SortedBound>& v = sorted->upper;
      auto it = std::lower_bound(v.begin(), v.end(), w,
                                 [](const SortedBound& s, const DNumber& b) { return cmp(s.record->bound, b) < 0; });
      for (; it != v.end(); ++it) {
        take(*it);
      }
    } else {
      // x >= w implies x >= b for every b <= w.
      const std::vector<SortedBound>& v = sorted->lower;
      auto end = std::upper_bound(v.begin(), v.end(), w,
                                  [](const DNumber& b, const SortedBound& s) { return cmp(b, s.record->bound) < 0; });
      for (auto it = v.begin(); it != end; ++it) {
        take(*it);
      }
    }
    std::sort(implied_scratch_.begin(), implied_scratch_.end(),
              [](const SortedBound& x, const SortedBound& y) { return x.told < y.told; });
    for (const SortedBound& s : implied_scratch_) {
      const int b = s.id;
      if (verbosity_ > 0) {
        *trace_out_ << "LA - try_trivial_implications: " << a << " -> " << b << "\n";
      }
      push_implication(b, constraint_stack_.size())->push_back(a);
      s.record->flags |= RangeConstraint::IMPLIED;
      if (proofs_enabled_) {
        implication_proofs_.emplace_back(b, new LaCombImp(b, 0, get_or_create_hyp_proof(a, lower_half)));
      }
    }
    return;
  }
  const std::vector<RangeConstraint*>& records = *var_constraint_records_.find(c.var);
  for (std::size_t i = 0; i < list->size(); ++i) {
    const int b = (*list)[i];
    if (b == a) {
      continue;
    }
    RangeConstraint& t = *records[i];
    if (!(t.flags & RangeConstraint::FREE) || (t.flags & RangeConstraint::FROM_INTERFACE_EQ) ||
        (t.flags & RangeConstraint::IMPLIED)) {
      continue;
    }
    const int g = t.kind();
    if (proofs_enabled_ && (g == RangeConstraint::EQUAL || g == RangeConstraint::DISEQ)) {
      continue;
    }
    // A bound of one side says nothing about the other side's bounds: the
    // comparison is spared for those.
    if (e != RangeConstraint::EQUAL && g != e && g != RangeConstraint::DISEQ) {
      continue;
    }
    const int d = cmp(w, t.bound);
    bool implied = false;
    if (e == RangeConstraint::EQUAL) {
      if (r != 0 && g != r) {
        continue;
      }
      implied = (g == RangeConstraint::LOWER && d >= 0) || (g == RangeConstraint::EQUAL && d == 0) ||
                (g == RangeConstraint::UPPER && d <= 0) || (g == RangeConstraint::DISEQ && d != 0);
    } else if (g == e) {
      implied = e == RangeConstraint::LOWER ? d >= 0 : d <= 0;
    } else if (g == RangeConstraint::DISEQ) {
      implied = e == RangeConstraint::LOWER ? d > 0 : d < 0;
    }
    if (!implied) {
      continue;
    }
    if (verbosity_ > 0) {
      *trace_out_ << "LA - try_trivial_implications: " << a << " -> " << b << "\n";
    }
    push_implication(b, constraint_stack_.size())->push_back(a);
    t.flags |= RangeConstraint::IMPLIED;
    if (proofs_enabled_) {
      implication_proofs_.emplace_back(b, new LaCombImp(b, 0, get_or_create_hyp_proof(a, lower_half)));
    }
  }
}

void Solver::build_range_implication_reason(const Equation& row, int side, std::vector<int>& reason, LaProof** proof) {
  reason_seen_.clear();
  reason.clear();
  const int basic = row.get_basic_var();
  // (weight, hypothesis) pairs, combined at the end.
  std::vector<std::pair<QNumber*, LaProof*>> parts;
  auto take = [&](int x, const QNumber& a, bool upper) {
    const int c = upper ? upper_constraint(x) : lower_constraint(x);
    if (reason_seen_.insert(c).second) {
      reason.push_back(c);
    }
    if (proofs_enabled_) {
      parts.emplace_back(new QNumber(a.sign() < 0 ? a.neg() : a), get_or_create_hyp_proof(c, !upper));
    }
  };
  for (const Equation::VarCoeff& e : row) {
    if (e.var == basic || e.coeff.is_zero()) {
      continue;
    }
    const bool positive = e.coeff.sign() > 0;
    if (side == 1) {
      take(e.var, e.coeff, !positive);
    } else if (side == 3) {
      take(e.var, e.coeff, positive);
    } else {
      take(e.var, e.coeff, !positive);
      take(e.var, e.coeff, positive);
    }
  }
  if (!proofs_enabled_ || !proof) {
    for (auto& [w, h] : parts) {
      delete w;
      proof::release(h);
    }
    return;
  }
  if (parts.empty()) {
    *proof = nullptr;
  } else if (parts.size() == 1) {
    auto [w, h] = parts[0];
    if (*w == QNumber(1L)) {
      delete w;
      *proof = h;
    } else {
      proof::incref(h);
      *proof = new LaComb(w, h, new QNumber(0L), h, 0, 0, 0);
    }
  } else {
    LaProof* p = new LaComb(parts[0].first, parts[0].second, parts[1].first, parts[1].second, 0, 0, 0);
    for (std::size_t i = 2; i < parts.size(); ++i) {
      p = new LaComb(nullptr, p, parts[i].first, parts[i].second, 0, 0, 0);
    }
    *proof = p;
  }
}

bool Solver::try_range_implications(int b) {
  const Equation& row = *tableau_.get_row(b);
  // The interval the row's entries force on b. A sum stays infinite once
  // one term is unbounded on its side.
  DNumber upper = DNumber::zero();
  DNumber lower = DNumber::zero();
  bool entries = false;
  for (const Equation::VarCoeff& e : row) {
    if (e.var == b || e.coeff.is_zero()) {
      continue;
    }
    entries = true;
    const VariableBounds::BoundElement& xb = var_bounds[e.var].top();
    const bool positive = e.coeff.sign() > 0;
    const DNumber& for_upper = positive ? xb.upper : xb.lower;
    const DNumber& for_lower = positive ? xb.lower : xb.upper;
    // The sums are added to in place: no cell per term.
    if (!upper.is_inf()) {
      if (for_upper.is_inf()) {
        upper = DNumber::plus_inf();
      } else {
        upper.add_product(for_upper, e.coeff);
      }
    }
    if (!lower.is_inf()) {
      if (for_lower.is_inf()) {
        lower = DNumber::minus_inf();
      } else {
        lower.add_product(for_lower, e.coeff);
      }
    }
  }
  if (!entries) {
    *diag_out_ << "ERROR: Equation is: " << row.to_str(true) << "\n";
  }
  if (lower.is_inf() && upper.is_inf()) {
    return true;
  }
  if (verbosity_ > 0) {
    *trace_out_ << "LA - try_range_implications, bounds on " << b << ": lower: " << lower.to_str()
                << ", upper: " << upper.to_str() << "\n";
  }
  const VariableBounds::BoundElement& bb = var_bounds[b].top();
  const DNumber lo = bb.lower;
  const DNumber hi = bb.upper;
  const std::vector<int>* list = var_constraints_.find(b);
  if (!list) {
    return true;
  }
  const std::vector<RangeConstraint*>& records = *var_constraint_records_.find(b);
  for (std::size_t i = 0; i < list->size(); ++i) {
    const int c = (*list)[i];
    RangeConstraint& r = *records[i];
    if (!(r.flags & RangeConstraint::FREE) || (r.flags & RangeConstraint::FROM_INTERFACE_EQ) ||
        (r.flags & RangeConstraint::IMPLIED)) {
      continue;
    }
    const DNumber& v = r.bound;
    int side = 0;
    bool conflict = false;
    switch (r.kind()) {
      case RangeConstraint::LOWER:
        if (cmp(lower, v) >= 0) {
          side = 1;
          conflict = cmp(v, hi) > 0;
        }
        break;
      case RangeConstraint::UPPER:
        if (cmp(upper, v) <= 0) {
          side = 3;
          conflict = cmp(v, lo) < 0;
        }
        break;
      case RangeConstraint::EQUAL:
        if (!proofs_enabled_ && cmp(lower, v) == 0 && cmp(upper, v) == 0) {
          side = 2;
          conflict = cmp(v, lo) < 0 || cmp(v, hi) > 0;
        }
        break;
      default:
        if (!proofs_enabled_) {
          if (cmp(lower, v) > 0 && cmp(lower, hi) <= 0) {
            side = 1;
          } else if (cmp(upper, v) < 0 && cmp(upper, lo) >= 0) {
            side = 3;
          }
        }
        break;
    }
    if (side == 0) {
      continue;
    }
    if (conflict) {
      LaProof* p = nullptr;
      build_range_implication_reason(row, side, conflict_, &p);
      const bool against_upper = side == 1 || (side == 2 && cmp(v, hi) > 0);
      const int bc = against_upper ? upper_constraint(b) : lower_constraint(b);
      conflict_.push_back(bc);
      if (verbosity_ > 0) {
        *trace_out_ << "LA - try_range_implications found a conflict: " << c << " is implied by equation "
                    << row.to_str(true) << ", but is inconsistent with this state\n";
      }
      in_conflict_ = true;
      if (proofs_enabled_) {
        // The row's sum bounds b on one side, b's own bound on the
        // other: their sum is the contradiction. Without it the
        // failed check would have no proof to give.
        set_conflict_proof(new LaComb(nullptr, p, nullptr, get_or_create_hyp_proof(bc, !against_upper), 0, 0, 0));
      }
      return false;
    }
    LaProof* p = nullptr;
    std::vector<int>* reason = push_implication(c, constraint_stack_.size());
    build_range_implication_reason(row, side, *reason, &p);
    r.flags |= RangeConstraint::IMPLIED;
    if (verbosity_ > 0) {
      *trace_out_ << "LA - try_range_implications, constraint " << c << " is implied by: ";
      for (int x : *reason) {
        *trace_out_ << x << " ";
      }
      *trace_out_ << "\nEquation used: " << row.to_str(true) << "\n"
                  << "cur_l: " << lo.to_str() << ", cur_u: " << hi.to_str() << ", x_lower: " << lower.to_str()
                  << ", x_upper: " << upper.to_str() << "\n";
    }
    if (proofs_enabled_) {
      implication_proofs_.emplace_back(c, new LaCombImp(c, 0, p));
    }
  }
  return true;
}

proof::Proof* Solver::get_conflict_proof() {
  proof::incref(conflict_proof_);
  return conflict_proof_;
}

proof::Proof* Solver::get_implication_proof(int id) {
  proof::Proof* p = nullptr;
  if (id < 0) {
    // The implication reported last: the record and the proofs run in
    // the same order.
    if (implications_reported_ > 0 && implications_reported_ <= implication_proofs_.size()) {
      p = implication_proofs_[implications_reported_ - 1].second;
    }
  } else {
    for (const auto& ip : implication_proofs_) {
      if (ip.first == id) {
        p = ip.second;
        break;
      }
    }
  }
  if (p) {
    proof::incref(p);
  }
  return p;
}

}  // namespace zolt::la
