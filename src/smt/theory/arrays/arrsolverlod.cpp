// The lemmas-on-demand array solver: registration of array terms, the trail,
// the complete check over the current model, lemma hand-over, models and
// statistics.
#include "smt/theory/arrays/arrsolverlod.h"
#include "smt/terms/termstream.h"

#include "smt/terms/symboltag.h"
#include "smt/terms/termvisitor.h"
#include "smt/theory/arrays/arrsolver.h"
#include "smt/theory/euf/eufsolverinterface.h"

#include <algorithm>
#include <climits>
#include <sstream>

namespace zolt::arr {

namespace {

// Refines the current model instead of instantiating axioms in advance: a complete check computes
// a model, sends the registered reads through a work queue over writes and equalities, and queues
// a clause when they clash. tell_atom records the array terms, while assume and new_decision_level
// keep a trail with one marker per level, from which the reads get their levels. get_lemma hands
// out the write and extensionality lemmas that have waited since registration before the
// refinement lemmas of check. Both pending lists outlast a retraction and are swept in
// pop_backtrack_point.
std::string lod_term_text(const Term_* t) {
  if (!t) {
    return "X";
  }
  return t->to_shallow_str().append(" (").append(std::to_string(t->get_id())).append(") ");
}

}  // namespace

std::string ArraySolverLOD::ToCheck::to_str() const {
  const char* k = kind == DOWN ? "DOWN" : kind == UP ? "UP" : kind == EQ ? "EQ" : "INIT";
  return std::string("[r:")
      .append(lod_term_text(read))
      .append(" c:")
      .append(lod_term_text(array))
      .append(" p:")
      .append(lod_term_text(prev))
      .append(" t: ")
      .append(k)
      .append(" ]");
}

std::ostream& operator<<(std::ostream& out, const ArraySolverLOD::ToCheck& c) { return out << c.to_str(); }

int ArraySolverLOD::ArrTermVisitor::visit(const Term_* t, bool pre) {
  if (pre) {
    return solver->mgr->is_term_ite(t->get_symbol()) ? 1 : 2;
  }
  if (mode == ARR_VISIT_REGISTER) {
    // The call has to stay on the left: with taken first, the || would skip the registration of
    // every term after the first one taken.
    taken = solver->do_tell_array_term(t, atom) || taken;
  } else {
    solver->do_remove_array_term(t, atom);
  }
  return 2;
}

// A term without an entry counts as level 0 and a negative level as INT_MAX: entries 2, none and
// -1 give the keys 2, 0 and INT_MAX.
int ArraySolverLOD::TermLevelLt::key(const Term_* t) const {
  auto it = levels->find(t);
  const int l = it == levels->end() ? 0 : it->second;
  // A read whose atoms have no level yet is looked at after all others.
  return l < 0 ? INT_MAX : l;
}

// The term id breaks ties, so the order is strict and total and does not depend on how a hash map
// yields the reads.
bool ArraySolverLOD::TermLevelLt::operator()(const Term_* a, const Term_* b) const {
  const int ka = key(a), kb = key(b);
  return ka != kb ? ka < kb : a->get_id() < b->get_id();
}

ArraySolverLOD::ArraySolverLOD(Configuration::Theory::Arr* c, TermManager* m, EufSolverInterface* euf)
    : config(c), mgr(m), euf_solver(euf), scratch_cc(m) {
  // A private EUF solver stands in when the shared one is disabled or absent. Nobody else drives
  // it, so this class must pass it atoms, literals, levels and checks, which the owns_euf()
  // branches do.
  if (!c->owner->euf.enabled || !euf_solver) {
    own_euf = std::make_unique<EufSolverInterface>(&own_config.theory.euf, mgr);
    euf_solver = own_euf.get();
  }
}

ArraySolverLOD::~ArraySolverLOD() { delete model_builder; }

void ArraySolverLOD::set_logger(Logger* l) {
  own_logger.reset();
  logger = l;
}

bool ArraySolverLOD::shown(int level) const {
  return logger->get_verbosity() >= level && logger->section_enabled("ARR");
}

Logger& ArraySolverLOD::log(int level) {
  return (*logger)("ARR") << loglevel(level) << "ARR"
                          << " - ";
}

void ArraySolverLOD::log_clause(Logger& l, const std::vector<TheoryLit>& c) {
  l << "[ ";
  for (TheoryLit x : c) {
    if (tlit_negated(x)) {
      l << "(not " << tlit_atom(x)->to_str() << ")";
    } else {
      l << tlit_atom(x)->to_str();
    }
    l << " ";
  }
  l << "]";
}

bool ArraySolverLOD::is_write(const Term_* t) const { return mgr->get_tag(t->get_symbol()) == SymbolTag::ARRAY_WRITE; }
bool ArraySolverLOD::is_read(const Term_* t) const { return mgr->get_tag(t->get_symbol()) == SymbolTag::ARRAY_READ; }
bool ArraySolverLOD::is_const(const Term_* t) const { return mgr->get_tag(t->get_symbol()) == SymbolTag::ARRAY_CONST; }

bool ArraySolverLOD::is_array_eq(const Term_* t) const {
  return mgr->is_equality(t->get_symbol()) && t->get_arity() == 2 && is_array_sort(mgr, sort_of(t->get_child(0)));
}

// ---------------------------------------------------------------- registration

std::pair<bool, bool> ArraySolverLOD::tell_atom(const Term_* atom) {
  ArrTermVisitor cb;
  cb.solver = this;
  cb.atom = atom;
  TermVisitor<ArrTermVisitor> v(&cb, true, &mgr->get_visit_marks());
  v.visit(atom, true);
  // The own EUF solver sees the equalities between arrays, the only
  // literals passed on to it.
  if (owns_euf() && is_array_eq(atom)) {
    euf_solver->tell_atom(atom);
  }
  known_atoms.insert(atom);
  return {cb.taken, true};
}

void ArraySolverLOD::retract_atom(const Term_* atom) {
  if (owns_euf()) {
    euf_solver->retract_atom(atom);
  }
  ArrTermVisitor cb;
  cb.solver = this;
  cb.mode = ARR_VISIT_UNREGISTER;
  cb.atom = atom;
  TermVisitor<ArrTermVisitor> v(&cb, true, &mgr->get_visit_marks());
  v.visit(atom, true);
  known_atoms.erase(atom);
}

// The name depends on nothing but the equality's id, such as .array_witness42 for id 42, so
// do_remove_array_term can ask for the same index again and rebuild the reads it has to erase.
const Term_* ArraySolverLOD::make_witness_index(const Type* index_sort, const Term_* eq) {
  return fresh.get_constant(mgr, std::string(".array_witness").append(std::to_string(eq->get_id())), index_sort);
}

// Records one subterm and returns whether it was taken. An array equality or write that is already
// registered returns false and queues no second lemma.
bool ArraySolverLOD::do_tell_array_term(const Term_* t, const Term_* atom) {
  if (is_array_eq(t)) {
    if (!array_eqs.insert(t).second) {
      return false;
    }
    // The witness reads are the terms the lemma is about: no rewriting.
    TermManager::SimplifySwitch off(*mgr, false);
    const Term_* a = t->get_child(0);
    const Term_* b = t->get_child(1);
    // k names a place where a and b differ, if they differ at all. The pair (re, t) is queued now
    // and becomes the clause "re implies a = b" in get_lemma.
    const Term_* k = make_witness_index(sort_of(a)->get_components()[1], t);
    const Term_* ra = make_read(mgr, a, k);
    const Term_* rb = make_read(mgr, b, k);
    const Term_* re = mgr->make_equal(rb, ra);
    witness_reads[rb] = t;
    witness_reads[ra] = t;
    pending_exts.emplace_back(re, t);
    // No told atom need contain this index, so the model computer has to hear of it here.
    if (model_computer) {
      model_computer->notify(k);
    }
    return true;
  }
  const Symbol* s = t->get_symbol();
  // Array constants and if-then-else terms count as taken but need no table, since the reads,
  // writes and equalities over them are recorded by themselves.
  if ((mgr->is_constant(s) || mgr->is_term_ite(s)) && is_array_sort(mgr, sort_of(t))) {
    return true;
  }
  if (is_write(t)) {
    if (write_atoms.count(t)) {
      return false;
    }
    write_atoms[t] = atom;
    writes_on[t->get_child(0)].insert(t);
    // read(w, i) = v holds in every model, so its lemma is queued at registration and does not
    // wait for a clash.
    pending_writes.push_back(t);
    if (model_computer) {
      model_computer->notify(t->get_child(1));
    }
    // A write inherits the constant base of the array below it, which relies on subterms being
    // registered first: with w1 over const(0) and w2 over w1, all three map to const(0).
    auto cb = const_base.find(t->get_child(0));
    if (cb != const_base.end()) {
      // Copied out before the insertion, which may move the map's entries and leave cb dangling.
      const Term_* base = cb->second;
      const_base[t] = base;
    }
    return true;
  }
  if (is_read(t)) {
    // The lookup creates an empty set for a new read, so an empty set means its index has not been
    // announced yet. The atoms collected here later give the read its level and decide when it is
    // removed.
    auto& atoms = read_atoms[t];
    if (atoms.empty() && model_computer) {
      model_computer->notify(t->get_child(1));
    }
    atoms.insert(atom);
    return true;
  }
  if (mgr->is_uninterpreted_function(s)) {
    for (const Term_* c : *t) {
      if (is_array_sort(mgr, sort_of(c))) {
        // Counted once per visit however many arguments are arrays: f(a, b) adds 1, and its
        // removal takes 1 away.
        ++fun_apps[t];
        return true;
      }
    }
    return false;
  }
  if (is_const(t)) {
    ++const_refs[t];
    const_base[t] = t;
    if (model_computer) {
      model_computer->notify(t->get_child(0));
    }
    return true;
  }
  return false;
}

void ArraySolverLOD::do_remove_array_term(const Term_* t, const Term_* atom) {
  if (is_array_eq(t)) {
    if (!array_eqs.count(t)) {
      return;
    }
    // The same reads must come out as at registration, or the old keys would stay in
    // witness_reads.
    TermManager::SimplifySwitch off(*mgr, false);
    const Term_* k = make_witness_index(sort_of(t->get_child(0))->get_components()[1], t);
    witness_reads.erase(make_read(mgr, t->get_child(0), k));
    witness_reads.erase(make_read(mgr, t->get_child(1), k));
    array_eqs.erase(t);
    return;
  }
  if (is_write(t)) {
    auto it = write_atoms.find(t);
    if (it != write_atoms.end() && it->second == atom) {
      auto w = writes_on.find(t->get_child(0));
      if (w != writes_on.end()) {
        w->second.erase(t);
        if (w->second.empty()) {
          writes_on.erase(t->get_child(0));
        }
      }
      write_atoms.erase(t);
      const_base.erase(t);
    }
    return;
  }
  if (is_read(t)) {
    auto it = read_atoms.find(t);
    if (it != read_atoms.end()) {
      // The read stays registered while another atom still contains it.
      it->second.erase(atom);
      if (it->second.empty()) {
        read_atoms.erase(t);
      }
    }
    return;
  }
  if (auto it = fun_apps.find(t); it != fun_apps.end()) {
    if (--it->second == 0) {
      fun_apps.erase(t);
    }
    return;
  }
  if (is_const(t)) {
    auto it = const_refs.find(t);
    if (it != const_refs.end() && --it->second == 0) {
      const_refs.erase(t);
      const_base.erase(t);
    }
  }
}

// ---------------------------------------------------------------- trail

bool ArraySolverLOD::assume(TheoryLit lit) {
  // The trail takes every literal, because levels are computed from all atoms; a private EUF
  // solver gets just the array equalities, the ones tell_atom gave it.
  trail.push_back(lit);
  if (owns_euf() && is_array_eq(tlit_atom(lit))) {
    euf_solver->assume(lit);
  }
  return true;
}

void ArraySolverLOD::new_decision_level() {
  // tlit_Undef marks the level boundary. num_levels must equal the number of markers, as the loop
  // in cancel_until counts on finding them.
  trail.push_back(tlit_Undef);
  ++num_levels;
  if (owns_euf()) {
    euf_solver->new_decision_level();
  }
}

void ArraySolverLOD::cancel_until(int level) {
  lemma.clear();
  if (owns_euf()) {
    euf_solver->cancel_until(level);
  }
  if (level >= 0 && static_cast<std::size_t>(level) < num_levels) {
    // Pops through the marker of the first level to go: from a, marker, b, marker, c,
    // cancel_until(1) removes c and the second marker and leaves a, marker, b.
    while (num_levels > static_cast<std::size_t>(level)) {
      const TheoryLit l = trail.back();
      trail.pop_back();
      if (l == tlit_Undef) {
        --num_levels;
      }
    }
  }
}

void ArraySolverLOD::push_backtrack_point() {
  if (owns_euf()) {
    euf_solver->push_backtrack_point();
  }
}

void ArraySolverLOD::pop_backtrack_point() {
  reads.clear();
  lemma.clear();
  // Writes retracted in the meantime must not yield lemmas. The last entry fills the gap and k
  // stays put, because the entry moved in has not been tested yet; the order of the list is not
  // kept.
  for (std::size_t k = 0; k < pending_writes.size();) {
    if (!write_atoms.count(pending_writes[k])) {
      pending_writes[k] = pending_writes.back();
      pending_writes.pop_back();
    } else {
      ++k;
    }
  }
  for (std::size_t k = 0; k < pending_exts.size();) {
    if (!array_eqs.count(pending_exts[k].second)) {
      pending_exts[k] = pending_exts.back();
      pending_exts.pop_back();
    } else {
      ++k;
    }
  }
  if (owns_euf()) {
    euf_solver->pop_backtrack_point();
  }
}

void ArraySolverLOD::retract_lemma(void* key) {
  // Refinement lemmas are not in this table, so their keys end here; check derives such a clause
  // anew if it is needed. A write or extensionality lemma goes back to its pending list if its
  // term is still registered.
  auto it = given.find(reinterpret_cast<std::size_t>(key));
  if (it == given.end()) {
    return;
  }
  // A copy, because the erase below ends the life of the entry it points to.
  const Given g = it->second;
  given.erase(reinterpret_cast<std::size_t>(key));
  if (g.write && write_atoms.count(g.write)) {
    pending_writes.push_back(g.write);
  } else if (g.ext.first && array_eqs.count(g.ext.second)) {
    pending_exts.push_back(g.ext);
  }
}

void ArraySolverLOD::get_conflict(std::vector<TheoryLit>& out) { euf_solver->get_conflict(out); }

// ---------------------------------------------------------------- values and levels

bool ArraySolverLOD::build_internal_model() {
  values.clear();
  // Marks and values must be cleared together: a term still marked as visited would not be
  // evaluated again, though its value is gone.
  std::fill(value_marks.begin(), value_marks.end(), false);
  return model_computer && model_computer->compute();
}

// Returns the value from cache after evaluating t. A term that gets no value is cached as null,
// and without a model computer t stands for itself.
const Term_* ArraySolverLOD::compute_model_value(const Term_* t, hsh::HashMap<const Term_*, const Term_*>& cache) {
  if (!model_computer) {
    return t;
  }
  ModelEvaluator ev(mgr, cache, *model_computer);
  TermVisitor<ModelEvaluator> v(&ev, true, &value_marks);
  v.visit(t, false);
  auto it = cache.find(t);
  if (it == cache.end()) {
    cache[t] = nullptr;
    return nullptr;
  }
  return it->second;
}

// An atom's level is the number of markers before it on the trail. A read takes the model
// computer's hint or, if that is -1, the lowest level among its assigned atoms: 3 and 1 give 1.
// With none assigned it stays at -1, which TermLevelLt puts last.
void ArraySolverLOD::assign_term_levels(const std::vector<const Term_*>& rs) {
  levels.clear();
  int count = 0;
  for (TheoryLit l : trail) {
    if (l == tlit_Undef) {
      ++count;
    } else {
      levels[tlit_atom(l)] = count;
    }
  }
  for (const Term_* r : rs) {
    auto ra = read_atoms.find(r);
    if (ra == read_atoms.end()) {
      continue;
    }
    int level = model_computer ? model_computer->get_hint(r) : -1;
    if (level == -1) {
      for (const Term_* atom : ra->second) {
        auto it = levels.find(atom);
        if (it != levels.end() && (level == -1 || it->second < level)) {
          level = it->second;
        }
      }
    }
    levels[r] = level;
  }
}

// ---------------------------------------------------------------- complete check

void ArraySolverLOD::move_lemma() {
  lemmas.push_back(std::move(lemma));
  // A vector that was moved from has no guaranteed content, so it is emptied before the next
  // clause is built in it.
  lemma.clear();
}

// Looks for two arrays in one EUF class whose constant bases hold different elements v and u, and
// queues a clause saying that the reasons for the merge imply v = u. It must run after the
// internal model is built, as the elements are compared under it.
void ArraySolverLOD::add_const_base_lemmas() {
  euf::Solver* cc = euf_solver->get_solver();
  std::vector<const Term_*> members;
  for (const auto& e : const_base) {
    const Term_* t = e.first;
    const Term_* v = e.second->get_child(0);
    cc->get_congruence_class(t, members);
    for (const Term_* m : members) {
      if (m == t) {
        continue;
      }
      auto other = const_base.find(m);
      if (other == const_base.end()) {
        continue;
      }
      const Term_* u = other->second->get_child(0);
      if (same_element(u, v)) {
        continue;
      }
      lemma.clear();
      reasons.clear();
      // Only the literals collected in reasons are used; the proof that comes with them is
      // released at once.
      proof::release(cc->get_congruence_reason(t, m, reasons));
      for (const Term_* r : reasons) {
        lemma.push_back(mk_tlit(r, true));
      }
      const Term_* vu = mgr->make_equal(v, u);
      // An equality that rewrites to false adds nothing to a clause. If const(1) and const(2) were
      // merged by e alone and 1 = 2 rewrites to false, the clause is just (not e).
      if (vu != mgr->get_false_term()) {
        lemma.push_back(mk_tlit(vu));
      }
      reasons.clear();
      move_lemma();
    }
  }
}

bool ArraySolverLOD::check(bool approx) {
  // The old builder belongs to the previous check's model, so it goes first, before any of the
  // early returns.
  delete model_builder;
  model_builder = nullptr;
  if (approx) {
    if (owns_euf() && !euf_solver->check(true)) {
      ++num_euf_conflicts;
      return false;
    }
    return true;
  }
  if (owns_euf() && !euf_solver->check(false)) {
    ++num_euf_conflicts;
    return false;
  }
  // Without a model there is nothing to compare, but write and extensionality lemmas already
  // pending can still be fetched.
  if (!build_internal_model()) {
    return true;
  }
  add_const_base_lemmas();
  add_argument_equalities();

  // What the scratch closure learns from here on is undone by backtrack(1) at the end, so a return
  // in between would leave the checkpoint open.
  scratch_cc.push_checkpoint();
  reached.clear();
  queue.clear();
  // Taken after the constant-base lemmas, so that cutting the queue to mark + 1 keeps them and the
  // first lemma of the search.
  const std::size_t mark = lemmas.size();
  reads.clear();
  bool nested = false;
  for (const auto& e : read_atoms) {
    reads.push_back(e.first);
    nested = nested || is_array_sort(mgr, sort_of(e.first));
  }
  // Reads of arrays of arrays are arrays themselves: two of them are equal
  // by congruence once their indices are. The closure learns that from
  // the equalities of the trail between other terms, so that reads cross
  // such arrays too; its explanations are literals of the trail as well.
  if (nested) {
    for (const Term_* r : reads) {
      if (is_array_sort(mgr, sort_of(r))) {
        scratch_cc.tell_atom(r);
      }
    }
    for (TheoryLit l : trail) {
      const Term_* atom = tlit_atom(l);
      if (l != tlit_Undef && !tlit_negated(l) && mgr->is_equality(atom->get_symbol()) && atom->get_arity() == 2 &&
          !is_array_eq(atom)) {
        scratch_cc.tell_atom(atom);
        scratch_cc.push_constraint(atom, true);
      }
    }
  }
  for (TheoryLit l : trail) {
    if (l != tlit_Undef && !tlit_negated(l) && is_array_eq(tlit_atom(l))) {
      ToCheck item;
      // The equality travels in the field meant for a read. These items are queued before any
      // read, so the first run of the queue already has them.
      item.read = tlit_atom(l);
      item.kind = ToCheck::DOWN;
      queue.push_back(item);
    }
  }
  if (!reads.empty() || !queue.empty()) {
    if (config->owner->owner->model_generation) {
      model_builder = new ModelBuilder(mgr, model_computer, euf_solver->get_solver());
    }
    // The levels must be known before the sort, whose comparator looks them up; afterwards reads
    // of one level stand together.
    assign_term_levels(reads);
    std::sort(reads.begin(), reads.end(), TermLevelLt{&levels});
    lemma.clear();
    auto keep = [this] { return !only_local_lemmas || local_status != 0; };
    bool ended = false;
    // Starting with the first read's own key avoids a run before any read is queued: keys 0, 0, 2
    // give one run before the third read and one after the loop.
    int current = reads.empty() ? 0 : TermLevelLt{&levels}.key(reads.front());
    for (const Term_* r : reads) {
      const int level = TermLevelLt{&levels}.key(r);
      // One run of the queue per change of level: reads assumed
      // earlier are propagated, and conflict, first.
      if (level != current && !check_queue() && keep()) {
        move_lemma();
        if (config->lazy_lemmas && (!only_local_lemmas || local_status == 1)) {
          // move_lemma has just added a clause, so the queue holds at least mark + 1 entries and
          // resize can only shrink it.
          lemmas.resize(mark + 1);
          queue.clear();
          ended = true;
          break;
        }
      }
      auto w = witness_reads.find(r);
      // A witness read serves to tell two arrays apart; when the EUF model already makes them
      // equal, it is not started.
      const bool equated = w != witness_reads.end() &&
                           euf_solver->equal_in_model(w->second->get_child(0), w->second->get_child(1)) == l_True;
      if (!equated) {
        ToCheck item;
        item.read = r;
        item.array = r->get_child(0);
        item.kind = ToCheck::INIT;
        queue.push_back(item);
      }
      current = level;
    }
    if (!ended && !check_queue() && keep()) {
      move_lemma();
    }
    // Uses the classes of scratch_cc, so it has to come before the backtrack below.
    if (model_builder) {
      add_model_bases();
    }
  }
  scratch_cc.backtrack(1);
  return true;
}

// Arrays are compared by reads only where an equality between them is
// registered: two arrays at one argument position of applications of one
// function that the EUF model keeps apart get their equality registered,
// with its extensionality lemma, so that the search decides it. Without it,
// f(write(a, i, read(a, i))) != f(a) would be satisfiable.
void ArraySolverLOD::add_argument_equalities() {
  euf::Solver* cc = euf_solver->get_solver();
  std::vector<const Term_*> apps;
  for (const auto& e : fun_apps) {
    apps.push_back(e.first);
  }
  // The applications come out of a hash map; sorting by id gives a fixed order in which the
  // equalities are registered.
  std::sort(apps.begin(), apps.end(), [](const Term_* x, const Term_* y) { return x->get_id() < y->get_id(); });
  for (std::size_t p = 0; p < apps.size(); ++p) {
    for (std::size_t q = p + 1; q < apps.size(); ++q) {
      const Term_* x = apps[p];
      const Term_* y = apps[q];
      if (x->get_symbol() != y->get_symbol()) {
        continue;
      }
      const Term_* rx = cc->get_representative(x);
      // Applications that are already equal need no comparison of their arguments.
      if (rx && rx == cc->get_representative(y)) {
        continue;
      }
      for (std::size_t n = 0; n < x->get_arity(); ++n) {
        const Term_* a = x->get_child(n);
        const Term_* b = y->get_child(n);
        if (a == b || !is_array_sort(mgr, sort_of(a))) {
          continue;
        }
        const Term_* ra = cc->get_representative(a);
        if (ra && ra == cc->get_representative(b)) {
          continue;
        }
        const Term_* ab = mgr->make_equal(a, b);
        // make_equal may rewrite to something that is not an array equality, and an equality
        // already registered must not be treated as new.
        if (is_array_eq(ab) && !array_eqs.count(ab)) {
          // The equality acts as its own atom. Registering it queues its extensionality lemma,
          // which is how the search comes to see it.
          do_tell_array_term(ab, ab);
        }
      }
    }
  }
}

// An array that differs from a constant array at finitely many indices
// only (through writes and equalities, either way) takes it as the base of
// its value: the reads recorded on it give the indices where it differs.
// Without this, an array below a write over a constant array would get the
// default base and disagree with the write at indices no read mentions.
void ArraySolverLOD::add_model_bases() {
  euf::Solver* cc = euf_solver->get_solver();
  // Shared by all constant arrays: an array within reach of two of them takes the base of the one
  // walked first. It also ends the walk where writes and equalities form a cycle.
  hsh::HashSet<const Term_*> done;
  std::vector<const Term_*> todo, members;
  for (const auto& e : const_refs) {
    const Term_* c = e.first;
    if (!done.insert(c).second) {
      continue;
    }
    todo.assign(1, c);
    while (!todo.empty()) {
      const Term_* x = todo.back();
      todo.pop_back();
      model_builder->add_base_value(c, x);
      auto push = [&](const Term_* y) {
        if (done.insert(y).second) {
          todo.push_back(y);
        }
      };
      // The walk goes down to the written array, up to the writes over x and across the classes of
      // both closures. From const(0), a write w is found through writes_on, and then an array
      // equal to w through its class.
      if (is_write(x)) {
        push(x->get_child(0));
      }
      auto ws = writes_on.find(x);
      if (ws != writes_on.end()) {
        for (const Term_* w : ws->second) {
          push(w);
        }
      }
      scratch_cc.get_congruence_class(x, members);
      for (const Term_* y : members) {
        push(y);
      }
      cc->get_congruence_class(x, members);
      for (const Term_* y : members) {
        push(y);
      }
    }
  }
}

// ---------------------------------------------------------------- lemmas

void ArraySolverLOD::set_lemma_proof(proof::Proof* p) { lemma_proof.reset(p); }

// Takes pending writes first, then extensionality pairs, then refinement clauses. At least one of
// the three must be waiting, since the last branch reads the front of the queue without a test.
TheoryLemmaInfo ArraySolverLOD::get_lemma(std::vector<TheoryLit>& out) {
  out.clear();
  Given handed;
  if (!pending_writes.empty()) {
    const Term_* w = pending_writes.back();
    pending_writes.pop_back();
    handed.write = w;
    const Term_* atom = mgr->make_equal(make_read(mgr, w, w->get_child(1)), w->get_child(2));
    out.push_back(mk_tlit(atom));
    ++num_write_lemmas;
    if (shown(4)) {
      log(4) << "Generate Write Lemma: " << outtermtext(atom) << " ==> " << atom->get_id() << " .." << endlog;
    }
    if (proofs_on()) {
      set_lemma_proof(new WriteProof(w, w->get_child(1)));
    }
  } else if (!pending_exts.empty()) {
    auto [re, eq] = pending_exts.back();
    pending_exts.pop_back();
    handed.ext = {re, eq};
    // The clause reads "not re, or eq": if the two arrays agree at the witness index, they are
    // equal.
    out.push_back(mk_tlit(re, true));
    out.push_back(mk_tlit(eq));
    ++num_ext_lemmas;
    if (shown(4)) {
      Logger& l = log(4) << "Generate Ext Lemm: ";
      log_clause(l, out);
      l << " ==> " << re->get_id() << ", " << eq->get_id() << " .." << endlog;
    }
    if (proofs_on()) {
      set_lemma_proof(new ExtProof(eq->get_child(0), eq->get_child(1), nullptr));
    }
  } else {
    out = std::move(lemmas.front());
    lemmas.pop_front();
    ++num_refinement_lemmas;
    if (shown(4)) {
      Logger& l = log(4) << "Generate Refinement Lemma: ";
      log_clause(l, out);
      l << " .." << endlog;
    }
    if (proofs_on()) {
      // The proof gets its own copy of the literals, because out belongs to the caller.
      set_lemma_proof(new RoWProof(out));
    }
  }
  TheoryLemmaInfo info;
  // Recorded so that retract_lemma can queue the lemma again. A refinement clause is not recorded
  // but still uses up an id, so keys are not shared between lemmas.
  if (handed.write || handed.ext.first) {
    given[next_lemma_id] = handed;
  }
  info.lemma = reinterpret_cast<void*>(next_lemma_id++);
  info.flags = TLEMMA_PROBLEM;
  return info;
}

// The key is ignored and ownership passes to the caller; the proof is that of the latest
// get_lemma.
proof::Proof* ArraySolverLOD::get_lemma_proof(void*) {
  proof::Proof* p = lemma_proof.release();
  return p;
}

// ---------------------------------------------------------------- models and statistics

void ArraySolverLOD::build_model() {
  // A builder exists only after a complete check with model generation on and at least one read or
  // true array equality to look at. Otherwise nothing is built and get_model_value gives null.
  if (model_builder) {
    model_builder->build_model();
  }
}

const Term_* ArraySolverLOD::get_model_value(const Term_* t) {
  return model_builder ? model_builder->get_value(t) : nullptr;
}

std::vector<std::pair<std::string, std::string>> ArraySolverLOD::get_stats() const {
  return {{"write lemmas added", std::to_string(num_write_lemmas)},
          {"ext lemmas added", std::to_string(num_ext_lemmas)},
          {"refinement lemmas added", std::to_string(num_refinement_lemmas)},
          {"euf conflicts", std::to_string(num_euf_conflicts)}};
}

}  // namespace zolt::arr
