// The AIG engines' sequential model: loading from AIGER with the fairness
// degeneralisation, the derived relations, copying and debug dumps.
#include "aig/model/model.h"

#include <algorithm>
#include <iostream>

#include "kit/Assert.h"

namespace brenlox {

// Holds a sequential circuit as literals of one owned AIG manager and turns it into formulas for
// the engines. Loading from AIGER builds gates first, then latches, then properties, and rewrites
// each justice property into a single signal with added monitor latches. Each latch gets a
// separate next-state variable, which trans_relation ties to the latch's next-state function.
// Literals mean something only within their manager, so copy_to rebuilds the nodes in a new one
// while transfer_to hands the manager over. Properties own their witness and fairness lists and
// copy them in full.
Property::Property(const Property& other) : lit(other.lit), kind(other.kind), status(other.status) {
  if (other.witness) witness = std::make_unique<AigListList>(*other.witness);
  if (other.fairness) fairness = std::make_unique<FairnessList>(*other.fairness);
}

// Builds new lists rather than filling the old ones, so pointers obtained earlier from get_witness
// or get_fairness do not survive an assignment.
Property& Property::operator=(const Property& other) {
  if (this == &other) return *this;
  lit = other.lit;
  kind = other.kind;
  status = other.status;
  witness = other.witness ? std::make_unique<AigListList>(*other.witness) : nullptr;
  fairness = other.fairness ? std::make_unique<FairnessList>(*other.fairness) : nullptr;
  return *this;
}

// Refills an existing list in place, so a pointer from get_witness stays valid and sees the new
// contents.
void Property::set_witness(const AigListList& w) {
  if (!witness) witness = std::make_unique<AigListList>();
  *witness = w;
}

void Property::set_fairness(const FairnessList& f) {
  if (!fairness) fairness = std::make_unique<FairnessList>();
  *fairness = f;
}

// The constraint starts as constant true, the neutral element for add_aiger_constraint.
Model::Model(const Options* opts) : aigmgr_(std::make_unique<AigManager>()), options_(opts) {
  constraint_ = aigmgr_->aig_true();
}

Model::~Model() = default;

// The literal is looked up as given, so a negated latch literal is not found. 0 stands for no
// literal, not for constant false.
Aig Model::init_value(Aig l) const {
  auto it = latches_.find(l);
  return it == latches_.end() ? 0 : it->second.init_value;
}

Aig Model::next_value(Aig l) const {
  auto it = latches_.find(l);
  return it == latches_.end() ? 0 : it->second.next_value;
}

Aig Model::next(Aig l) const {
  auto it = cur2next_.find(l);
  return it == cur2next_.end() ? 0 : it->second;
}

// Inverse of next: maps a next-state variable back to its latch, and gives 0 for anything else.
Aig Model::cur(Aig v) const {
  auto it = next2cur_.find(v);
  return it == next2cur_.end() ? 0 : it->second;
}

// Equates the latch with its initial value. A latch whose initial value is itself gets a formula
// that is true in every state, which leaves it unconstrained.
Aig Model::init_formula(Aig l) {
  auto it = latches_.find(l);
  if (it == latches_.end()) return 0;
  return aigmgr_->aig_iff(l, it->second.init_value);
}

void Model::add_aiger_input(Aig l) {
  inputs_.push_back(l);
  inputset_.insert(l);
}

// Adding a known latch again replaces its two functions only; its position and next-state variable
// stay. A new one consumes an index from next_var_, so that counter must already lie above the
// indices in use.
void Model::add_aiger_latch(Aig l, Aig init, Aig next) {
  TELD_ASSERT(aigmgr_ != nullptr);
  if (cur2next_.count(l) == 0) {
    statevars_.push_back(l);
    const Aig nv = aigmgr_->aig_var(next_var_++);
    cur2next_[l] = nv;
    next2cur_[nv] = l;
  }
  latches_[l] = Latch{init, next};
}

void Model::add_aiger_property(Aig l, enum Property::kind k) { properties_.emplace_back(l, k); }

void Model::add_aiger_constraint(Aig c) { constraint_ = aigmgr_->aig_and(constraint_, c); }

// Returns a signal built from all conditions and stores in each pair the latch that remembers its
// condition. A single condition is its own signal, needs no latch and gets 0. An empty list gives
// constant true.
Aig Model::multi_fairness_degeneralisation(FairnessList& pairs, int mode) {
  AigManager& m = *aigmgr_;
  auto OR = [&m](Aig x, Aig y) {
    return AigManager::aig_not(m.aig_and(AigManager::aig_not(y), AigManager::aig_not(x)));
  };
  auto AND = [&m](Aig x, Aig y) { return m.aig_and(x, y); };
  const std::size_t n = pairs.size();
  if (n == 1) {
    pairs[0].second = 0;
    return pairs[0].first;
  }
  // All latch variables are created first because the next-state functions below read one
  // another's latches.
  for (auto& p : pairs) {
    p.second = m.aig_var(next_var_++);
  }
  if (mode == 1 || mode == 2) {
    Aig acc = m.aig_true();
    for (auto& p : pairs) acc = AND(acc, p.second);
    for (std::size_t j = 0; j < n; ++j) {
      const Aig s = pairs[j].second, f = pairs[j].first;
      Aig d = m.aig_true();
      if (mode == 2) {
        // In mode 2 a latch can be set only after all earlier ones. If the second condition holds
        // at step 0 and the first at step 1, the second must hold again at step 2 or later to
        // count.
        for (std::size_t i = 0; i < j; ++i) d = AND(d, pairs[i].second);
      }
      // When all latches are set, the round ends: mode 1 restarts with the conditions of the
      // current step, mode 2 with all latches cleared.
      const Aig e = mode == 1 ? f : m.aig_false();
      const Aig and_not_d = AND(AigManager::aig_not(d), s);
      const Aig keep = OR(and_not_d, AND(d, OR(s, f)));
      const Aig and_not_acc = AND(AigManager::aig_not(acc), keep);
      // Selects e when acc holds and keep otherwise. In mode 1, with conditions met at steps 0 and
      // 2, the latches are set from steps 1 and 3, so acc first holds at step 3.
      const Aig nx = OR(and_not_acc, AND(acc, e));
      add_aiger_latch(s, m.aig_false(), nx);
    }
    return acc;
  }
  Aig acc = m.aig_true();
  std::vector<Aig> o(n);
  for (std::size_t j = 0; j < n; ++j) {
    // Counts a condition in the very step it holds, so here acc can rise one step earlier than a
    // conjunction of the latches alone.
    o[j] = OR(pairs[j].second, pairs[j].first);
    acc = AND(acc, o[j]);
  }
  // The free input lets the monitor restart at any step, not only once
  // every condition has held.
  const Aig r = m.aig_var(next_var_++);
  add_aiger_input(r);
  const Aig reset = OR(acc, r);
  for (std::size_t j = 0; j < n; ++j) {
    // A reset clears every latch, dropping even the conditions that hold in the current step.
    add_aiger_latch(pairs[j].second, m.aig_false(), AND(AigManager::aig_not(reset), o[j]));
  }
  return acc;
}

namespace {

// AIGER literal -> AIG literal, dense when the circuit uses most of its
// indices and hashed otherwise (a header may announce far more indices than
// the circuit defines).
class LitTable {
 public:
  // With 10 definitions the table is dense up to a maxvar of 1044. An entry of 0 means not yet
  // translated.
  LitTable(unsigned maxvar, std::size_t defs) : dense_(maxvar <= 2 * defs + 1024) {
    // Two entries per variable, constant included: maxvar 3 gives 8 entries for literals 0 to 7.
    // The widening comes before the arithmetic, so a large maxvar does not wrap.
    if (dense_) table_.assign(2 * (std::size_t(maxvar) + 1), 0);
  }
  Aig get(unsigned lit) const {
    if (dense_) return table_[lit];
    auto it = map_.find(lit);
    return it == map_.end() ? 0 : it->second;
  }
  void set(unsigned lit, Aig v) {
    if (dense_) {
      table_[lit] = v;
    } else {
      map_[lit] = v;
    }
  }

 private:
  bool dense_;
  std::vector<Aig> table_;
  std::unordered_map<unsigned, Aig> map_;
};

}  // namespace

bool Model::init_from_aiger(aiger* a) {
  TELD_ASSERT(inputs_.empty() && statevars_.empty() && properties_.empty());
  // Callers may hand over structures they built themselves: the walk below
  // would loop on a cycle and find no value for an undefined literal, so
  // the structure is checked first.
  if (aiger_check(a) != nullptr) {
    return false;
  }
  AigManager& m = *aigmgr_;
  maxvar_ = int32_t(a->maxvar);
  // New variables start above the circuit's indices, so monitor latches and next-state variables
  // cannot collide with them.
  next_var_ = maxvar_ + 1;
  aiger_coi(a);
  auto marked = [a](unsigned lit) { return aiger_coi_marked(a, lit); };
  LitTable table(a->maxvar, a->inputs.size() + a->latches.size() + a->ands.size());
  for (const aiger_symbol& s : a->inputs) {
    if (!marked(s.lit)) continue;
    const Aig v = m.aig_var(int(s.lit / 2));
    add_aiger_input(v);
    table.set(s.lit, v);
  }
  // Gates may read latches, while a latch's functions may read gates. Only the variables are
  // entered here; the latches are registered after the gates.
  for (const aiger_symbol& s : a->latches) {
    if (marked(s.lit)) table.set(s.lit, m.aig_var(int(s.lit / 2)));
  }
  table.set(0, m.aig_false());
  table.set(1, m.aig_true());
  std::vector<unsigned> stack;
  for (const aiger_and& g : a->ands) {
    if (!marked(g.lhs)) continue;
    stack.push_back(g.lhs);
    // Explicit stack instead of recursion, so deep circuits do not exhaust the call stack and
    // gates may come in any order. An entry stays until its operands are translated. For 6 = 5 & 2
    // with 4 a gate: 5 is pushed, then 4; 4 is built, 5 is its negation, then 6 is built.
    while (!stack.empty()) {
      const unsigned l = stack.back();
      // A literal can be pushed more than once; later copies are simply dropped here.
      if (table.get(l) != 0) {
        stack.pop_back();
      } else if (l & 1) {
        const Aig partner = table.get(l ^ 1);
        if (partner != 0) {
          table.set(l, AigManager::aig_not(partner));
          stack.pop_back();
        } else {
          stack.push_back(l ^ 1);
        }
      } else {
        const aiger_and* d = aiger_is_and(a, l);
        TELD_ASSERT(d != nullptr);
        const Aig x = table.get(d->rhs0), y = table.get(d->rhs1);
        if (x != 0 && y != 0) {
          table.set(l, m.aig_and(x, y));
          stack.pop_back();
        } else {
          if (x == 0) stack.push_back(d->rhs0);
          if (y == 0) stack.push_back(d->rhs1);
        }
      }
    }
  }
  // Goes through the even literal because odd ones are entered only when a gate reads them.
  auto T = [&table](unsigned x) {
    const Aig v = table.get(x & ~1u);
    return (x & 1) ? AigManager::aig_not(v) : v;
  };
  for (const aiger_symbol& s : a->latches) {
    if (!marked(s.lit)) continue;
    const Aig l = m.aig_var(int(s.lit / 2));
    // In AIGER a reset equal to the latch's own literal means uninitialised; init_formula relies
    // on getting the latch itself here.
    add_aiger_latch(l, s.reset == s.lit ? l : T(s.reset), T(s.next));
  }
  // A lone output is read as a bad state only when the circuit lists neither bad nor justice
  // properties; otherwise outputs are ignored. Bad literals are negated, since a property literal
  // describes the good states.
  if (a->outputs.size() == 1 && a->bad.empty() && a->justice.empty()) {
    add_aiger_property(AigManager::aig_not(T(a->outputs[0].lit)), Property::INVAR);
  }
  for (const aiger_symbol& s : a->bad) {
    add_aiger_property(AigManager::aig_not(T(s.lit)), Property::INVAR);
  }
  for (const aiger_symbol& s : a->constraints) {
    if (marked(s.lit)) add_aiger_constraint(T(s.lit));
  }
  const int mode = options_ != nullptr ? options_->live_single_fairness_encoding : 0;
  for (const aiger_symbol& j : a->justice) {
    FairnessList pairs;
    // The global fairness conditions join every justice property, and each property gets monitor
    // latches of its own.
    for (const aiger_symbol& f : a->fairness) pairs.emplace_back(T(f.lit), 0);
    for (unsigned l : j.lits) pairs.emplace_back(T(l), 0);
    // In mode 2 the pair order is the order in which conditions are collected; sorting sets it by
    // literal value.
    if (mode == 2) std::sort(pairs.begin(), pairs.end());
    const Aig v = multi_fairness_degeneralisation(pairs, mode);
    add_aiger_property(AigManager::aig_not(v), Property::LIVE);
    // Stored after the call, which has by now written the latches into the pairs.
    properties_.back().set_fairness(pairs);
  }
  return true;
}

bool Model::init_from_aiger(const std::string& path) {
  aiger* a = aiger_init();
  // A failed read skips the conversion, and the reader's structure is released either way.
  const bool ok = aiger_open_and_read_from_file(a, path.c_str()) == nullptr && init_from_aiger(a);
  aiger_reset(a);
  return ok;
}

// Conjoins the constraint with the initial value of each latch.
Aig Model::init_relation() {
  Aig r = constraint_;
  for (Aig l : statevars_) r = aigmgr_->aig_and(r, init_formula(l));
  return r;
}

// The constraint is applied to the current state only, not to the successor state.
Aig Model::trans_relation() {
  Aig r = constraint_;
  for (Aig l : statevars_) r = aigmgr_->aig_and(r, aigmgr_->aig_iff(next(l), next_value(l)));
  return r;
}

// The constraint implies the property: where the constraint fails, the formula is true. The index
// is not checked.
Aig Model::prop_formula(std::size_t i) {
  return AigManager::aig_not(aigmgr_->aig_and(constraint_, AigManager::aig_not(properties_[i].lit)));
}

// Leaves the manager, constraint and counters alone; copy_to sets those itself.
void Model::clear() {
  inputs_.clear();
  statevars_.clear();
  properties_.clear();
  latches_.clear();
  cur2next_.clear();
  next2cur_.clear();
  inputset_.clear();
}

void Model::copy_to(Model& dst) const {
  TELD_ASSERT(aigmgr_ != nullptr && &dst != this);
  // Replacing the manager invalidates every literal the target held before, so its containers are
  // emptied as well.
  dst.aigmgr_ = std::make_unique<AigManager>();
  dst.options_ = options_;
  // Set before the latches are added: their next-state variables are drawn anew from here and so
  // differ from the source's.
  dst.next_var_ = next_var_;
  dst.maxvar_ = maxvar_;
  AigManager& d = *dst.aigmgr_;
  dst.constraint_ = d.aig_true();
  dst.clear();
  AigManager::AigMap map;
  auto index = [](Aig v) { return int(int64_t(AigManager::get_node(v)->left)); };
  for (Aig v : inputs_) map[v] = d.aig_var(index(v));
  for (Aig v : statevars_) map[v] = d.aig_var(index(v));
  map[aigmgr_->aig_true()] = d.aig_true();
  auto T = [&map](Aig x) {
    auto it = map.find(AigManager::positive(x));
    TELD_ASSERT(it != map.end());
    return AigManager::is_negated(x) ? AigManager::aig_not(it->second) : it->second;
  };
  for (Aig n : aigmgr_->and_nodes()) {
    const AigManager::Aig_* node = AigManager::get_node(n);
    // Next-state variables are not in the map, so gates over them, such as those trans_relation
    // builds, are left behind. Without the test T would assert on them.
    if (map.count(AigManager::positive(node->left)) && map.count(AigManager::positive(node->right))) {
      map[n] = d.aig_and(T(node->left), T(node->right));
    }
  }
  for (Aig v : inputs_) dst.add_aiger_input(T(v));
  for (Aig v : statevars_) {
    const Latch& l = latches_.find(v)->second;
    dst.add_aiger_latch(T(v), T(l.init_value), T(l.next_value));
  }
  dst.constraint_ = T(constraint_);
  for (const Property& p : properties_) {
    dst.add_aiger_property(T(p.lit), p.kind);
    if (const FairnessList* f = p.get_fairness()) {
      FairnessList g;
      // A pair without a latch holds 0, which has no node to translate.
      for (const auto& [fl, seen] : *f) g.emplace_back(T(fl), seen != 0 ? T(seen) : 0);
      dst.properties_.back().set_fairness(g);
    }
  }
}

// Literals stay valid because the manager moves along with them. The target's former manager is
// destroyed, and this model is left without one, so its manager-based methods must not be called
// afterwards.
void Model::transfer_to(Model& dst) {
  dst.aigmgr_ = std::move(aigmgr_);
  std::swap(options_, dst.options_);
  inputs_.swap(dst.inputs_);
  statevars_.swap(dst.statevars_);
  properties_.swap(dst.properties_);
  latches_.swap(dst.latches_);
  cur2next_.swap(dst.cur2next_);
  next2cur_.swap(dst.next2cur_);
  inputset_.swap(dst.inputset_);
  dst.constraint_ = constraint_;
  dst.next_var_ = next_var_;
}

// With `brief` only the inputs and latch variables are listed; otherwise the latch functions,
// constraint and property literals follow.
void Model::debug_dump(bool brief) const {
  std::ostream& out = std::cout;
  const AigManager& m = *aigmgr_;
  out << "BEGIN MODEL DUMP\n";
  out << "INPUTS " << inputs_.size() << "\n";
  for (Aig v : inputs_) out << m.aig2str(v) << "\n";
  out << "\nSTATEVARS " << statevars_.size() << "\n";
  for (Aig v : statevars_) out << m.aig2str(v) << "\n";
  if (!brief) {
    out << "\nLATCHES\n";
    for (std::size_t i = 0; i < statevars_.size(); ++i) {
      const Latch& l = latches_.find(statevars_[i])->second;
      out << "-- " << i << " --\nINIT\n";
      m.aig2aiger(l.init_value, out);
      out << "NEXT\n";
      m.aig2aiger(l.next_value, out);
    }
    out << "\nCONSTRAINT\n";
    m.aig2aiger(constraint_, out);
    out << "\nPROPERTIES\n";
    for (std::size_t i = 0; i < properties_.size(); ++i) {
      out << "-- " << i << " --\n";
      m.aig2aiger(properties_[i].lit, out);
    }
  }
  out << "END MODEL DUMP\n";
  out.flush();
}

void Model::debug_dump_aiger() const {
  std::ostream& out = std::cout;
  const AigManager& m = *aigmgr_;
  // Numbers literals by node id, not by variable index: a negated node with id 5 becomes 11. The
  // constants need their own case, as AIGER fixes them at 0 and 1.
  auto lit = [&m](Aig x) -> uint64_t {
    if (AigManager::positive(x) == m.aig_true()) return AigManager::is_negated(x) ? 0 : 1;
    return 2 * AigManager::get_id(x) + (AigManager::is_negated(x) ? 1 : 0);
  };
  const std::vector<Aig> ands = m.and_nodes();
  std::size_t invars = 0;
  // The header states the number of bad literals before they are listed, so they are counted
  // first. LIVE properties are left out of both.
  for (const Property& p : properties_) invars += p.kind == Property::INVAR ? 1 : 0;
  const bool has_constraint = constraint_ != m.aig_true();
  out << "aag " << m.next_id() << " " << inputs_.size() << " " << statevars_.size() << " 0 " << ands.size() << " "
      << invars << " " << (has_constraint ? 1 : 0) << "\n";
  out.flush();
  for (Aig v : inputs_) out << lit(v) << "\n";
  for (Aig v : statevars_) {
    const Latch& l = latches_.find(v)->second;
    out << lit(v) << " " << lit(l.next_value) << " " << lit(l.init_value) << "\n";
  }
  for (const Property& p : properties_) {
    // Negated back, since the bad section lists violating states while the property literal
    // describes good ones.
    if (p.kind == Property::INVAR) out << lit(AigManager::aig_not(p.lit)) << "\n";
  }
  if (has_constraint) out << lit(constraint_) << "\n";
  for (Aig n : ands) {
    const AigManager::Aig_* node = AigManager::get_node(n);
    out << lit(n) << " " << lit(node->left) << " " << lit(node->right) << "\n";
  }
  out.flush();
}

}  // namespace brenlox
