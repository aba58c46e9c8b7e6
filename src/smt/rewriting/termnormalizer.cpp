// The rewrite engine: rule tables, the cached root step and the iterative
// full normalisation.

#include "smt/rewriting/termnormalizer.h"
#include "smt/terms/termstream.h"

namespace zolt {

namespace {

// Counts a nested norm_single for as long as it runs, also when a rule
// throws.
class NestingGuard {
 public:
  explicit NestingGuard(std::size_t& n) : n_(n) { ++n_; }
  ~NestingGuard() { --n_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  std::size_t& n_;
};

}  // namespace

TermNormalizer::TermNormalizer(TermManager* m) : mgr_(m), own_logger_(new Logger()), logger_(own_logger_.get()) {}

TermNormalizer::~TermNormalizer() {
  // groups_ holds the EQ rules a second time, so they are deleted through rules_ alone.
  for (auto& entry : rules_) {
    for (norm_fun* r : entry.second) {
      delete r;
    }
  }
  for (global_norm_fun* g : global_rules_) {
    delete g;
  }
  for (session_fun* h : sessions_) {
    delete h;
  }
}

void TermNormalizer::set_logger(Logger* l) {
  // The supplied logger is not owned here and has to stay valid for as long as messages are
  // written.
  own_logger_.reset();
  logger_ = l;
}

Logger& TermNormalizer::log(int level) { return (*logger_)("NORM") << loglevel(level) << "TermNormalizer - "; }

void TermNormalizer::register_rule(norm_fun* r) {
  SymbolTag::tag tag = r->get_applicant();
  rules_[tag].push_back(r);
  // normalize looks up equalities by the group of their operand type, so an EQ rule is also filed
  // under its own group.
  if (tag == SymbolTag::EQ) {
    groups_[r->get_group()].push_back(r);
  }
}

void TermNormalizer::register_global_rule(global_norm_fun* g) { global_rules_.push_back(g); }

void TermNormalizer::register_session_handler(session_fun* h) { sessions_.push_back(h); }

TermNormalizer::norm_group TermNormalizer::group_of(const TermManager* m, const Term_* eq) {
  // The type of the left side decides for the whole equality; floating-point types share the group
  // of the bit-vectors.
  const Type* t = eq->get_child(0)->get_symbol()->get_output_type();
  if (t == m->get_real_type() || t == m->get_int_type()) {
    return GROUP_ARITH;
  }
  const std::vector<const Type*>& c = t->get_components();
  if (c.size() == 2 && (c[0] == m->get_bv_marker_type() || c[0] == m->get_fp_marker_type())) {
    return GROUP_BV;
  }
  if (c.size() == 3 && c[0] == m->get_array_marker_type()) {
    return GROUP_ARRAY;
  }
  return GROUP_OTHER;
}

const Term_* TermNormalizer::normalize(const Term_* t) {
  if (t->get_arity() == 0) {
    return t;
  }
  SymbolTag::tag tag = mgr_->get_tag(t->get_symbol());
  const std::vector<norm_fun*>* candidates = nullptr;
  if (tag == SymbolTag::EQ) {
    auto it = groups_.find(group_of(mgr_, t));
    if (it != groups_.end()) {
      candidates = &it->second;
    }
  } else {
    auto it = rules_.find(tag);
    if (it != rules_.end()) {
      candidates = &it->second;
    }
  }
  if (!candidates) {
    return t;
  }
  for (norm_fun* rule : *candidates) {
    const Term_* out = t;
    // Rules are tried in registration order and the first to produce a different term wins; one
    // that reports success but hands back t counts as not having fired.
    if ((*rule)(mgr_, t, &out) && out != t) {
      log(3) << "normalizing with " << rule->get_signature() << '\n'
             << outshallowterm(mgr_, t) << " ===> " << outshallowterm(mgr_, out) << '\n'
             << endlog;
      return out;
    }
  }
  return t;
}

// Records the step from t to r; t mapped to itself marks a normal form. With a to b and b to c
// already stored, entering c to a walks a, b, c, meets t again and throws before the loop is
// stored. find_in_cache relies on this, since it would never end on a loop of several terms.
void TermNormalizer::enter(const Term_* t, const Term_* r) {
  if (r != t) {
    // The existing entries form no loop, so a new one closes a loop
    // exactly when the chain from r leads back to t.
    for (const Term_* u = r;;) {
      const Term_* next = cached(u);
      if (!next || next == u) {
        break;
      }
      u = next;
      if (u == t) {
        throw error("rewrite rules loop on " + t->to_shallow_str());
      }
    }
  }
  cache_.set(t, r);
}

const Term_* TermNormalizer::norm_single(const Term_* t) {
  if (cached(t)) {
    return find_in_cache(t);
  }
  // A rule that builds terms can come back here through the term manager's hook; the limit turns
  // endless recursion into an error.
  if (nesting_ >= NESTING_LIMIT) {
    throw error("rewrite rules nest too deeply on " + t->to_shallow_str());
  }
  const Term_* r;
  {
    NestingGuard guard(nesting_);
    r = normalize(t);
  }
  // An unchanged t is left out of the cache: an entry to itself would tell run that t is finished,
  // though its arguments have not been looked at.
  if (r != t) {
    enter(t, r);
  }
  return r;
}

const Term_* TermNormalizer::find_in_cache(const Term_* t) const {
  for (;;) {
    const Term_* next = cached(t);
    if (!next || next == t) {
      return t;
    }
    t = next;
  }
}

const Term_* TermNormalizer::operator()(const Term_* t) {
  log(4) << "normalizing ..." << endlog;
  for (session_fun* h : sessions_) {
    h->begin();
  }
  const Term_* result;
  try {
    result = run(t);
  } catch (...) {
    // The entries made so far are correct; the unfinished terms are
    // dropped so that a failed run does not replay into the next one.
    stack_.clear();
    end_sessions();
    throw;
  }
  end_sessions();
  log(4) << "done normalizing" << endlog;
  return result;
}

void TermNormalizer::end_sessions() {
  // Handlers end in the reverse of the order in which they began.
  for (std::size_t i = sessions_.size(); i-- > 0;) {
    sessions_[i]->end();
  }
}

const Term_* TermNormalizer::run(const Term_* t) {
  const Term_* cur = t;
  for (global_norm_fun* g : global_rules_) {
    // Each global rule gets one try at the root, and its tag is compared with the term that the
    // earlier rules left.
    if (g->get_applicant() != mgr_->get_tag(cur->get_symbol())) {
      continue;
    }
    const Term_* out = cur;
    if ((*g)(mgr_, cur, &out)) {
      log(3) << "normalizing with " << g->get_signature() << endlog;
      log(4) << " :=\n" << outshallowterm(mgr_, cur) << " ===> " << outshallowterm(mgr_, out) << endlog;
      cur = out;
    }
  }

  std::size_t rewrites = 0;
  stack_.push_back(cur);
  while (!stack_.empty()) {
    const Term_* u = stack_.back();
    if (cached(u)) {
      stack_.pop_back();
      continue;
    }
    bool pushed = false;
    for (const Term_* a : *u) {
      if (!cached(a)) {
        stack_.push_back(a);
        pushed = true;
      }
    }
    if (pushed) {
      continue;
    }
    args_.clear();
    bool changed = false;
    for (const Term_* a : *u) {
      const Term_* na = find_in_cache(a);
      changed |= na != a;
      args_.push_back(na);
    }
    const Term_* u2 = changed ? mgr_->make_term(u->get_symbol(), args_) : u;
    const Term_* r = normalize(u2);
    // Every rewrite of a terminating rule set leads to a new term; a run
    // that keeps rewriting past the limit is taken to be going round.
    if (r != u && ++rewrites > rewrite_limit_) {
      throw error("rewrite limit of " + std::to_string(rewrite_limit_) + " steps reached");
    }
    enter(u, r);
    // u stays on the stack under r and is dropped as cached once r is done. If f(a) turned into
    // f(b) because a became b, f(b) is visited next, and when no rule applies to it, it is entered
    // to itself and ends the chain.
    stack_.push_back(r);
  }
  return find_in_cache(cur);
}

}  // namespace zolt
