// Unconstrained-term elimination: the parent table of a formula, the worklist
// that climbs from free constants to the applications they can steer, the
// rewriting to proxies, restoration of definitions and the undo trail.

#include "smt/rewriting/freecoder.h"
#include "smt/terms/termstream.h"
#include "smt/rewriting/freecodertest.h"

#include <string>

namespace zolt {

FreeCoder::test_fun::~test_fun() = default;

bool apply_freerulers(std::vector<FreeCoder::test_fun*>& tests, const Term_* t, bool during_coding) {
  for (FreeCoder::test_fun* f : tests) {
    if ((*f)(t, during_coding)) {
      return true;
    }
  }
  return false;
}

// The definition is looked up at each call, because declare_replaceable pushes the step before
// evaluate_according_to_replacabe_terms has entered the proxied form. Null means that the proxy
// has no entry, as after a pop has undone its declaration.
const Term_* FreeCoder::FreeCodeRewriteStep::dst() const {
  auto it = coder_->proxied_terms.find(proxy_);
  return it == coder_->proxied_terms.end() ? nullptr : it->second;
}

FreeCoder::FreeCoder(TermManager* mgr, RewriteStack* stack) : term_manager(mgr), rewrite_stack(stack) {
  // The tests are asked in this order and belong to the coder, which deletes them in its
  // destructor; the rewrite stack is only borrowed.
  tests.push_back(new BVFreeCoderTest(mgr, this));
  tests.push_back(new BoolFreeCoderTest(mgr, this));
  tests.push_back(new ArrayFreeCoderTest(mgr, this));
}

FreeCoder::~FreeCoder() {
  for (test_fun* f : tests) {
    delete f;
  }
}

// Frees the default logger and borrows l, which must not be null, since log dereferences it
// without a check, and must stay alive as long as the coder logs.
void FreeCoder::set_logger(Logger* l) {
  own_logger.reset();
  logger = l;
}

Logger& FreeCoder::log(int level) { return (*logger)("FREECODER") << loglevel(level) << "FREECODER - "; }

// --------------------------------------------------------------- predicates

bool FreeCoder::is_replaceable(const Term_* t) const {
  // A constant counts as replaceable until it enters appeared_terms, an application only once it
  // has been declared so. A pop can reverse either state.
  if (is_constant(t)) {
    return appeared_terms.count(t) == 0;
  }
  return replaceable_terms.count(t) != 0;
}

// Counts distinct live parents and stops at the second. No parent gives true and null, one gives
// true and that parent, two or more give false and null. A term used twice by one parent has a
// single entry, so in bvadd(a, a) the constant a has one parent.
bool FreeCoder::has_lt_two_parents_in_this_session(const Term_* t, const Term_*& parent) {
  parent = nullptr;
  int live = 0;
  for (const auto& entry : parent_table[t]) {
    if (entry.second) {
      if (++live >= 2) {
        parent = nullptr;
        return false;
      }
      parent = entry.first;
    }
  }
  return true;
}

// Free means replaceable and used by exactly one live parent; the root has no parent and so is not
// free. The answer changes as parents are removed during a call, so it has to be asked anew rather
// than kept.
bool FreeCoder::is_free_in_this_session(const Term_* t) {
  const Term_* parent = nullptr;
  if (!is_replaceable(t) || !has_lt_two_parents_in_this_session(t, parent) || !parent) {
    return false;
  }
  if (is_constant(t) && !proxied_terms.count(t)) {
    proxied_terms.insert({t, t});
    // A pop must take the entry back, or the constant would still pass
    // for unconstrained in the assertions that remain.
    undo_trail.push_back({PROXIED, t, nullptr});
  }
  return true;
}

bool FreeCoder::can_be_declared_replaceable(const Term_* t) {
  // The climb asks this only when is_replaceable is false, while the constant branch needs it to
  // be true. So a constant never gets as far as declare_replaceable.
  if (is_constant(t)) {
    return is_free_in_this_session(t);
  }
  return apply_freerulers(tests, t, true);
}

bool FreeCoder::child_still_frees_parent_in_current_session(const Term_* child, const Term_* parent) const {
  auto it = freed_parent_proxy.find(child);
  return it != freed_parent_proxy.end() && it->second == parent && !restored_terms.count(child);
}

// Asking about an absent pair enters it as false, which reads the same as a removed parent.
bool FreeCoder::is_still_a_child_of_term_in_this_session(const Term_* c, const Term_* p) { return parent_table[c][p]; }

void FreeCoder::remove_from_parent_list_for_this_session(const Term_* c, const Term_* p) { parent_table[c][p] = false; }

// The deque gives the order and the set the membership test; they must change together, or
// is_in_queue would let duplicates in or keep a term out for good. Callers check is_in_queue
// first.
void FreeCoder::enqueue(const Term_* t) {
  work_queue.push_back(t);
  queued_terms.insert(t);
}

// The queue must not be empty. A term taken out may be queued again, which happens when it loses a
// parent later.
const Term_* FreeCoder::dequeue() {
  const Term_* t = work_queue.front();
  work_queue.pop_front();
  queued_terms.erase(t);
  return t;
}

bool FreeCoder::is_proxy_for_unconstrained_term(const Term_* t) const { return proxied_terms.count(t) != 0; }

// ------------------------------------------------------------------ sessions

void FreeCoder::open_session() {
  // Zero marks the first call of the session, the one that applies earlier replacements and
  // computes the constraints to restore.
  coding_calls = 0;
  session_constraints = term_manager->get_true_term();
}

void FreeCoder::close_session(const Term_*& restored) {
  // With no session open the pointer is null, and the caller still gets true.
  restored = session_constraints ? session_constraints : term_manager->get_true_term();
  log(2) << "Restoring the following constraints: " << restored->to_shallow_str() << " .." << endlog;
  session_constraints = nullptr;
  // The session's constants and proxies count as appeared only from here on; entered sooner, a
  // fresh constant would fail is_replaceable while its formula is still being coded. Only a first
  // insertion goes on the trail, so a pop does not erase an entry made before its backtrack point.
  for (const Term_* t : session_terms) {
    if (appeared_terms.insert(t).second) {
      undo_trail.push_back({APPEARED, t, nullptr});
    }
  }
  session_terms.clear();
}

// ------------------------------------------------------------------ coding

// Each distinct subterm is entered once; its arguments get it as a parent,
// however often they occur in it.
void FreeCoder::build_parent_table(const Term_* formula) {
  TermSet seen;
  std::vector<const Term_*> stack{formula};
  seen.insert(formula);
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    for (const Term_* a : *u) {
      parent_table[a][u] = true;
      if (seen.insert(a).second) {
        stack.push_back(a);
      }
    }
  }
}

const Term_* FreeCoder::operator()(const Term_* formula) {
  // These four tables belong to a single formula. The replaceable terms, their definitions and the
  // links to freed parents carry over from call to call until a pop takes them back.
  parent_table.clear();
  declared_this_call.clear();
  free_children.clear();
  new_proxies.clear();
  // Terms replaced in earlier sessions become their proxies first. If bvadd(a, b) already has the
  // proxy p, a new formula containing that sum mentions p instead, and a need not be restored on
  // its account.
  if (coding_calls == 0 && !freed_parent_proxy.empty()) {
    formula = evaluate_according_to_replacabe_terms(formula);
  }
  build_parent_table(formula);
  std::vector<const Term_*> free_candidates;
  std::vector<const Term_*> restore_candidates;
  std::vector<const Term_*> keys;
  // The keys are copied because the checks below index parent_table with [], which can add a row
  // during an iteration. The formula itself has no parent and is not among them.
  for (const auto& entry : parent_table) {
    keys.push_back(entry.first);
  }
  std::size_t visits = 2 * (keys.size() + 1);
  // A constant that is the whole formula has no parent, but it occurs all
  // the same: it must not pass for fresh in a later session, and if it had
  // freed a term, that term's definition must come back.
  if (is_constant(formula)) {
    keys.push_back(formula);
  }
  for (const Term_* c : keys) {
    if (!is_constant(c)) {
      continue;
    }
    if (!appeared_terms.count(c)) {
      session_terms.insert(c);
      if (is_free_in_this_session(c)) {
        free_candidates.push_back(c);
      }
    }
    // This constant freed a term earlier and is now mentioned again, so its value can no longer be
    // chosen for that term alone.
    if (freed_parent_proxy.count(c)) {
      restore_candidates.push_back(c);
    }
  }
  // Restoration uses the same queue as the climb and drains it. It must finish before the free
  // candidates are queued, or they would be handled as terms to restore.
  if (coding_calls == 0) {
    for (const Term_* c : restore_candidates) {
      if (!is_in_queue(c) && !restored_terms.count(c)) {
        enqueue(c);
      }
    }
    session_constraints = calculate_constraints_that_must_be_restored();
  }
  for (const Term_* c : free_candidates) {
    if (!is_in_queue(c)) {
      enqueue(c);
    }
  }
  const Term_* result = replace_replaceable_terms(formula);
  log(2) << "We can replace " << declared_this_call.size() << " / " << visits << " .." << endlog;
  log(2) << "We can replace: " << endlog;
  for (const Term_* p : new_proxies) {
    log(2) << outtermtext(p) << " <== " << proxied_terms.find(p)->second->to_shallow_str() << endlog;
  }
  ++coding_calls;
  return result;
}

const Term_* FreeCoder::replace_replaceable_terms(const Term_* root) {
  // Take bvult(bvadd(a, b), c) with three fresh constants, queued in that order: a queues the
  // bvadd, b finds it queued already, and c queues the bvult. The bvadd has a free argument, so it
  // is declared and, having one parent, is free itself. The bvult then has two free sides and is
  // declared too, and the evaluation at the end returns its proxy.
  while (!work_queue.empty()) {
    const Term_* t = dequeue();
    const Term_* parent = nullptr;
    if (is_replaceable(t) || !can_be_declared_replaceable(t)) {
      // A term no longer under any live parent is out of the formula:
      // its arguments lose it as a parent and may become free. A null
      // parent also comes back for two or more parents, so the count
      // must be below two as well.
      if (has_lt_two_parents_in_this_session(t, parent) && !parent && t != root) {
        for (const Term_* c : *t) {
          if (is_still_a_child_of_term_in_this_session(c, t)) {
            remove_from_parent_list_for_this_session(c, t);
            if (!is_in_queue(c)) {
              enqueue(c);
            }
          }
        }
      }
    } else {
      declare_replaceable(t);
      // The arguments that did not free t vanish with it.
      for (const Term_* c : *t) {
        // When bvadd(a, g) is replaced thanks to a, the term g loses a parent. It may now be down
        // to one, which can make it free, or to none, which takes it out of the formula, so it is
        // looked at again.
        if (!is_free_in_this_session(c) && is_still_a_child_of_term_in_this_session(c, t)) {
          remove_from_parent_list_for_this_session(c, t);
          const Term_* other = nullptr;
          if (has_lt_two_parents_in_this_session(c, other) && !is_in_queue(c)) {
            enqueue(c);
          }
        }
      }
    }
    if (is_free_in_this_session(t)) {
      // The freeness check does not hand out the parent, so it is fetched here. A parent already
      // declared replaceable needs no second visit.
      has_lt_two_parents_in_this_session(t, parent);
      if (parent && !is_replaceable(parent) && !is_in_queue(parent)) {
        enqueue(parent);
      }
    }
  }
  return evaluate_according_to_replacabe_terms(root);
}

const Term_* FreeCoder::return_proxy_for_unconstrained_term(const Term_* t) {
  auto it = proxy_of.find(t);
  if (it != proxy_of.end()) {
    return it->second;
  }
  // The proxy gets the sort of the term, so that it can take the term's place in any application.
  std::string name = ".free_" + std::to_string(t->get_id()) + "_";
  const Symbol* s =
      term_manager->make_symbol(term_manager->get_unused_symbol_name(name), t->get_symbol()->get_output_type());
  const Term_* p = term_manager->make_constant(s);
  proxy_of.insert({t, p});
  return p;
}

// Only bookkeeping happens here; the formula is rewritten later in one pass. The free arguments
// are noted now, because later removals of parents can change what is_free_in_this_session says
// about them.
void FreeCoder::declare_replaceable(const Term_* t) {
  log(2) << t->to_shallow_str() << " (" << t->get_id() << ") is replaceable " << endlog;
  replaceable_terms.insert(t);
  const Term_* p = return_proxy_for_unconstrained_term(t);
  declared_this_call[t] = p;
  std::vector<const Term_*>& children = free_children[t];
  children.clear();
  for (const Term_* c : *t) {
    if (is_free_in_this_session(c)) {
      log(2) << c->to_shallow_str() << " is a free child responsible for this .." << endlog;
      children.push_back(c);
    }
  }
  new_proxies.push_back(p);
  rewrite_stack->push_rewrite(FreeCodeRewriteStep(this, p));
  // The proxy is itself a constant. It joins appeared_terms when the session closes, so a later
  // session does not take it for fresh.
  session_terms.insert(p);
  undo_trail.push_back({DECLARED, p, t});
}

const Term_* FreeCoder::evaluate_according_to_replacabe_terms(const Term_* root) {
  TermMap cache;
  std::vector<const Term_*> stack{root};
  std::vector<const Term_*> args;
  // Arguments are finished before the term that uses them, on an explicit stack, so deep terms do
  // not exhaust the call stack. A term shared by two parents can be stacked twice; the cache
  // settles the second visit.
  while (!stack.empty()) {
    const Term_* t = stack.back();
    if (cache.count(t)) {
      stack.pop_back();
      continue;
    }
    bool pushed = false;
    for (const Term_* a : *t) {
      if (!cache.count(a)) {
        stack.push_back(a);
        pushed = true;
      }
    }
    if (pushed) {
      continue;
    }
    stack.pop_back();
    args.clear();
    bool same = true;
    for (const Term_* a : *t) {
      const Term_* r = cache.find(a)->second;
      same = same && r == a;
      args.push_back(r);
    }
    const Term_* e = same ? t : term_manager->make_term(t->get_symbol(), args);
    // A fresh constant counts as replaceable but stands for itself, so only applications go on to
    // a proxy.
    if (!is_replaceable(t) || is_constant(t)) {
      cache.insert({t, e});
      continue;
    }
    const Term_* p = return_proxy_for_unconstrained_term(t);
    cache.insert({t, p});
    // The definition uses rewritten arguments. In bvult(bvadd(a, b), c), with p for the sum and q
    // for the comparison, q stands for bvult(p, c). The links made below lead from a and b to p,
    // and from p and c to q; their keys are the constants a later formula can mention.
    proxied_terms[p] = e;
    for (const Term_* k : free_children[t]) {
      freed_parent_proxy[cache.find(k)->second] = p;
    }
  }
  return cache.find(root)->second;
}

// ------------------------------------------------------------- restoration

void FreeCoder::collect_constants(const Term_* t, std::vector<const Term_*>& out) {
  TermSet seen{};
  std::vector<const Term_*> stack{t};
  seen.insert(t);
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (is_constant(u)) {
      out.push_back(u);
    }
    for (const Term_* a : *u) {
      if (seen.insert(a).second) {
        stack.push_back(a);
      }
    }
  }
}

// p must have an entry in proxied_terms, since the look-up is not checked. A constant standing for
// itself has no definition to add, but is marked all the same, so that it is not queued again. For
// a proxy the mark also turns its rewrite step inactive.
void FreeCoder::restore_unconstraint_formula_for_proxy(const Term_* p, const Term_*& acc) {
  restored_terms.insert(p);
  const Term_* e = proxied_terms.find(p)->second;
  if (e != p) {
    const Term_* def = p->get_symbol()->get_output_type() == term_manager->get_bool_type()
                           ? term_manager->make_iff(e, p)
                           : term_manager->make_equal(e, p);
    log(2) << "restoring the constraint for " << outtermtext(p) << " <== " << def->to_shallow_str() << endlog;
    acc = term_manager->make_and(acc, def);
  }
  undo_trail.push_back({RESTORED, p, nullptr});
}

const Term_* FreeCoder::calculate_constraints_that_must_be_restored() {
  const Term_* acc = term_manager->get_true_term();
  std::vector<const Term_*> constants;
  while (!work_queue.empty()) {
    const Term_* u = dequeue();
    restore_unconstraint_formula_for_proxy(u, acc);
    // Upwards: u is no longer tied to the one parent it freed, so that parent is considered for
    // restoration as well.
    auto up = freed_parent_proxy.find(u);
    if (up != freed_parent_proxy.end()) {
      const Term_* parent = up->second;
      const Term_* e = proxied_terms.find(parent)->second;
      if (!apply_freerulers(tests, e, false) && !is_in_queue(parent) && !restored_terms.count(parent)) {
        enqueue(parent);
      }
    }
    constants.clear();
    collect_constants(proxied_terms.find(u)->second, constants);
    for (const Term_* c : constants) {
      auto it = freed_parent_proxy.find(c);
      // Downwards: a definition brings its constants back. If c lost bvadd(a, c) as a parent and
      // then freed another term, restoring the sum gives c a second use, so c must be queued too.
      if (it != freed_parent_proxy.end() && it->second != u && !is_in_queue(c) && !restored_terms.count(c)) {
        enqueue(c);
      }
    }
  }
  return acc;
}

// ---------------------------------------------------------------- backtracking

void FreeCoder::push_backtrack_point() {
  log(2) << "pushing bt point " << endlog;
  undo_trail.push_back({BACKTRACK_POINT, nullptr, nullptr});
}

void FreeCoder::pop_backtrack_point() {
  log(2) << "poping bt point " << endlog;
  // Steps are undone newest first, and the latest backtrack point is dropped with them. With no
  // such point on the trail, everything is undone.
  while (!undo_trail.empty()) {
    UndoStep step = undo_trail.back();
    undo_trail.pop_back();
    if (step.kind == BACKTRACK_POINT) {
      return;
    }
    undo(step);
  }
}

void FreeCoder::undo(const UndoStep& step) {
  switch (step.kind) {
    // Afterwards dst() of the proxy's rewrite step gives null. The entry in proxy_of stays, so
    // declaring the term again yields the same proxy.
    case DECLARED:
      replaceable_terms.erase(step.declared);
      proxied_terms.erase(step.term);
      freed_parent_proxy.erase(step.term);
      log(2) << "The term proxied by " << outtermtext(step.term) << " is no longer replacable .." << endlog;
      break;
    case RESTORED:
      restored_terms.erase(step.term);
      log(2) << "The constraints corresponding to " << outtermtext(step.term) << " are no longer restored .." << endlog;
      break;
    // Once out of appeared_terms the constant passes is_replaceable again, so its link to the term
    // it had freed has to go at the same time.
    case APPEARED:
      appeared_terms.erase(step.term);
      freed_parent_proxy.erase(step.term);
      log(2) << outtermtext(step.term) << " will be considered a fresh var again .." << endlog;
      break;
    case PROXIED:
      proxied_terms.erase(step.term);
      break;
    default:
      break;
  }
}

}  // namespace zolt
