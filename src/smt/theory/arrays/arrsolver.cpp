// The array solver by axiom instantiation: registration of array terms,
// the complete check, lemma hand-over, retraction, models and statistics.
#include "smt/theory/arrays/arrsolver.h"
#include "smt/terms/termstream.h"

#include "smt/terms/polaritychecker.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termvisitor.h"

#include <iostream>

namespace zolt::arr {

// Keeps tables of the reads, writes, constant arrays and array arguments found in told atoms, and
// answers a complete check by queueing lemmas over them. tell_atom walks an atom's subterms into
// do_tell_term, which fills the tables and queues a new write's lemma at once; retract_atom walks
// the same way to take the terms out again. check looks for further lemmas only while the queue is
// empty, get_lemma takes one off its front, and get_last_lemma_proof must be called before the
// next get_lemma replaces the proof. build_abstract_model creates the builder that build_model and
// get_model_value work on.
const Term_* make_read(TermManager* mgr, const Term_* a, const Term_* i) {
  if (mgr->get_tag(a->get_symbol()) == SymbolTag::ARRAY_CONST) {
    return a->get_child(0);
  }
  // The raw read: a read-over-write rewrite would lose the very term the
  // lemma is about.
  TermManager::SimplifySwitch off(*mgr, false);
  return mgr->make_array_read(a, i);
}

namespace {

struct ArrTermVisitor {
  bool taken = false;
  Solver* solver = nullptr;
  bool tell = true;
  TermManager* mgr = nullptr;

  int visit(const Term_* t, bool pre) {
    if (pre) {
      return mgr->is_term_ite(t->get_symbol()) ? 1 : 2;
    }
    // The flag is never lowered again, so a single array subterm marks the whole atom as taken.
    if (tell ? solver->do_tell_term(t) : solver->do_remove_term(t)) {
      taken = true;
    }
    return 2;
  }
};

}  // namespace

Solver::Solver(Configuration::Theory::Arr* c, TermManager* m, euf::Solver* e) : config(c), mgr(m), euf(e) {}

Solver::~Solver() {
  // Queued lemmas still own their proofs, while the proof of the lemma handed out last sits in
  // last_lemma_proof; both are let go here.
  last_lemma_proof.reset();
  for (Lemma& l : lemmas) {
    proof::release(l.proof);
  }
  delete model_builder;
}

void Solver::set_logger(Logger* l) {
  // The fallback logger is dropped as soon as another is given; l is borrowed and must outlive its
  // use here.
  own_logger.reset();
  logger = l;
}

Logger& Solver::log(int level, const char* section) {
  return (*logger)(section) << loglevel(level) << section << " - ";
}

bool Solver::shown(int level) const { return logger->get_verbosity() >= level && logger->section_enabled("ARR"); }

bool Solver::is_write(const Term_* t) const { return mgr->get_tag(t->get_symbol()) == SymbolTag::ARRAY_WRITE; }
bool Solver::is_read(const Term_* t) const { return mgr->get_tag(t->get_symbol()) == SymbolTag::ARRAY_READ; }
bool Solver::is_const(const Term_* t) const { return mgr->get_tag(t->get_symbol()) == SymbolTag::ARRAY_CONST; }

bool Solver::proofs_on() const { return config->owner->owner->proof_generation; }

void Solver::poll() const {
  if (termination_test) {
    (*termination_test)();
  }
}

bool Solver::tell_atom(const Term_* atom) {
  ArrTermVisitor cb;
  cb.solver = this;
  cb.mgr = mgr;
  TermVisitor<ArrTermVisitor> v(&cb, true, &atom_marks);
  v.visit(atom, true);
  if (shown(5)) {
    log(5) << "tell_atom: " << outtermtext(atom) << ": " << (cb.taken ? "taken" : "passed") << endlog;
  }
  return cb.taken;
}

bool Solver::retract_atom(const Term_* atom) {
  ArrTermVisitor cb;
  cb.solver = this;
  cb.tell = false;
  cb.mgr = mgr;
  TermVisitor<ArrTermVisitor> v(&cb, true, &atom_marks);
  v.visit(atom, true);
  if (shown(5)) {
    log(5) << "remove_atom: " << outtermtext(atom) << ": " << (cb.taken ? "removed" : "passed") << endlog;
  }
  return cb.taken;
}

// Counts r under array a and returns true just for its first instance there. A read met three
// times has count 3, but its index is announced to the model computer once.
bool Solver::add_read(const Term_* a, const Term_* r) {
  if (!reads_by_array[a].insert(r)) {
    return false;
  }
  if (model_computer) {
    model_computer->notify(r->get_child(1));
  }
  all_reads.insert(r);
  return true;
}

bool Solver::add_write(const Term_* a, const Term_* w) {
  if (!writes_by_array[a].insert(w)) {
    return false;
  }
  if (model_computer) {
    model_computer->notify(w->get_child(1));
  }
  return true;
}

void Solver::remove_read(const Term_* a, const Term_* r) {
  auto it = reads_by_array.find(a);
  if (it == reads_by_array.end()) {
    return;
  }
  // The count has to reach zero before r leaves all_reads: told twice and retracted once, it is
  // still there.
  if (it->second.remove(r)) {
    if (it->second.empty()) {
      reads_by_array.erase(a);
    }
    all_reads.erase(r);
  }
}

void Solver::remove_write(const Term_* a, const Term_* w) {
  auto it = writes_by_array.find(a);
  if (it == writes_by_array.end()) {
    return;
  }
  if (it->second.remove(w) && it->second.empty()) {
    writes_by_array.erase(a);
  }
}

// Returns whether the term matters to arrays. An array-sorted term is counted in array_terms first
// and then by its own kind, so a write lands in both tables, as does a read whose element is
// itself an array.
bool Solver::do_tell_term(const Term_* t) {
  bool taken = false;
  if (is_array_typed(t)) {
    array_terms.insert(t);
    taken = true;
    if (shown(5)) {
      log(5) << "tell_term: take array output: " << outtermtext(t) << endlog;
    }
  }
  if (is_write(t)) {
    // The multiset reports a write as new on its first instance only, so a write shared by several
    // atoms gets one lemma here, while the counts below grow with each occurrence to match the
    // removals.
    bool fresh_write = writes.insert(t);
    add_write(t->get_child(0), t);
    // The read at the written index, read(w, i) for w = write(a, i, v), is registered with the
    // write even when no atom contains it.
    add_read(t, make_read(mgr, t, t->get_child(1)));
    if (fresh_write) {
      push_lemma(write_lemma(t, t->get_child(1)));
      write_lemmas_done.insert(t);
    }
    if (shown(5)) {
      log(5) << "tell_term: take array write:" << outtermtext(t) << endlog;
    }
    return true;
  }
  if (is_read(t)) {
    add_read(t->get_child(0), t);
    if (shown(5)) {
      log(5) << "tell_term: take array read:" << outtermtext(t) << endlog;
    }
    return true;
  }
  if (is_const(t)) {
    const_arrays.insert(t);
    if (shown(5)) {
      log(5) << "tell_term: added const array" << outtermtext(t) << endlog;
    }
    return true;
  }
  if (mgr->is_uninterpreted_function(t->get_symbol())) {
    for (std::size_t p = 0; p < t->get_arity(); ++p) {
      const Term_* x = t->get_child(p);
      if (is_array_typed(x)) {
        // One position is kept per array and application, the last one: f(a, b, a) leaves position
        // 2 for a.
        array_args[x][t] = p;
        taken = true;
        if (shown(5)) {
          log(5) << "tell_term: take function argument array output: " << outtermtext(x) << endlog;
        }
      }
    }
  }
  return taken;
}

bool Solver::do_remove_term(const Term_* t) {
  bool removed = false;
  if (is_write(t)) {
    if (shown(5)) {
      log(5) << "remove_term: remove array write:" << outtermtext(t) << endlog;
    }
    remove_write(t->get_child(0), t);
    writes.remove(t);
    // Relies on make_read giving the same term as at registration; with another term the count of
    // the stored read would never fall.
    remove_read(t, make_read(mgr, t, t->get_child(1)));
    removed = true;
  } else if (is_read(t)) {
    if (shown(5)) {
      log(5) << "remove_term: remove array read:" << outtermtext(t) << endlog;
    }
    remove_read(t->get_child(0), t);
    removed = true;
  } else if (is_const(t)) {
    const_arrays.remove(t);
    removed = true;
  } else if (mgr->is_uninterpreted_function(t->get_symbol())) {
    for (std::size_t p = 0; p < t->get_arity(); ++p) {
      const Term_* x = t->get_child(p);
      auto it = array_args.find(x);
      if (it != array_args.end()) {
        if (shown(5)) {
          log(5) << "remove_term: remove function argument array output: " << outtermtext(x) << endlog;
        }
        it->second.erase(t);
        if (it->second.empty()) {
          array_args.erase(x);
        }
        removed = true;
      }
    }
  }
  // Kept apart from the chain above, because a write or a constant array is array-sorted too and
  // was counted in both places.
  if (is_array_typed(t)) {
    if (shown(5)) {
      log(5) << "remove_term: remove array output: " << outtermtext(t) << endlog;
    }
    array_terms.remove(t);
    removed = true;
  }
  return removed;
}

// The result is true on every path: a broken axiom shows up as a queued lemma, never as a
// conflict.
bool Solver::check(bool approx) {
  if (approx || !ready || !lemmas.empty()) {
    return true;
  }
  // The order matters: constant-array lemmas are sought only if no write lemma came, the row
  // search runs only if neither did, and extensionality comes last, when the row search found
  // nothing.
  if (generate_write_lemmas() || generate_const_lemmas()) {
    return true;
  }
  bool row = config->mode == 2 ? generate_row_lemmas_frugal() : generate_row_lemmas();
  if (!row) {
    generate_ext_lemmas();
  }
  return true;
}

// Needs a non-empty queue. The literals and the raw proof pointer must be moved out before
// pop_front destroys the entry l refers to. The returned key is what retract_lemma expects.
TheoryLemmaInfo Solver::get_lemma(std::vector<TheoryLit>& out) {
  Lemma& l = lemmas.front();
  out.clear();
  out.swap(l.lits);
  last_lemma_proof.reset(l.proof);
  TheoryLemmaInfo info;
  info.lemma = const_cast<void*>(l.retract_key);
  info.flags = only_local_lemmas ? TLEMMA_PROBLEM | TLEMMA_CLASSIFY : TLEMMA_PROBLEM;
  lemmas.pop_front();
  if (shown(4)) {
    Logger& lg = log(4) << "LEMMA: "
                        << "[ ";
    for (TheoryLit x : out) {
      if (tlit_negated(x)) {
        lg << "(not " << tlit_atom(x)->to_str() << ")"
           << " ";
      } else {
        lg << tlit_atom(x)->to_str() << " ";
      }
    }
    lg << "]" << endlog;
  }
  return info;
}

// The key's term tells the kind of lemma: an equality belongs to an extensionality lemma, another
// term to a frugal or a write lemma. Its mark is cleared, so the lemma no longer counts as done.
void Solver::retract_lemma(const void* key) {
  if (!key) {
    return;
  }
  const Term_* t = static_cast<const Term_*>(key);
  if (mgr->is_equality(t->get_symbol())) {
    const Term_* a = t->get_child(0);
    const Term_* b = t->get_child(1);
    // Pairs are looked up with the lower id first: sides with ids 7 and 3 become the pair (3, 7).
    if (b->get_id() < a->get_id()) {
      std::swap(a, b);
    }
    ext_lemmas_done.erase(ExtLemma{a, b});
  } else if (!frugal_lemmas_done.erase(t)) {
    write_lemmas_done.erase(t);
  }
}

LemmaProof* Solver::get_last_lemma_proof() {
  LemmaProof* p = last_lemma_proof.release();
  return p;
}

void Solver::build_abstract_model() {
  if (shown(5)) {
    log(5) << "build_abstract_model()" << endlog;
  }
  if (!model_computer) {
    return;
  }
  delete model_builder;
  // Cleared before the new builder is constructed, so that an exception there leaves no stale
  // pointer for the destructor to delete a second time.
  model_builder = nullptr;
  model_builder = new ModelBuilder(mgr, model_computer, euf);
  // The record describes what the old builder had received; the new one has received nothing yet.
  reads_given.clear();
}

void Solver::build_model() {
  if (shown(5)) {
    log(5) << "build_model()" << endlog;
  }
  if (!model_builder) {
    return;
  }
  // The frugal search propagates no read over writes, so each read is given
  // to the class of its own array: its lemmas have already put a read of
  // the same index on the other side of every write that does not write it.
  if (config->mode == 2) {
    for (const Term_* r : all_reads) {
      // The insertion succeeds once per builder, so a repeated build_model does not hand the same
      // read over twice.
      if (reads_given.insert(r).second) {
        model_builder->add_read(r, r->get_child(0));
      }
    }
  }
  model_builder->build_model();
}

const Term_* Solver::get_model_value(const Term_* t) { return model_builder ? model_builder->get_value(t) : nullptr; }

bool Solver::equal_in_model(const Term_* a, const Term_* b) {
  // A term without a representative is equal to nothing here, because two null results must not
  // count as a match.
  const Term_* ra = rep(a);
  return ra && ra == rep(b);
}

std::vector<std::pair<std::string, std::string>> Solver::get_stats() const {
  return {{"write lemmas added", std::to_string(num_write_lemmas)},
          {"row lemmas added", std::to_string(num_row_lemmas)},
          {"ext lemmas added", std::to_string(num_ext_lemmas)},
          {"const lemmas added", std::to_string(num_const_lemmas)}};
}

void Solver::debug_dump() {
  std::ostream& o = std::cout;
  o << "BEGIN ARRAY DUMP\n"
    << "ARRAYS:\n";
  for (const Term_* t : array_terms.elements()) {
    o << "  " << t->to_str() << "\n";
  }
  o << "BOWTIE:\n";
  for (const Term_* t : writes.elements()) {
    o << "  " << t->to_str() << "\n";
  }
  o << "READS:\n";
  for (auto& e : reads_by_array) {
    o << "  " << e.first->to_str() << ":\n";
    for (const Term_* r : e.second.elements()) {
      o << "    " << r->to_str() << "\n";
    }
  }
  o << "END ARRAY DUMP" << std::endl;
}

}  // namespace zolt::arr
