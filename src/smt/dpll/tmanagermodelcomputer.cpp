// The theory manager's model computer for the array solver: model values
// asked of the solvers that own a term's sort, interface terms declared on
// the array solver's request, and the default constant array of a sort.
#include "smt/dpll/tmanagermodelcomputer.h"
#include "smt/dpll/theorymanager.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/typeuniverse.h"

namespace zolt {

namespace {

// Clears the array solver's enabled flag while the other solvers' models
// are read or rebuilt, so nothing re-enters the array solver; restored on
// every way out.
struct ArraysOff {
  uint8_t& flag;
  uint8_t saved;
  explicit ArraysOff(uint8_t& f) : flag(f), saved(f) { flag = 0; }
  ~ArraysOff() { flag = saved; }
};

}  // namespace

bool TManagerModelComputer::compute() {
  if (!stale_) {
    return false;
  }
  {
    ArraysOff off(manager_->enabled_[arr_index_]);
    manager_->build_model();
  }
  stale_ = false;
  return true;
}

bool TManagerModelComputer::is_alien_type(TheorySolver* solver, const Term_* t) {
  const Type* ty = t->get_symbol()->get_output_type();
  auto it = type_reps_.find(ty);
  if (it == type_reps_.end()) {
    TermManager* m = manager_->mgr_;
    const Term_* rep = m->make_constant(m->make_unique_symbol(".tp2const", ty));
    it = type_reps_.insert(std::make_pair(ty, rep)).first;
  }
  return solver->is_alien(it->second);
}

const Term_* TManagerModelComputer::operator()(const Term_* t) {
  ArraysOff off(manager_->enabled_[arr_index_]);
  if (manager_->mgr_->is_array_read(t->get_symbol())) {
    for (int i = 0; i < TheoryManager::NUM_SOLVERS; ++i) {
      TheorySolver* s = manager_->solvers_[i];
      if (manager_->enabled_[i] && !s->is_euf_extension() && !is_alien_type(s, t)) {
        return s->get_model_value(t);
      }
    }
    return manager_->enabled_[TheoryManager::EUF] ? manager_->solvers_[TheoryManager::EUF]->get_model_value(t)
                                                  : nullptr;
  }
  return manager_->get_model_value(t);
}

int TManagerModelComputer::get_hint(const Term_* t) {
  if (!manager_->mgr_->is_array_read(t->get_symbol())) {
    return -1;
  }
  for (int i = 0; i < TheoryManager::NUM_SOLVERS; ++i) {
    TheorySolver* s = manager_->solvers_[i];
    if (manager_->enabled_[i] && !s->is_euf_extension() && !is_alien_type(s, t)) {
      return s->get_model_value_hint(t);
    }
  }
  return manager_->enabled_[TheoryManager::EUF] ? manager_->solvers_[TheoryManager::EUF]->get_model_value_hint(t) : -1;
}

void TManagerModelComputer::notify(const Term_* t) {
  std::vector<const Term_*> fresh;
  for (int i = 0; i < TheoryManager::NUM_SOLVERS; ++i) {
    TheorySolver* s = manager_->solvers_[i];
    if (!manager_->enabled_[i] || s->is_euf_extension() || is_alien_type(s, t)) {
      continue;
    }
    // The group bit the readers use: these solvers are all of the
    // other group, whatever their index.
    TSolverIndexSet& e = manager_->owner_groups_[t];
    const uint16_t bit = 2;
    if (!(e.mask & bit)) {
      ++e.count;
      e.mask = static_cast<uint16_t>(e.mask | bit);
      TCombUndoFrame f{TCombUndoFrame::OwnerGroup};
      f.term = t;
      f.index = 1;
      manager_->undo_frames_.push_back(f);
      s->notify_interface_term(t);
      TCombUndoFrame it{TCombUndoFrame::InterfaceTerm};
      it.term = t;
      manager_->undo_frames_.push_back(it);
      if (!manager_->interface_terms_.count(t)) {
        fresh.push_back(t);
      }
    }
  }
  for (const Term_* x : fresh) {
    manager_->interface_terms_.insert(x);
  }
}

const Term_* TManagerModelComputer::get_base_array_value(const Type* type) {
  TermManager* m = manager_->mgr_;
  const Type* e = type->get_component(2);
  const Term_* v = nullptr;
  unsigned long w = 0;
  std::size_t ew = 0, sw = 0;
  if (e == m->get_int_type() || e == m->get_real_type()) {
    v = m->make_number(0);
  } else if (m->is_bv_type(e, &w)) {
    v = m->make_bv_number(0, w);
  } else if (m->is_fp_type(e, &ew, &sw)) {
    v = m->make_fp_bits_number(QNumber(0), ew, sw);
  } else if (e == m->get_fprounding_type()) {
    v = m->make_fprounding_even();
  } else if (arr::is_array_sort(m, e)) {
    v = get_base_array_value(e);
  } else {
    // A fresh name, so that no user symbol can stand for it; kept per
    // sort so that a repeated request gives the same constant.
    auto it = base_zeros_.find(e);
    if (it == base_zeros_.end()) {
      const Symbol* z = m->make_unique_symbol(std::string("@_arr_zero_").append(e->to_str()), e);
      it = base_zeros_.insert(std::make_pair(e, m->make_constant(z))).first;
    }
    v = it->second;
  }
  return m->make_array_const(type, v);
}

}  // namespace zolt
