// The proofs of the interval search: bound literals, proof nodes, the proof
// manager and its debug checks and dumps.

#include "kit/Assert.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpicproofmanager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

namespace zolt::fp {

namespace {

// Term ids serve as sort and print keys, with 0 standing in for a null pointer.
uint64_t id_of(const Term_* t) { return t ? t->get_id() : 0; }

std::string lit_text(const FpBoundLit& l, bool as_terms) { return as_terms ? l.to_term_str() : l.to_str(); }

}  // namespace

// Translates the bound into ordinary floating-point atoms. The bound means "var is at or above the
// constant" in the packed order, which differs from fp.le in two places: NaN lies below the other
// values, and -0 lies strictly below +0. A literal without a var is already a theory literal and
// is returned unchanged.
TheoryLit FpBoundLit::to_lit(TermManager* mgr) const {
  if (!var) {
    return lit;
  }
  const Term_* c = lit_term();
  QNumber number;
  mgr->is_number(c->get_symbol(), &number);
  std::size_t e = 0, m = 0;
  // The exponent and significand widths come from the constant's own type, since the number alone
  // does not say how its bits are to be split.
  mgr->is_fp_type(c->get_symbol()->get_output_type(), &e, &m);
  const IEEEFloat v = IEEEFloat::from_bits(number, IEEEFloat::format(e, m));
  const Term_* atom;
  if (v.is_nan()) {
    // Every value, NaN included, lies at or above NaN.
    atom = mgr->get_true_term();
  } else if (v.is_zero()) {
    // fp.le treats both zeros as equal, so comparing with +0 serves for either sign. For x >= -0
    // that is already exact, as both zeros satisfy it. For x >= +0 it would also let in -0, so
    // that one value is excluded by the extra conjunct below.
    const Term_* z = mgr->make_fp_bits_number(QNumber(0), e, m);
    atom = mgr->make_fp_le(z, var);
    if (!v.get_sign()) {
      IEEEFloat nz = v;
      nz.self_neg();
      atom = mgr->make_and(atom, mgr->make_not(mgr->make_equal(var, mgr->make_fp_bits_number(nz.get_bits(), e, m))));
    }
  } else {
    // A NaN var makes fp.le false, which agrees with the packed order: NaN is below this constant.
    atom = mgr->make_fp_le(mgr->make_fp_bits_number(v.get_bits(), e, m), var);
  }
  // The atom is built for the positive bound and the sign is put on last, so "not (x >= +0)"
  // negates the whole conjunction.
  return mk_tlit(atom, negated());
}

std::string FpBoundLit::to_str() const {
  std::ostringstream out;
  if (var) {
    out << (negated() ? "~" : "") << "[" << var->get_id() << " >= " << id_of(lit_term()) << "]";
  } else if (lit == tlit_Undef) {
    out << "tlit_Undef";
  } else {
    out << (negated() ? "~" : "") << tlit_atom(lit)->get_id();
  }
  return out.str();
}

std::string FpBoundLit::to_term_str() const {
  // Streamed: GCC 12 warns wrongly on a literal + std::string.
  std::ostringstream out;
  if (var) {
    out << "[" << var->to_str() << (negated() ? " < " : " >= ") << lit_term()->to_str() << "]";
  } else if (lit == tlit_Undef) {
    out << "tlit_Undef";
  } else {
    out << (negated() ? "~" : "") << tlit_atom(lit)->to_str();
  }
  return out.str();
}

// Orders negated literals first, then plain literals before bounds, then by variable id and
// constant id. Using ids instead of addresses keeps the order independent of where terms were
// allocated. Equal literals end up adjacent, which debug_sort_for_check needs for std::unique.
bool Lemma_lt(const FpBoundLit& a, const FpBoundLit& b) {
  if (a.negated() != b.negated()) {
    return a.negated();
  }
  if (a.var == b.var) {
    return id_of(a.lit_term()) < id_of(b.lit_term());
  }
  if (!a.var || !b.var) {
    return !a.var;
  }
  return a.var->get_id() < b.var->get_id();
}

// The running value is mixed in at each step, so the hash depends on the order of the literals, as
// does the equality below. Two lemmas with the same literals in a different order count as
// different, hence the sorting in new_tlemma.
uint64_t Lemma_hash_eq::operator()(const FpIntervalLemma* l) const {
  uint64_t h = 0;
  for (const FpBoundLit& b : l->lits) {
    h ^= (h >> 2) + (h << 6) + uint64_t(b.lit) + (b.var ? b.var->get_id() << 32 : 0);
  }
  return h;
}

bool Lemma_hash_eq::operator()(const FpIntervalLemma* a, const FpIntervalLemma* b) const { return a->lits == b->lits; }

FpIntervalProof::~FpIntervalProof() = default;

void FpIntervalProof::debug_dump_rec(std::ostream&, int, bool) const {}

void FpIntervalProof::debug_dump(bool as_terms) const {
  debug_dump_rec(std::cout, 0, as_terms);
  std::cout << std::endl;
}

FpIntervalHyp::~FpIntervalHyp() = default;

// The hypothesis is a bare theory literal, so it is wrapped in a bound literal with a null var to
// share the printing code.
void FpIntervalHyp::debug_dump_rec(std::ostream& out, int indent, bool as_terms) const {
  out << std::string(std::size_t(indent), ' ') << "(HYP " << lit_text(FpBoundLit{nullptr, lit}, as_terms) << ")";
}

FpIntervalLemma::~FpIntervalLemma() = default;

void FpIntervalLemma::debug_dump_rec(std::ostream& out, int indent, bool as_terms) const {
  out << std::string(std::size_t(indent), ' ') << "(LEMMA";
  // Looking at the first literal is enough: a lemma made from a constraint keeps that constraint's
  // plain literal in front, while a lemma between two bounds starts with a bound.
  if (!lits.empty() && lits[0].var) {
    out << "-BOUNDS";
  }
  for (const FpBoundLit& l : lits) {
    out << " " << lit_text(l, as_terms);
  }
  out << ")";
}

// The node owns one reference to its first premise and one to the premise of each step, so whoever
// builds it hands those references over.
FpIntervalRes::~FpIntervalRes() {
  proof::release(first);
  for (FpProofStep& s : chain) {
    proof::release(s.second);
  }
}

// Prints the proof graph as a tree, so a node shared by several parents appears under each of
// them.
void FpIntervalRes::debug_dump_rec(std::ostream& out, int indent, bool as_terms) const {
  out << std::string(std::size_t(indent), ' ') << "(RES\n";
  if (first) {
    first->debug_dump_rec(out, indent + 1, as_terms);
  }
  for (const FpProofStep& s : chain) {
    out << " " << lit_text(s.first, as_terms) << "\n";
    if (s.second) {
      s.second->debug_dump_rec(out, indent + 1, as_terms);
    }
  }
  out << ")";
}

FpIntervalProofManager::error::~error() = default;

FpIntervalProofManager::FpIntervalProofManager(TermManager* mgr, FpIntervalDomain* d)
    : manager(mgr), domain(d), current(nullptr), unsat_proof(nullptr) {}

FpIntervalProofManager::FpIntervalProofManager()
    : manager(nullptr), domain(nullptr), current(nullptr), unsat_proof(nullptr) {}

// Drops the references the steps own and then empties the vector. Where references have moved
// elsewhere, a plain clear() is used instead, as in end_proof.
void FpIntervalProofManager::release_steps(std::vector<FpProofStep>& steps) {
  for (FpProofStep& s : steps) {
    proof::release(s.second);
  }
  steps.clear();
}

FpIntervalProofManager::~FpIntervalProofManager() {
  proof::release(unsat_proof);
  proof::release(current);
  for (auto& entry : proofs) {
    proof::release(entry.second);
  }
  // Steps of an analysis left unfinished hold references too.
  release_steps(chain);
  for (auto& entry : pending) {
    release_steps(entry.second);
  }
  // The set hashes lemmas through their literals, so it is emptied before a release can destroy
  // one. The reference released here is the one the set took in hash_cons.
  std::vector<FpIntervalLemma*> ls(lemmas.begin(), lemmas.end());
  lemmas.clear();
  for (FpIntervalLemma* l : ls) {
    proof::release(l);
  }
}

// x <= v is not(x >= next(v)) in the packed order; x <= +infinity has no
// next value (the pattern above +infinity is a NaN, which would turn the
// always true bound into false) and is the always true x >= NaN.
FpBoundLit FpIntervalProofManager::make_pivot_lit(FpBoundElement const* const& e, bool negate) {
  IEEEFloat v = e->value;
  if (!e->is_lower()) {
    if (v.is_inf() && !v.get_sign()) {
      v.self_nan();
    } else {
      v.packed_next(true);
      negate = !negate;
    }
  }
  const IEEEFloat::format f = v.get_format();
  const Term_* c = manager->make_fp_bits_number(v.get_bits(), f.exp_width, f.mant_width);
  // The low bit of the term pointer carries the sign, which requires terms to be at even
  // addresses.
  return FpBoundLit{e->get_term(), reinterpret_cast<uintptr_t>(c) | (negate ? 1u : 0u)};
}

// Takes ownership of l and returns the one shared lemma with that content, plus a reference for
// the caller. On a duplicate, l is deleted, so callers must go on with the result only. For a new
// lemma, the extra incref pays for the set's own reference.
FpIntervalLemma* FpIntervalProofManager::hash_cons(FpIntervalLemma* l) {
  auto it = lemmas.find(l);
  if (it != lemmas.end()) {
    FpIntervalLemma* cached = *it;
    delete l;
    proof::incref(cached);
    return cached;
  }
  lemmas.insert(l);
  proof::incref(l);
  return l;
}

// Builds the clause "not p or q", which states that p implies q. With p as x >= 2 and q as x >= 1
// it reads not (x >= 2) or x >= 1.
FpIntervalLemma* FpIntervalProofManager::new_tlemma(FpBoundElement const* const& p, FpBoundElement const* const& q) {
  return hash_cons(new FpIntervalLemma({make_pivot_lit(p, true), make_pivot_lit(q, false)}));
}

// Builds "not c, or not some premise, or q": the constraint and the premises together imply q.
// When q is the bottom element there is no conclusion, and the clause says that they contradict
// each other.
FpIntervalLemma* FpIntervalProofManager::new_tlemma(FpBoundElement const* const& q,
                                                    const std::vector<FpBoundElement const*>& premises,
                                                    const FpTLitConstraint* c) {
  std::vector<FpBoundLit> lits;
  // Flipping the low bit negates the constraint's literal.
  lits.push_back(FpBoundLit{nullptr, c->lit ^ uintptr_t(1)});
  for (const FpBoundElement* e : premises) {
    lits.push_back(make_pivot_lit(e, true));
  }
  if (q != &domain->bottom) {
    lits.push_back(make_pivot_lit(q, false));
  }
  // Sorting lets the same premises in another order find the same shared lemma. The constraint's
  // literal stays outside the sort so that it remains first, where the dump looks at it.
  std::sort(lits.begin() + 1, lits.end(), Lemma_lt);
  return hash_cons(new FpIntervalLemma(std::move(lits)));
}

// Takes over the caller's references to both premises. The pivot must occur in the clause of
// second and its negation in the clause of first.
FpIntervalProof* FpIntervalProofManager::new_res(FpIntervalProof* first, FpBoundLit pivot, FpIntervalProof* second) {
  return new FpIntervalRes(first, {FpProofStep(pivot, second)});
}

// Files a proof under the address of the constraint. A theory literal is its own hypothesis and
// leaves current alone; another constraint takes over current, so its analysis must have gone
// through end_proof before.
void FpIntervalProofManager::set_proof(const FpConstraint& c) {
  FpIntervalProof* p;
  if (const auto* t = dynamic_cast<const FpTLitConstraint*>(&c)) {
    p = new FpIntervalHyp(t->lit);
  } else {
    if (!current) {
      throw error("no proof was built for the constraint");
    }
    p = current;
    current = nullptr;
  }
  FpIntervalProof*& slot = proofs[&c];
  // A proof already filed under this address is replaced, and its reference dropped.
  proof::release(slot);
  slot = p;
}

// The returned pointer is borrowed from the table. Callers that store it in a node must incref it
// first, as add_res_proof does.
FpIntervalProof* FpIntervalProofManager::get_proof(const FpConstraint* c) {
  auto it = proofs.find(c);
  if (it == proofs.end() || !it->second) {
    throw error("the constraint has no proof");
  }
  return it->second;
}

// Starts an analysis from a clean state, dropping steps and a proof that an earlier one may have
// left behind.
void FpIntervalProofManager::begin_proof() {
  release_steps(chain);
  for (auto& entry : pending) {
    release_steps(entry.second);
  }
  pending.clear();
  marked.clear();
  proof::release(current);
  current = nullptr;
}

// Queues the step that replaces "not q" by "not p" in the clause being derived, where p implies q.
// It waits under pos until add_res_proof handles that position, or until end_proof.
void FpIntervalProofManager::add_marking_proof(std::size_t pos, FpBoundElement const* const& p,
                                               FpBoundElement const* const& q) {
  const FpBoundLit lq = make_pivot_lit(q, false);
  if (make_pivot_lit(p, false) == lq) {
    return;
  }
  FpIntervalLemma* l = new_tlemma(p, q);
  // Lemmas are shared, so equal pointers mean equal clauses. Queuing the same lemma twice would
  // make the second step fail, because the first has already removed "not q".
  if (marked.count(l)) {
    proof::release(l);
    return;
  }
  marked.insert(l);
  pending[pos].push_back(FpProofStep(lq, l));
}

// Appends the step that resolves on q, using the proof of the constraint that produced the bound.
// The conflict itself has the bottom element as q and an undefined pivot; it has to be added
// first, since end_proof ignores the pivot of the first step alone.
void FpIntervalProofManager::add_res_proof(std::size_t pos, FpBoundElement const* const& p,
                                           FpBoundElement const* const& q, const FpConstraint& reason,
                                           const std::vector<FpBoundElement const*>& premises) {
  const bool conflict = q == &domain->bottom;
  const FpBoundLit pivot = conflict ? boundlit_Undef : make_pivot_lit(q, false);
  FpIntervalProof* r;
  if (const auto* t = dynamic_cast<const FpTLitConstraint*>(&reason)) {
    FpIntervalProof* h = get_proof(t);
    proof::incref(h);
    // Resolving the lemma with the hypothesis removes the negated constraint literal, which leaves
    // "not some premise, or q".
    r = new_res(new_tlemma(q, premises, t), FpBoundLit{nullptr, t->lit}, h);
  } else {
    r = get_proof(&reason);
    proof::incref(r);
    if (!conflict) {
      const FpBoundLit d = make_pivot_lit(p, false);
      if (d != pivot) {
        // The reason concludes p; the lemma not p or q weakens it to q.
        r = new_res(new_tlemma(p, q), d, r);
      }
    }
  }
  // The queued steps go in before this one, because they bring in the negated bounds that
  // resolution at this position is meant to remove.
  auto it = pending.find(pos);
  if (it != pending.end()) {
    chain.insert(chain.end(), it->second.begin(), it->second.end());
    pending.erase(pos);
  }
  chain.push_back(FpProofStep(pivot, r));
}

// Packs the collected steps into one proof and leaves it in current, for set_proof,
// notify_redundant or set_unsat_proof to pick up.
void FpIntervalProofManager::end_proof() {
  proof::release(current);
  current = nullptr;
  // Steps whose position was never resolved on still belong to the proof: they account for the
  // stronger bounds left in the final clause.
  for (auto& entry : pending) {
    chain.insert(chain.end(), entry.second.begin(), entry.second.end());
  }
  pending.clear();
  if (chain.empty()) {
    throw error("a conflict analysis without steps has no proof");
  }
  // A lone step needs no resolution node; its premise already is the whole proof.
  if (chain.size() == 1) {
    current = chain[0].second;
  } else {
    FpIntervalProof* first = chain[0].second;
    current = new FpIntervalRes(first, std::vector<FpProofStep>(chain.begin() + 1, chain.end()));
  }
  // The references now belong to current, so the steps are cleared without being released.
  chain.clear();
}

// Weakens the conclusion of current from p to q by resolving it with "not p or q". The old proof's
// reference moves into the new node, so nothing is released here.
void FpIntervalProofManager::notify_redundant(FpBoundElement const* const& p, FpBoundElement const* const& q) {
  if (!current) {
    throw error("no proof to weaken");
  }
  // Everything is read from the elements now: they may die with the call.
  const FpBoundLit d = make_pivot_lit(p, false);
  current = new_res(new_tlemma(p, q), d, current);
}

// Moves current into unsat_proof, replacing an earlier one, and leaves current empty.
void FpIntervalProofManager::set_unsat_proof() {
  proof::release(unsat_proof);
  unsat_proof = current;
  current = nullptr;
}

void FpIntervalProofManager::debug_dump_proof(FpIntervalProof* p, std::ostream& out, int indent) {
  p->debug_dump_rec(out, indent, false);
}

void FpIntervalProofManager::debug_dump_proof(FpIntervalProof* p) {
  std::cout << "BEGIN PROOF\n";
  debug_dump_proof(p, std::cout, 0);
  std::cout << "\nEND PROOF" << std::endl;
}

// Gives a clause a canonical form, sorted and without duplicates, so that comparing two vectors
// compares sets of literals.
void FpIntervalProofManager::debug_sort_for_check(std::vector<FpBoundLit>& lits) {
  std::sort(lits.begin(), lits.end(), Lemma_lt);
  lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
}

// Recomputes the clause of each node from the leaves up and compares the root's with expected; a
// null expected asks for the empty clause. Hypotheses and lemmas are taken as given, and only the
// resolution steps are checked. An explicit stack avoids deep recursion on long proofs.
bool FpIntervalProofManager::debug_check_unsat_proof(FpIntervalProof* root, std::vector<FpBoundLit>* expected) {
  using Clause = std::vector<FpBoundLit>;
  hsh::HashMap<const FpIntervalProof*, Clause> clauses;
  bool ok = root != nullptr;
  std::vector<std::pair<const FpIntervalProof*, bool>> stack;
  if (ok) {
    stack.push_back({root, false});
  }
  while (ok && !stack.empty()) {
    auto [p, children_done] = stack.back();
    stack.pop_back();
    // A node shared by several parents can be on the stack more than once, but its clause is
    // computed a single time.
    if (clauses.find(p) != clauses.end()) {
      continue;
    }
    Clause c;
    if (const auto* h = dynamic_cast<const FpIntervalHyp*>(p)) {
      c.push_back(FpBoundLit{nullptr, h->lit});
    } else if (const auto* l = dynamic_cast<const FpIntervalLemma*>(p)) {
      c = l->lits;
    } else if (const auto* r = dynamic_cast<const FpIntervalRes*>(p)) {
      if (!children_done) {
        // The node goes back below its premises, so it is popped again once their clauses are
        // known.
        stack.push_back({p, true});
        for (auto it = r->chain.rbegin(); it != r->chain.rend() && ok; ++it) {
          ok = it->second != nullptr;
          if (ok) {
            stack.push_back({it->second, false});
          }
        }
        ok = ok && r->first;
        if (ok) {
          stack.push_back({r->first, false});
        }
        continue;
      }
      c = clauses.find(r->first)->second;
      for (const FpProofStep& s : r->chain) {
        const Clause& d = clauses.find(s.second)->second;
        const FpBoundLit np = s.first.negation();
        auto in_c = std::find(c.begin(), c.end(), np);
        // A step must remove the negated pivot from the clause so far and
        // the pivot from the premise's clause.
        if (s.first == boundlit_Undef || in_c == c.end() || std::find(d.begin(), d.end(), s.first) == d.end()) {
          ok = false;
          break;
        }
        // With c = {not a, not b}, pivot a and d = {a, not e}, the result is {not b, not e}.
        c.erase(std::remove(c.begin(), c.end(), np), c.end());
        for (const FpBoundLit& x : d) {
          if (x != s.first) {
            c.push_back(x);
          }
        }
        debug_sort_for_check(c);
      }
    } else {
      ok = false;
    }
    if (ok) {
      debug_sort_for_check(c);
      clauses[p] = c;
    }
  }
  Clause want = expected ? *expected : Clause();
  debug_sort_for_check(want);
  Clause got;
  if (ok) {
    got = clauses.find(root)->second;
    ok = got == want;
  }
  if (!ok) {
    std::cout << "ERROR, expected: ";
    if (!expected) {
      std::cout << "<empty>";
    }
    for (const FpBoundLit& l : want) {
      std::cout << l.to_str() << " ";
    }
    std::cout << std::endl << ", GOT: ";
    if (clauses.find(root) == clauses.end()) {
      std::cout << "<ill-formed proof>";
    }
    for (const FpBoundLit& l : got) {
      std::cout << l.to_str() << " ";
    }
    std::cout << std::endl;
  }
  return ok;
}

// Writes each distinct lemma reachable from root to its own SMT-LIB file in dir and returns how
// many there were. Each file asserts the negated lemma, so a solver that answers unsat confirms
// it.
std::size_t FpIntervalProofManager::debug_dump_lemmas(FpIntervalProof* root, const std::string& dir) {
  std::vector<const FpIntervalLemma*> found;
  hsh::HashSet<const FpIntervalProof*> seen;
  std::vector<const FpIntervalProof*> stack{root};
  while (!stack.empty()) {
    const FpIntervalProof* p = stack.back();
    stack.pop_back();
    if (!p || seen.count(p)) {
      continue;
    }
    seen.insert(p);
    if (const auto* r = dynamic_cast<const FpIntervalRes*>(p)) {
      stack.push_back(r->first);
      for (const FpProofStep& s : r->chain) {
        stack.push_back(s.second);
      }
    } else if (const auto* l = dynamic_cast<const FpIntervalLemma*>(p)) {
      found.push_back(l);
    }
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    // False is the neutral start of the disjunction, so a lemma without literals becomes false.
    const Term_* clause = manager->get_false_term();
    for (const FpBoundLit& b : found[i]->lits) {
      const TheoryLit l = b.to_lit(manager);
      const Term_* t = tlit_negated(l) ? manager->make_not(tlit_atom(l)) : tlit_atom(l);
      clause = manager->make_or(clause, t);
    }
    std::ostringstream text;
    text << ";; lemma: " << static_cast<const void*>(found[i]) << "\n";
    SmtLib2TermPrinter printer(manager, nullptr, std::string(), std::string(), true, nullptr);
    printer.print_formula(text, manager->make_not(clause));
    text << "(check-sat)\n";
    const std::string path = dir + "/iclemma_" + std::to_string(i) + ".smt2";
    // A new file only: an existing file or a planted link is not written
    // through.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      throw error("cannot create the lemma file " + path + ": " + std::strerror(errno));
    }
    const std::string s = text.str();
    std::size_t done = 0;
    // write may accept only part of the text, so the loop continues from the first byte not yet
    // written. An interrupted call is repeated, while a result of zero counts as a failure and
    // cannot loop forever.
    while (done < s.size()) {
      const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        ::close(fd);
        throw error("cannot write the lemma file " + path);
      }
      done += std::size_t(n);
    }
    // Some file systems report a failed write only at close, so its result is checked too.
    if (::close(fd) != 0) {
      throw error("cannot write the lemma file " + path);
    }
  }
  return found.size();
}

}  // namespace zolt::fp
