// Dynamic Ackermann lemmas of the EUF theory solver: congruences counted in
// conflicts become clauses of their own once they recur, and EUF models:
// one value term per congruence class.
#include "smt/theory/euf/eufsolverinterface.h"
#include "smt/terms/termstream.h"

#include "smt/terms/termmanager.h"

namespace zolt {

void EufSolverInterface::enqueue_dyn_ack_lemmas() {
  const std::size_t limit = settings->dyn_ack_limit;
  // Returning here also skips the explanation below, so no pair is counted and conflict_ready
  // keeps its value.
  if (limit != 0 && num_active_dyn_ack >= limit) {
    return;
  }
  // The closure records the congruences of its latest explanation, so the
  // conflict just found is explained now (and kept for get_conflict):
  // otherwise the pairs counted would be those of an older explanation.
  reason_atoms.clear();
  set_last_proof(nullptr);
  bool nf = false;
  set_last_proof(solver->get_conflict(reason_atoms, nf));
  conflict_negate_first = nf;
  conflict_ready = true;

  const std::vector<euf::Solver::TermPair>& pairs = solver->congruences;
  std::size_t n = pairs.size();
  // In this mode at most one pair is counted, the first, and only when the closure has set
  // toplevel_congruence. Other modes count the whole list.
  if (settings->dyn_ack == 1) {
    n = solver->toplevel_congruence && !pairs.empty() ? 1 : 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const TermPair& p = pairs[i];
    DynAckInfo& info = dyn_ack_info[p];
    // An active pair already has its clause handed out, so its count stays frozen until
    // retract_lemma erases the entry.
    if (info.active) {
      continue;
    }
    // Equality, not at-least: a pair passes the threshold once per life
    // of its entry, so it is queued at most once.
    if (++info.count != settings->dyn_ack_threshold) {
      continue;
    }
    const Symbol* s = p.first->get_symbol();
    // The count has moved past the threshold even when this test fails, so a pair rejected here is
    // not looked at again during the life of its entry.
    const bool due = mgr_->is_uninterpreted_function(s) ||
                     (mgr_->is_interpreted(s) && dyn_ack_tags.count(static_cast<int>(mgr_->get_tag(s))));
    if (due) {
      dyn_ack_queue.push_back(p);
    }
  }
}

bool EufSolverInterface::has_lemmas() { return !dyn_ack_queue.empty() || !pending_lemma.empty(); }

// Builds the clause that equal arguments force equal applications. For f(a, b) and f(c, b) it
// reads: a != c, or f(a, b) = f(c, b). The b = b literal is dropped when make_equal folds it to
// true, since its negation could never satisfy the clause. The loop runs over the arity of fa, so
// fb needs at least as many children.
std::size_t EufSolverInterface::make_dyn_ack_lemma(const TermPair& pair, std::vector<TheoryLit>& out) {
  const Term_* fa = pair.first;
  const Term_* fb = pair.second;
  const std::size_t id = new_dyn_ack_id();
  dyn_ack_info[pair].active = true;
  dyn_ack_lemmas[id] = pair;
  for (std::size_t i = 0; i < fa->get_arity(); ++i) {
    const Term_* e = mgr_->make_equal(fa->get_child(i), fb->get_child(i));
    if (e != mgr_->get_true_term()) {
      out.push_back(mk_tlit(e, true));
    }
  }
  // Equality of two Boolean applications takes two clauses, one per direction. The argument
  // literals are copied before the final ones are added, so both halves share them. The second
  // half waits in pending_lemma under its own id and the reversed pair, which lets each half be
  // proved and retracted separately.
  if (fa->get_symbol()->get_output_type() == mgr_->get_bool_type()) {
    pending_lemma = out;
    pending_lemma_id = new_dyn_ack_id();
    out.push_back(mk_tlit(fa, true));
    out.push_back(mk_tlit(fb));
    pending_lemma.push_back(mk_tlit(fb, true));
    pending_lemma.push_back(mk_tlit(fa));
    const TermPair rev(fb, fa);
    DynAckInfo& r = dyn_ack_info[rev];
    r.active = true;
    r.count = dyn_ack_info[pair].count;
    dyn_ack_lemmas[pending_lemma_id] = rev;
  } else {
    out.push_back(mk_tlit(mgr_->make_equal(fa, fb)));
  }
  return id;
}

TheoryLemmaInfo EufSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  std::size_t id;
  // The waiting half goes first, because make_dyn_ack_lemma would overwrite it on the next Boolean
  // pair.
  if (!pending_lemma.empty()) {
    out.clear();
    out.swap(pending_lemma);
    id = pending_lemma_id;
    pending_lemma_id = 0;
  } else {
    if (dyn_ack_queue.empty()) {
      throw error("euf: no lemma to hand out");
    }
    const TermPair p = dyn_ack_queue.front();
    dyn_ack_queue.pop_front();
    id = make_dyn_ack_lemma(p, out);
  }
  ++num_dyn_ack_generated;
  // Counts clauses, not pairs: a Boolean pair adds two. Its second half is not in the queue, so
  // with a limit of 10 it can still go out as the eleventh.
  ++num_active_dyn_ack;
  // A limit of 0 means no limit: the pairs already due keep their place,
  // since a dropped pair never becomes due again.
  const std::size_t limit = settings->dyn_ack_limit;
  if (limit != 0 && num_active_dyn_ack >= limit) {
    dyn_ack_queue.clear();
  }
  TheoryLemmaInfo info;
  // The key is the id itself stored in a pointer, not an address; get_lemma_proof and
  // retract_lemma cast it back.
  info.lemma = reinterpret_cast<void*>(id);
  info.flags = 2;
  info.source_term = nullptr;
  return info;
}

proof::Proof* EufSolverInterface::get_lemma_proof(void* key) {
  auto it = dyn_ack_lemmas.find(reinterpret_cast<std::size_t>(key));
  if (it == dyn_ack_lemmas.end()) {
    throw error("euf: proof of an unknown lemma");
  }
  return new euf::EqDynAck(it->second.first, it->second.second);
}

void EufSolverInterface::retract_lemma(void* key) {
  const std::size_t id = reinterpret_cast<std::size_t>(key);
  auto it = dyn_ack_lemmas.find(id);
  if (it == dyn_ack_lemmas.end()) {
    return;
  }
  // Must precede the next erase, which invalidates it. Dropping the entry also drops the count, so
  // the pair has to recur from the start to be queued again.
  dyn_ack_info.erase(it->second);
  dyn_ack_lemmas.erase(id);
  --num_active_dyn_ack;
  ++num_dyn_ack_deleted;
}

// ---- models ----

void EufSolverInterface::build_model() {}

void EufSolverInterface::build_abstract_model() {}

void EufSolverInterface::build_model(const hsh::HashSet<const Term_*>& interface_terms) {
  model_values.clear();
  model_classes.clear();
  std::vector<const Term_*> reps;
  solver->get_all_representatives(&reps);
  const bool show = shown(2);
  if (show) {
    log(2) << "build_model - CONGRUENCE CLASSES:" << endlog;
  }
  for (const Term_* r : reps) {
    std::vector<const Term_*> members;
    solver->get_congruence_class(r, members);
    const Term_* v = r;
    bool v_shared = interface_terms.count(r) != 0;
    auto is_const = [](const Term_* t) { return t->get_arity() == 0; };
    // The value prefers interface terms, then constants, then term-level ite. In a class f(x), c,
    // g(y) where only g(y) is shared, v moves from f(x) to c and ends at g(y). Nothing outranks a
    // shared constant, hence the early exit.
    for (const Term_* m : members) {
      if (v_shared && is_const(v)) {
        break;
      }
      const bool m_shared = interface_terms.count(m) != 0;
      if (m_shared && !v_shared) {
        v = m;
        v_shared = true;
      } else if (m_shared == v_shared) {
        if (is_const(m) && !is_const(v)) {
          v = m;
        } else if (mgr_->is_term_ite(m->get_symbol()) && !mgr_->is_term_ite(v->get_symbol()) && !is_const(v)) {
          v = m;
        }
      }
    }
    if (show) {
      Logger& l = log(2) << "---" << outtermtext(r) << "---\n";
      for (const Term_* m : members) {
        l << m->to_str() << " ";
      }
      l << endlog;
    }
    for (const Term_* m : members) {
      model_values[m] = v;
    }
    // Moved last, since the loops above still read members. The key is the representative alone,
    // so get_model_congruence_class returns null for other members.
    model_classes[r] = std::move(members);
  }
  if (show) {
    log(2) << "\n-------------------------" << endlog;
  }
}

const Term_* EufSolverInterface::get_model_value(const Term_* t) {
  auto it = model_values.find(t);
  return it == model_values.end() ? nullptr : it->second;
}

const std::vector<const Term_*>* EufSolverInterface::get_model_congruence_class(const Term_* t) const {
  auto it = model_classes.find(t);
  return it == model_classes.end() ? nullptr : &it->second;
}

const Term_* EufSolverInterface::get_representative(const Term_* t) {
  const Term_* r = solver->get_representative(t);
  return r ? r : t;
}

// Asks the closure as it stands now, not the stored model. l_False means two different classes,
// not a proved disequality.
lbool EufSolverInterface::equal_in_model(const Term_* a, const Term_* b) {
  const Term_* ra = solver->get_representative(a);
  const Term_* rb = solver->get_representative(b);
  if (!ra || !rb) {
    return l_Undef;
  }
  return ra == rb ? l_True : l_False;
}

}  // namespace zolt
