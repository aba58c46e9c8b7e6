// Congruence closure: nodes of terms in curried form, merging of classes
// with congruence detection over the signature table, disequalities, value
// conflicts and the atoms implied by a merge.

#include "smt/theory/euf/eufsolver.h"

#include "kit/Assert.h"

#include "smt/dpll/theoryeqpropagator.h"

#include <new>
#include <sstream>
#include <utility>

namespace zolt::euf {

namespace {

constexpr EqNode make_nil() {
  EqNode n{};
  n.class_id = 0;
  n.id = 0;
  n.kind = EqNode::CONS;
  n.size = 1;
  n.root = &EqNode::nil_node;
  n.next = &EqNode::nil_node;
  n.congruent_to = &EqNode::nil_node;
  return n;
}

// The parents ring of a class: cells linked by their left links (classes of
// terms and symbols) or by their right links (classes of list cells).
inline EqNode*& parent_link(EqNode* cell, bool right) {
  return right ? cell->next_right_parent : cell->next_left_parent;
}

void ring_insert(EqNode*& entry, EqNode* cell, bool right) {
  if (!entry) {
    parent_link(cell, right) = cell;
    entry = cell;
  } else {
    parent_link(cell, right) = parent_link(entry, right);
    parent_link(entry, right) = cell;
  }
}

}  // namespace

// Constant-initialised: it is in place before any closure is built.
constinit EqNode EqNode::nil_node = make_nil();

std::string EqNode::to_str() const {
  std::ostringstream out;
  out << this;
  return out.str();
}

std::ostream& operator<<(std::ostream& out, const EqNode* n) {
  if (!n || n == &EqNode::nil_node) {
    return out;
  }
  out << "(" << static_cast<const void*>(n) << ")[" << n->class_id << "]";
  switch (n->kind) {
    case EqNode::SYMB:
      out << "(SYMB: " << n->symbol_key << ")";
      break;
    case EqNode::TERM:
      out << "(TERM: " << n->term->to_shallow_str() << ")";
      break;
    default:
      out << "(CONS:" << n->left << n->right << ")";
      break;
  }
  return out;
}

Solver::Solver(TermManager* m) : mgr(m), node_pool(9362, 1.0f, 0), diseq_pool(43690, 1.0f, 0) {
  true_node = node_of_term(mgr->get_true_term(), true);
  false_node = node_of_term(mgr->get_false_term(), true);
}

Solver::~Solver() {
  reset();
  for (auto& e : hyp_proofs) {
    proof::release(e.second);
  }
  hyp_proofs.clear();
}

Logger& Solver::log(int level) {
  if (!logger) {
    throw error("EUF_SOLVER: no logger set");
  }
  return (*logger)("EUF_SOLVER") << loglevel(level) << "EUF_SOLVER - ";
}

EqNode* Solver::new_node(uint32_t kind) {
  EqNode* n = ::new (node_pool.allocate()) EqNode{};
  ++stats.nodes_created;
  n->id = ++node_counter;
  n->class_id = n->id;
  n->kind = kind;
  n->size = 1;
  n->root = n;
  n->next = n;
  n->congruent_to = n;
  return n;
}

void Solver::free_node(EqNode* n) {
  ++stats.nodes_deleted;
  node_pool.deallocate(n);
}

EqNode* Solver::lookup(const Term_* t) const {
  uint64_t id = t->get_id();
  return id < nodes.size() ? nodes[id] : nullptr;
}

EqNode* Solver::get_true_node() {
  if (!true_node) {
    true_node = node_of_term(mgr->get_true_term(), true);
  }
  return true_node;
}

EqNode* Solver::get_false_node() {
  if (!false_node) {
    false_node = node_of_term(mgr->get_false_term(), true);
  }
  return false_node;
}

bool Solver::is_numeral(const EqNode* n, QNumber* value) const {
  if (n->kind != EqNode::TERM || n->value_kind != 2) {
    return false;
  }
  return !value || mgr->is_number(n->term->get_symbol(), value);
}

bool Solver::is_enum(const EqNode* n) const { return n->kind == EqNode::TERM && n->value_kind == 1; }

bool Solver::is_leq(const Term_* atom) const {
  const Symbol* s = atom->get_symbol();
  return s == mgr->get_rat_leq_symbol() || s == mgr->get_int_leq_symbol();
}

bool Solver::is_equality_atom(const Term_* atom) const {
  const Symbol* s = atom->get_symbol();
  if (mgr->is_equality(s)) {
    return true;
  }
  return s->get_output_type() != mgr->get_bool_type() && s->get_arity() == 2;
}

bool Solver::neq_needs_negation(const Term_* atom) const {
  return mgr->is_equality(atom->get_symbol()) || is_leq(atom);
}

EqNode* Solver::node_of_term(const Term_* t, bool create) {
  uint64_t id = t->get_id();
  if (nodes.size() <= id) {
    nodes.resize(id + 1, nullptr);
  }
  if (nodes[id]) {
    return nodes[id];
  }
  if (!create) {
    throw error("EUF_SOLVER: term without a node (never told): " + t->to_shallow_str());
  }
  EqNode* s = get_symbol_node(t, true);
  EqNode* list = &EqNode::nil_node;
  const Symbol* sym = t->get_symbol();
  if (sym->get_arity() > 0 && !mgr->is_term_ite(sym)) {
    for (std::size_t i = sym->get_arity(); i-- > 0;) {
      list = cons(node_of_term(t->get_child(i), true), list, nullptr);
    }
  }
  EqNode* c = cons(s, list, t);
  nodes[id] = c;
  return c;
}

EqNode* Solver::get_symbol_node(const Term_* t, bool create) {
  const Symbol* sym = t->get_symbol();
  // Every if-then-else term is an uninterpreted constant of its own.
  long key = mgr->is_term_ite(sym) ? -static_cast<long>(t->get_id()) : static_cast<long>(sym->get_id());
  auto it = symbol_nodes.find(key);
  if (it != symbol_nodes.end()) {
    return it->second;
  }
  if (!create) {
    return nullptr;
  }
  EqNode* n = new_node(EqNode::SYMB);
  n->symbol_key = static_cast<int32_t>(key);
  symbol_nodes.insert({key, n});
  undo.push_back(SYMBOL, 0, 0, 0, reinterpret_cast<uintptr_t>(t));
  return n;
}

EqNode* Solver::cons(EqNode* l, EqNode* r, const Term_* term) {
  uint64_t k = id_pair(l, r);
  auto it = cons_table.find(k);
  if (it != cons_table.end()) {
    return it->second;
  }
  EqNode* c = new_node(term ? EqNode::TERM : EqNode::CONS);
  c->left = l;
  c->right = r;
  if (term) {
    c->term = term;
    c->value_kind = mgr->is_number(term->get_symbol()) ? 2 : mgr->is_enum_value(term->get_symbol()) ? 1 : 0;
  }
  EqNode* lr = l->root;
  ring_insert(lr->parents, c, false);
  ++lr->use_count;
  if (r != &EqNode::nil_node) {
    EqNode* rr = r->root;
    ring_insert(rr->parents, c, true);
    ++rr->use_count;
  }
  cons_table.insert({k, c});
  undo.push_back(CONS, reinterpret_cast<uintptr_t>(l), reinterpret_cast<uintptr_t>(r));

  // A cell whose children are already equal to another cell's is that
  // cell's congruent twin: it joins its class at once.
  uint64_t sig = signature(l, r);
  auto s = sig_table.find(sig);
  if (s != sig_table.end() && s->second && s->second != c) {
    c->congruent_to = s->second;
    assert_eq(c, s->second, nullptr);
  } else if (s != sig_table.end()) {
    s->second = c;
  } else {
    sig_table.insert({sig, c});
  }
  return c;
}

void Solver::tell_atom(const Term_* t) {
  replay_log.push_back({R_TELL, false, t, nullptr, undo.get_size()});
  undo.push_back(TELL, 0, 0, 0, reinterpret_cast<uintptr_t>(t));
  node_of_term(t, true);
}

void Solver::push_constraint(const Term_* atom, bool value) {
  // Every node is looked up before anything changes, so that an untold
  // term leaves the closure as it was.
  EqNode* n = node_of_term(atom, false);
  EqNode* na = nullptr;
  EqNode* nb = nullptr;
  bool eq = is_equality_atom(atom);
  bool leq = !eq && !value && is_leq(atom);
  if (eq || leq) {
    na = node_of_term(atom->get_child(0), false);
    nb = node_of_term(atom->get_child(1), false);
  }
  replay_log.push_back({R_ATOM, value, atom, nullptr, undo.get_size()});
  if (checkpoint_level == 0 && keep_told && proofs_enabled) {
    undo.push_back(CONSTR, 0, 0, 0, reinterpret_cast<uintptr_t>(atom) | (value ? 1u : 0u));
  }
  std::size_t before = implied.size();
  // Once a step is inconsistent the later ones return at once (and are
  // still counted).
  if (eq) {
    if (value) {
      assert_eq(na, nb, atom);
      assert_eq(n, get_true_node(), atom);
    } else {
      assert_neq(na, nb, atom);
      assert_eq(n, get_false_node(), atom);
    }
  } else {
    if (leq) {
      // not (a <= b) implies a != b
      assert_neq(na, nb, atom);
    }
    if (value) {
      assert_eq(n, get_true_node(), atom);
    } else {
      assert_neq(n, get_true_node(), atom);
      assert_eq(n, get_false_node(), atom);
    }
  }
  uint64_t pos = undo.get_size();
  for (std::size_t i = before; i < implied.size(); ++i) {
    implied[i].word = (implied[i].word & (uint64_t(1) << 63)) | pos;
  }
}

bool Solver::push_constraint(const Term_* a, const Term_* b, bool equal) {
  EqNode* na = node_of_term(a, false);
  EqNode* nb = node_of_term(b, false);
  replay_log.push_back({R_PAIR, equal, a, b, undo.get_size()});
  const Term_* e = make_interface_equality(mgr, a, b);
  EqNode* ne = node_of_term(e, true);
  if (equal) {
    assert_eq(na, nb, e);
  } else {
    assert_neq(na, nb, e);
  }
  return assert_eq(ne, equal ? get_true_node() : get_false_node(), e);
}

bool Solver::get_next_implied(const Term_** atom, bool* negated, std::size_t* position) {
  if (implied.empty()) {
    return false;
  }
  const Impl& r = implied.front();
  *atom = r.atom;
  *negated = (r.word >> 63) != 0;
  if (position) {
    *position = static_cast<std::size_t>(r.word & ~(uint64_t(1) << 63));
  }
  implied.pop_front();
  return true;
}

void Solver::link_proof_edge(EqNode* x, EqNode* y, const Term_* atom) {
  if (!x->proof_parent) {
    x->proof_parent = y;
    x->proof_atom = atom;
  } else if (!y->proof_parent) {
    y->proof_parent = x;
    y->proof_atom = atom;
  } else {
    // Re-root the tree of the smaller class at its endpoint, so that the
    // forest stays shallow where the classes are large. Each reversed edge
    // takes its atom to its new lower end.
    EqNode* s = x->root->size < y->root->size ? x : y;
    EqNode* o = s == x ? y : x;
    EqNode* prev = nullptr;
    const Term_* prev_atom = nullptr;
    for (EqNode* cur = s; cur;) {
      EqNode* up = cur->proof_parent;
      const Term_* up_atom = cur->proof_atom;
      cur->proof_parent = prev;
      cur->proof_atom = prev_atom;
      prev = cur;
      prev_atom = up_atom;
      cur = up;
    }
    s->proof_parent = o;
    s->proof_atom = atom;
  }
}

bool Solver::assert_eq(EqNode* a, EqNode* b, const Term_* atom) {
  ++stats.asserted_eqs;
  if (!consistent) {
    return false;
  }
  if (atom) {
    if (a->root == b->root) {
      return true;
    }
    TermPair key = term_pair(a->term, b->term);
    auto hyp = hyps.find_or_insert({key, atom});
    if (!hyp.second) {
      return true;
    }
    try {
      undo.push_back(EQ, reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
    } catch (...) {
      hyps.erase(hyp.first);
      throw;
    }
    if (proofs_enabled) {
      auto it = hyp_proofs.find(key);
      if (it == hyp_proofs.end()) {
        hyp_proofs.insert({key, make_hyp_proof(atom)});
      } else if (it->second->atom != atom) {
        proof::release(it->second);
        it->second = make_hyp_proof(atom);
      }
    }
  }
  pending.push_back({a, b});
  bool first = atom != nullptr;
  while (!pending.empty()) {
    pending_eq p = pending.back();
    pending.pop_back();
    EqNode* x = p.a;
    EqNode* y = p.b;
    if (x->root == y->root) {
      first = false;
      continue;
    }
    if (unmergeable(x, y)) {
      consistent = false;
    }
    if (x->kind == EqNode::TERM && y->kind == EqNode::TERM) {
      // The edge is added even for a conflicting pair: the conflict is
      // explained along it.
      // Only the pair of the atom itself (the first) is its hypothesis;
      // the later ones come from congruence.
      link_proof_edge(x, y, first ? atom : nullptr);
      undo.push_back(PROOF, reinterpret_cast<uintptr_t>(x), reinterpret_cast<uintptr_t>(y));
      if (consistent) {
        EqNode* rf = false_node ? false_node->root : nullptr;
        if (!first && eq_propagator && x != rf && y != rf) {
          eq_propagator->propagate(x->term, y->term, undo.get_size() + 1);
        }
        if (atom) {
          try_deductions(x, y);
        }
      }
    }
    merge(x->root, y->root);
    if (!consistent) {
      pending.clear();
      return false;
    }
    first = false;
  }
  return true;
}

void Solver::merge(EqNode* r1, EqNode* r2) {
  ++stats.merges;
  EqNode* root = r1;
  EqNode* other = r2;
  if (root_selector) {
    (*root_selector)(root, other);
  } else {
    if (other->id < root->id) {
      std::swap(root, other);
    }
    if (root->size < other->size) {
      std::swap(root, other);
    }
    // Values become representatives whatever the sizes: the value checks
    // of unmergeable look at the representatives only.
    // Only term cells have a value kind, so one comparison tells whether
    // other is a numeral and root not, or an enumeration value and root not.
    TELD_ASSERT((other->kind == EqNode::TERM || other->value_kind == 0) &&
                (root->kind == EqNode::TERM || root->value_kind == 0));
    if (other->value_kind != 0 && other->value_kind != root->value_kind) {
      std::swap(root, other);
    }
  }

  if (other->diseqs) {
    if (root->diseqs) {
      std::swap(root->diseqs->next, other->diseqs->next);
    } else {
      root->diseqs = other->diseqs;
    }
  }

  // Only the cells of the shorter parents list change signature: the
  // joined class keeps the identifier under which the larger parents list
  // is registered.
  EqNode* smaller = root->use_count < other->use_count ? root : other;
  const int32_t old_id = smaller->class_id;

  EqNode* n = other;
  do {
    n->root = root;
    n = n->next;
  } while (n != other);
  std::swap(root->next, other->next);
  root->size += other->size;
  if (root->use_count < other->use_count) {
    std::swap(root->class_id, other->class_id);
  }

  // Each cell of the smaller list moves from its old key to its new one.
  // Classes join nodes of one kind, so a cell has exactly one child in the
  // joined class: its key differs from the old one in that half only, and no
  // new key is the old key of another cell of the list.
  bool right = smaller->kind == EqNode::CONS;
  if (EqNode* e = smaller->parents) {
    EqNode* p = e;
    do {
      if (p->congruent_to == p) {
        const uint64_t sig = signature(p->left, p->right);
        TELD_ASSERT(child_class(sig, right) == root->class_id);
        auto it = sig_table.find(with_child_class(sig, right, old_id));
        if (it != sig_table.end() && it->second == p) {
          sig_table.erase(it);
        }
        auto [at, added] = sig_table.find_or_insert({sig, p});
        if (!added && !at->second) {
          at->second = p;
        } else if (!added) {
          p->congruent_to = at->second;
          pending.push_back({p, at->second});
        }
      }
      p = parent_link(p, right);
    } while (p != e);
  }

  if (other->parents) {
    if (root->parents) {
      bool r = root->kind != EqNode::TERM || other->kind != EqNode::TERM;
      std::swap(parent_link(root->parents, r), parent_link(other->parents, r));
    } else {
      root->parents = other->parents;
    }
  }
  root->use_count += other->use_count;

  undo.push_back(MERGE, reinterpret_cast<uintptr_t>(root), reinterpret_cast<uintptr_t>(other),
                 reinterpret_cast<uintptr_t>(smaller));
}

bool Solver::assert_neq(EqNode* a, EqNode* b, const Term_* atom) {
  ++stats.asserted_neqs;
  if (!consistent) {
    return false;
  }
  EqNode* ra = a->root;
  EqNode* rb = b->root;
  if (ra == rb) {
    consistent = false;
    conflict_a = a;
    conflict_b = b;
    conflict_atom = atom;
    conflict_numeric = false;
    conflict_value_a = conflict_value_b = nullptr;
    conflict_term_a = conflict_term_b = nullptr;
    return false;
  }
  if (atom && is_numeral(ra, nullptr) && is_numeral(rb, nullptr) &&
      atom->get_symbol()->get_output_type() == mgr->get_bool_type() && !mgr->is_equality(atom->get_symbol()) &&
      is_leq(atom)) {
    QNumber va, vb;
    is_numeral(ra, &va);
    is_numeral(rb, &vb);
    consistent = vb < va;
    if (!consistent) {
      conflict_a = a;
      conflict_b = b;
      conflict_atom = atom;
      conflict_numeric = true;
      conflict_value_a = conflict_value_b = nullptr;
      conflict_term_a = ra->term;
      conflict_term_b = rb->term;
      return false;
    }
  }
  diseq_cell* in_b = ::new (diseq_pool.allocate()) diseq_cell{ra, atom, nullptr};
  diseq_cell* in_a = ::new (diseq_pool.allocate()) diseq_cell{rb, atom, nullptr};
  for (auto [rep, cell] : {std::pair{rb, in_b}, std::pair{ra, in_a}}) {
    if (rep->diseqs) {
      cell->next = rep->diseqs->next;
      rep->diseqs->next = cell;
    } else {
      cell->next = cell;
      rep->diseqs = cell;
    }
  }
  undo.push_back(NEQ, reinterpret_cast<uintptr_t>(ra), reinterpret_cast<uintptr_t>(rb),
                 reinterpret_cast<uintptr_t>(in_b), reinterpret_cast<uintptr_t>(in_a));
  return true;
}

bool Solver::unmergeable(EqNode* x, EqNode* y) {
  EqNode* rx = x->root;
  EqNode* ry = y->root;
  if (rx == ry) {
    return false;
  }
  if (rx->kind == EqNode::TERM) {
    bool values = false;
    if (is_numeral(rx, nullptr) && is_numeral(ry, nullptr)) {
      QNumber va, vb;
      is_numeral(rx, &va);
      is_numeral(ry, &vb);
      values = !(va == vb);
    } else {
      values = is_enum(rx) && is_enum(ry);
    }
    if (values) {
      conflict_a = x;
      conflict_b = y;
      conflict_atom = nullptr;
      conflict_numeric = true;
      conflict_value_a = rx;
      conflict_value_b = ry;
      conflict_term_a = rx->term;
      conflict_term_b = ry->term;
      return true;
    }
    EqNode* rt = true_node ? true_node->root : nullptr;
    EqNode* rf = false_node ? false_node->root : nullptr;
    if (rt && rf && ((rx == rt && ry == rf) || (rx == rf && ry == rt))) {
      EqNode* u = rx == rf ? x : y;
      EqNode* v = u == x ? y : x;
      // d: false's neighbour on the forest path towards u; that edge is
      // the hypothesis of an atom asserted false.
      EqNode* d = v;
      if (u != false_node) {
        d = nullptr;
        for (EqNode* n = u; n->proof_parent; n = n->proof_parent) {
          if (n->proof_parent == false_node) {
            d = n;
            break;
          }
        }
        if (!d) {
          d = false_node->proof_parent;
        }
      }
      conflict_a = d;
      conflict_b = v;
      conflict_atom = nullptr;
      conflict_numeric = false;
      conflict_value_a = conflict_value_b = nullptr;
      conflict_term_a = conflict_term_b = nullptr;
      return true;
    }
  }
  if (!rx->diseqs || !ry->diseqs) {
    return false;
  }
  // Every disequality has a cell in both rings, so walking the two in
  // lock-step finds it within the shorter one.
  diseq_cell* cx = rx->diseqs;
  diseq_cell* cy = ry->diseqs;
  do {
    const Term_* atom = nullptr;
    if (cx->other->root == ry) {
      atom = cx->atom;
    } else if (cy->other->root == rx) {
      atom = cy->atom;
    }
    if (atom) {
      conflict_a = x;
      conflict_b = y;
      conflict_atom = atom;
      conflict_numeric = false;
      conflict_value_a = conflict_value_b = nullptr;
      conflict_term_a = conflict_term_b = nullptr;
      return true;
    }
    cx = cx->next;
    cy = cy->next;
  } while (cx != rx->diseqs && cy != ry->diseqs);
  return false;
}

void Solver::try_deductions(EqNode* x, EqNode* y) {
  if (deduction_level <= 0) {
    return;
  }
  EqNode* rx = x->root;
  EqNode* ry = y->root;
  EqNode* rt = true_node ? true_node->root : nullptr;
  EqNode* cls = nullptr;
  uint64_t flag = 0;
  if (rt && ry == rt) {
    cls = rx;
  } else if (rt && rx == rt) {
    cls = ry;
  } else if (deduction_level >= 2 && false_node) {
    EqNode* rf = false_node->root;
    if (rx == rf) {
      cls = ry;
    } else if (ry == rf) {
      cls = rx;
    }
    flag = uint64_t(1) << 63;
  }
  if (!cls) {
    return;
  }
  // Every term of the class is queued, assigned atoms included: the
  // consumer filters what it knows.
  EqNode* n = cls;
  do {
    implied.push_back({n->term, flag});
    n = n->next;
  } while (n != cls);
}

const Term_* Solver::get_representative(const Term_* t) {
  EqNode* n = lookup(t);
  return n ? n->root->term : nullptr;
}

void Solver::get_congruence_class(const Term_* t, std::vector<const Term_*>& out) {
  out.clear();
  for (auto it = congruence_class_begin(t), end = congruence_class_end(t); it != end; ++it) {
    out.push_back(*it);
  }
}

Solver::class_iterator Solver::congruence_class_begin(const Term_* t) {
  EqNode* n = lookup(t);
  return n ? class_iterator(n->root, n->root) : class_iterator(nullptr, nullptr);
}

Solver::class_iterator Solver::congruence_class_end(const Term_*) { return class_iterator(nullptr, nullptr); }

void Solver::get_all_representatives(std::vector<const Term_*>* out) {
  out->clear();
  for (EqNode* n : nodes) {
    if (n && n->root == n) {
      out->push_back(n->term);
    }
  }
}

bool Solver::unmergeable_terms(const Term_* a, const Term_* b) {
  EqNode* na = lookup(a);
  EqNode* nb = lookup(b);
  return na && nb && unmergeable(na, nb);
}

bool Solver::collect_disequalities(const Term_* a, const Term_* b, std::vector<const Term_*>& out) {
  // The ring of a class hangs on its representative: a's own node holds
  // it only while it represents the class.
  EqNode* na = lookup(a);
  EqNode* nb = lookup(b);
  if (!na || !nb || !na->root->diseqs) {
    return false;
  }
  bool any = false;
  diseq_cell* c = na->root->diseqs;
  do {
    if (c->other->root == nb->root) {
      out.push_back(c->atom);
      any = true;
    }
    c = c->next;
  } while (c != na->root->diseqs);
  return any;
}

bool Solver::get_node_symbol_id(const Term_* t, long& key) {
  EqNode* s = get_symbol_node(t, false);
  if (!s) {
    return false;
  }
  key = s->symbol_key;
  return true;
}

bool Solver::equivalent_symbol_nodes(const Term_* a, const Term_* b) {
  return get_symbol_node(a, false) == get_symbol_node(b, false);
}

}  // namespace zolt::euf
