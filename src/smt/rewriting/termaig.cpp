// The AIG round trip: terms to graph literals and back, both iterative with a
// per-call cache so that shared structure is translated once.

#include "smt/rewriting/termaig.h"

#include <sstream>
#include <vector>

namespace zolt {

// Translates the connectives of a term into and-inverter literals and reads a literal back into a
// term. Both directions walk an explicit stack and leave an entry in place until its children are
// in the cache, so deep terms do not exhaust the call stack. Terms outside the handled connectives
// become graph inputs. The two maps that pair them with indices outlive a single call, which lets
// aig2term recover them. The graph manager is either the caller's or one owned here.
TermAigSimplifier::TermAigSimplifier(TermManager* m, AigManager* aig)
    : mgr_(m), own_aig_(aig ? nullptr : new AigManager()), aig_(aig ? aig : own_aig_.get()) {}

// Out of line: the AigManager is complete here.
TermAigSimplifier::~TermAigSimplifier() = default;

unsigned long TermAigSimplifier::aig_var(const Term_* t) {
  auto it = term_to_var_.find(t);
  if (it != term_to_var_.end()) {
    return aig_->aig_var(it->second);
  }
  // Both maps get the same pair, so the two directions agree; indices count up from 1 and are not
  // reused.
  int32_t v = next_var_;
  var_to_term_.insert({v, t});
  term_to_var_.insert({t, v});
  ++next_var_;
  return aig_->aig_var(v);
}

const Term_* TermAigSimplifier::aig_term(int var) const {
  auto it = var_to_term_.find(var);
  if (it == var_to_term_.end()) {
    throw error("AIG variable " + std::to_string(var) + " is not bound to a term");
  }
  return it->second;
}

unsigned long TermAigSimplifier::term2aig(const Term_* t) {
  using Aig = AigManager::Aig;
  hsh::HashMap<const Term_*, Aig> cache;
  // Seeding the constants keeps them from falling through to aig_var and becoming ordinary inputs.
  cache.insert({mgr_->get_true_term(), aig_->aig_true()});
  cache.insert({mgr_->get_false_term(), aig_->aig_false()});
  std::vector<const Term_*> stack{t};
  Aig lits[2] = {0, 0};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    // A term shared by several parents can be on the stack more than once; the later copies are
    // dropped here.
    if (cache.count(u)) {
      stack.pop_back();
      continue;
    }
    SymbolTag::tag tag = mgr_->get_tag(u->get_symbol());
    Aig l;
    if ((tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT || tag == SymbolTag::IFF) &&
        u->get_arity() > 0) {
      bool pushed = false;
      for (std::size_t i = 0, n = u->get_arity(); i < n && i < 2; ++i) {
        auto it = cache.find(u->get_child(i));
        if (it == cache.end()) {
          stack.push_back(u->get_child(i));
          pushed = true;
        } else {
          lits[i] = it->second;
        }
      }
      // u stays on the stack below its children and is taken up again once they are cached; only
      // then are the collected literals used.
      if (pushed) {
        continue;
      }
      Aig l0 = lits[0];
      Aig l1 = lits[1];
      switch (tag) {
        case SymbolTag::AND:
          l = aig_->aig_and(l0, l1);
          break;
        case SymbolTag::OR:
          // The graph has only conjunction and negation, so a or b is built as not (not a and not
          // b).
          l = AigManager::aig_not(aig_->aig_and(AigManager::aig_not(l0), AigManager::aig_not(l1)));
          break;
        case SymbolTag::NOT:
          l = AigManager::aig_not(l0);
          break;
        default: {
          // a iff b becomes not (not (a and b) and not (not a and not b)). With a true and b false
          // both inner conjunctions are false, so the outer one is true and the result is false.
          Aig aig_not_l0 = AigManager::aig_not(aig_->aig_and(l0, l1));
          l = AigManager::aig_not(aig_->aig_and(
              aig_not_l0, AigManager::aig_not(aig_->aig_and(AigManager::aig_not(l0), AigManager::aig_not(l1)))));
          break;
        }
      }
    } else {
      // The arguments of an atom are not visited, so connectives beneath it stay as they are.
      l = aig_var(u);
    }
    cache.insert({u, l});
    stack.pop_back();
  }
  return cache.find(t)->second;
}

TermAigSimplifier::Connectives TermAigSimplifier::boolean() const {
  return {SymbolTag::AND,         SymbolTag::NOT,        &TermManager::make_and, &TermManager::make_or,
          &TermManager::make_not, mgr_->get_true_term(), mgr_->get_false_term()};
}

TermAigSimplifier::Connectives TermAigSimplifier::one_bit() const {
  return {SymbolTag::BV_AND,         SymbolTag::BV_NOT,          &TermManager::make_bv_and, &TermManager::make_bv_or,
          &TermManager::make_bv_not, mgr_->make_bv_number(1, 1), mgr_->make_bv_number(0, 1)};
}

const Term_* TermAigSimplifier::aig2term(unsigned long lit, const Connectives& c) {
  using Aig = AigManager::Aig;
  hsh::HashMap<Aig, const Term_*> cache;
  cache.insert({aig_->aig_true(), c.one});
  cache.insert({aig_->aig_false(), c.zero});
  std::vector<Aig> stack{lit};
  auto tag = [this](const Term_* t) { return mgr_->get_tag(t->get_symbol()); };
  while (!stack.empty()) {
    Aig x = stack.back();
    if (cache.count(x)) {
      stack.pop_back();
      continue;
    }
    const Term_* r;
    // A negated literal is resolved through its positive one, so a node and its negation share one
    // translated term.
    if (AigManager::is_negated(x)) {
      Aig p = AigManager::positive(x);
      auto it = cache.find(p);
      if (it == cache.end()) {
        stack.push_back(p);
        continue;
      }
      const Term_* s = it->second;
      // not (not a and not b) reads back as the disjunction it came from.
      if (tag(s) == c.and_tag && tag(s->get_child(0)) == c.not_tag && tag(s->get_child(1)) == c.not_tag) {
        r = (mgr_->*c.make_or)(s->get_child(0)->get_child(0), s->get_child(1)->get_child(0));
      } else {
        r = (mgr_->*c.make_not)(s);
      }
    } else if (!AigManager::is_and(x)) {
      // For an input node, left holds the variable index rather than a child literal.
      r = aig_term(static_cast<int>(static_cast<int64_t>(AigManager::get_node(x)->left)));
    } else {
      Aig c0 = AigManager::get_node(x)->left;
      Aig c1 = AigManager::get_node(x)->right;
      bool pushed = false;
      if (!cache.count(c0)) {
        stack.push_back(c0);
        pushed = true;
      }
      if (!cache.count(c1)) {
        stack.push_back(c1);
        pushed = true;
      }
      if (pushed) {
        continue;
      }
      r = (mgr_->*c.make_and)(cache.find(c0)->second, cache.find(c1)->second);
    }
    cache.insert({x, r});
    stack.pop_back();
  }
  return cache.find(lit)->second;
}

std::string TermAigSimplifier::aig2str(unsigned long lit) const {
  std::ostringstream out;
  out << aig_->aig2str(lit) << "\n";
  for (const auto& entry : var_to_term_) {
    out << entry.first << " --> " << entry.second->to_shallow_str() << "\n";
  }
  return out.str();
}

}  // namespace zolt
