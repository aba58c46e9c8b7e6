// The AIG word clausifier: its floating-point leaves, the if-then-else of
// lists, and the requests that turn cones into clauses through labels
// (Boolean roots, theory equalities, bits of terms).

#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/wordkits.h"

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/terms/utils/aigcnf.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <new>
#include <string>

namespace zolt::bv {

// Words are lists of graph edges, one per bit, and an edge may carry a negation. Blasting only
// grows the graph; clauses appear when convert walks a cone through AigClauseSink. What joins the
// two is the label map, from positive nodes to literals: conversions fill it and reuse it,
// get_bits and evaluate_bits read it, and set_bits and fp_leaf bind outside literals into it.
// Labels given while a backtrack point is open leave the map again at its pop.
template class WordBlaster<AigWordClausifier, AigManager::Aig, AigGates>;

namespace {

using Aig = AigManager::Aig;

// Where a conversion writes: clause literals of nodes are their labels,
// fresh ones come from the clause sink, and labels given while a backtrack
// point is open are recorded for its pop.
class AigClauseSink {
 public:
  AigClauseSink(ClauseSink* sink, hsh::HashMap<Aig, BvLit>* labels, std::vector<Aig>* trail)
      : sink_(sink), labels_(labels), trail_(trail) {}

  // Only the pending node takes the caller's literal; any other node gets a new atom. Recording
  // the node in the trail lets pop_backtrack_point forget the label.
  void set_label(Aig node) {
    const BvLit l = (pending_lit != l_undef && node == pending_node) ? pending_lit : sink_->new_atom();
    (*labels_)[node] = l;
    if (trail_) {
      trail_->push_back(node);
    }
  }
  bool has_label(Aig node) const { return labels_->count(node) != 0; }
  // Each node must be labelled before a clause mentions it. A node labelled 9 enters the buffer as
  // 9, or as -9 when negated.
  void add_literal(Aig node, bool negated) {
    auto it = labels_->find(node);
    TELD_ASSERT(it != labels_->end());
    sink_->buffer.push_back(negated ? -it->second : it->second);
  }
  void clear_clause() { sink_->buffer.clear(); }
  void add_clause() { sink_->add_clause(); }
  // The root must have its label by now, as the lookup is not checked. The sign of the root is
  // applied here because labels belong to positive nodes.
  void set_result(Aig node, bool negated) {
    const BvLit l = labels_->find(node)->second;
    result = negated ? -l : l;
  }

  BvLit result = l_undef;
  // Both pending fields are set together by convert; while pending_lit is l_undef, pending_node is
  // ignored.
  Aig pending_node = 0;
  BvLit pending_lit = l_undef;

 private:
  ClauseSink* sink_;
  hsh::HashMap<Aig, BvLit>* labels_;
  std::vector<Aig>* trail_;
};

}  // namespace

AigWordClausifier::AigWordClausifier(TermManager* tm, Configuration::Theory::Bv* config, bool ite_hook)
    : WordBlaster(tm, config, "BV:AIG Word clausifier - "),
      use_cut_cnf_(config != nullptr && config->bit_blast_mode == 2) {
  // Without this hook the class registers no handling of if-then-else itself.
  if (ite_hook) {
    register_hook(SymbolTag::ITE, &AigWordClausifier::word_ite, "word ite ");
  }
}

void AigWordClausifier::fail(const Term_* term) { throw Exception("not supported! " + term->to_shallow_str()); }

// The term is cached on both paths. With no combination present it is queued in new_fp_terms_ and
// its bits stay unlabelled.
void AigWordClausifier::fp_leaf(const Term_* term, std::size_t n, bool) {
  AigList* l = fresh_word(n);
  if (!fp_combination_) {
    new_fp_terms_.push_back(term);
  } else {
    // The inputs stand for the combination's literals: every clause written
    // later for them uses those.
    const std::vector<BvLit> bits = fp_shared_bits(fp_combination_, term);
    for (std::size_t i = 0; i < l->size() && i < bits.size(); ++i) {
      store_label((*l)[i], bits[i]);
    }
  }
  add_to_cache(term, l);
}

// Prints the highest index first and closes each entry with a comma, so nodes 3, 5, 7 at indices 0
// to 2 give "[ 7, 5, 3, ]". Signs are not shown.
std::ostream& operator<<(std::ostream& out, AigWordClausifier::ListText text) {
  out << "[";
  for (std::size_t i = text.list.size(); i > 0; --i) {
    const Aig l = text.list[i - 1];
    out << ' ';
    if (l == 0) {
      out << "<NULL>";
    } else {
      out << AigManager::get_node(l)->id;
    }
    out << ',';
  }
  return out << " ]";
}

// ==== Labels ====

BvLit AigWordClausifier::label_of(Aig node) const {
  // Only the label map is consulted, so callers test for the constant edges first. If a node has
  // label 9, its complement yields -9.
  auto it = labels_.find(AigManager::positive(node));
  if (it == labels_.end()) {
    return l_undef;
  }
  return AigManager::is_negated(node) ? -it->second : it->second;
}

// With key the complement of n and lit 4, n is stored with -4, and label_of(key) gives back 4.
void AigWordClausifier::store_label(Aig key, BvLit lit) {
  // A complemented key stands for its node with the negated literal, so
  // that the conversions, which look nodes up by positive form, find it.
  const Aig node = AigManager::positive(key);
  labels_[node] = AigManager::is_negated(key) ? -lit : lit;
  if (!label_trail_.empty()) {
    label_trail_.back().push_back(node);
  }
}

// True means the list was found, not that every bit is bound: a bit without a label comes out as
// l_undef. False means a hooked term or one not in the cache.
bool AigWordClausifier::get_bits(const Term_* term, std::vector<BvLit>& out) const {
  const SymbolTag::tag tag = tm_->get_tag(term->get_symbol());
  if (static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag]) {
    return false;
  }
  const AigList* l = lookup(term);
  if (!l) {
    return false;
  }
  out.assign(l->size(), l_undef);
  for (std::size_t i = 0; i < l->size(); ++i) {
    const Aig a = (*l)[i];
    if (a == aig_manager_.aig_true()) {
      out[i] = l_true;
    } else if (a == aig_manager_.aig_false()) {
      out[i] = l_false;
    } else {
      out[i] = label_of(a);
    }
  }
  return true;
}

// The graph keeps its nodes; only their labels go. The next conversion then finds has_label false
// for them and asks for literals again instead of relying on the old ones.
void AigWordClausifier::pop_backtrack_point() {
  if (label_trail_.empty()) {
    throw error("pop_backtrack_point: no backtrack point to pop");
  }
  for (const Aig n : label_trail_.back()) {
    labels_.erase(n);
  }
  label_trail_.pop_back();
}

// ==== Blasting into the graph ====

void AigWordClausifier::notify_interface_term(const Term_* term, ClauseSink*) {
  if (!is_cached(term)) {
    bit_blast_term(term);
  }
}

// ==== Conversions into clauses ====

BvLit AigWordClausifier::convert(Aig a, ClauseSink* sink, BvLit pending) {
  // The sink borrows the innermost trail entry, so no backtrack point may be pushed or popped
  // while the conversion runs.
  AigClauseSink s(sink, &labels_, label_trail_.empty() ? nullptr : &label_trail_.back());
  if (pending != l_undef) {
    // The pending literal belongs to the positive node, so a caller with a negated root must flip
    // it beforehand.
    s.pending_node = AigManager::positive(a);
    s.pending_lit = pending;
  }
  if (use_cut_cnf_) {
    aig_manager_.aig2cnf_ls(a, s);
  } else {
    aig_manager_.aig2cnf_tseitin(a, s);
  }
  return s.result;
}

BvLit AigWordClausifier::bit_blast(const Term_* term, ClauseSink* sink) {
  const Aig a = bit_blast(term);
  if (a == aig_manager_.aig_true()) {
    return l_true;
  }
  if (a == aig_manager_.aig_false()) {
    return l_false;
  }
  BvLit p = l_undef;
  BvLit pending = l_undef;
  if (sink->get_proxy(term, &p)) {
    // A node that already has a label cannot take the proxy as well. In that case p is kept, and
    // the result is tied to it after the conversion.
    if (labels_.count(AigManager::positive(a)) == 0) {
      // The conversion gives the root's node the proxy as its label, so
      // the root's literal is the proxy itself.
      pending = AigManager::is_negated(a) ? -p : p;
      p = l_undef;
    }
  } else {
    p = l_undef;
  }
  note(4, "bit blasting term: ", term->get_id());
  const BvLit result = convert(a, sink, pending);
  if (p == l_undef) {
    return result;
  }
  sink->tie(result, p);
  return p;
}

// False means the two words can never be equal; no clause has been written for lit then, and the
// caller must deal with it.
bool AigWordClausifier::bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) {
  const AigList& la = *bit_blast_term(a);
  const AigList& lb = *bit_blast_term(b);
  if (la.size() != lb.size()) {
    throw error("bit_blast_theory_eq: words of " + std::to_string(la.size()) + " and " + std::to_string(lb.size()) +
                " bits: " + a->to_shallow_str() + ", " + b->to_shallow_str());
  }
  const Aig c = word_equal(&la, &lb);
  if (c == aig_manager_.aig_false()) {
    return false;
  }
  if (c == aig_manager_.aig_true()) {
    // The words are equal in every assignment, so lit becomes a unit clause.
    sink->add(lit);
    return true;
  }
  if (labels_.count(AigManager::positive(c)) != 0) {
    sink->tie(convert(c, sink, l_undef), lit);
  } else {
    // If c is the complement of n and lit is 5, n is labelled -5 and c therefore reads as 5. No
    // extra atom or tie is needed.
    convert(c, sink, AigManager::is_negated(c) ? -lit : lit);
  }
  return true;
}

bool AigWordClausifier::make_bits(const Term_* term, std::vector<BvLit>& out, ClauseSink* sink) {
  const AigList* x = &bits_of(term);
  const std::size_t n = x->size();
  // Fresh inputs made equal to the term's bits give each position a node of its own, even where
  // the term's bit is a constant or shared.
  AigList* y = fresh_word(n);
  const Aig c = word_equal(y, x);
  if (c != aig_manager_.aig_true()) {
    const BvLit r = convert(c, sink, l_undef);
    // Asserting the root forces the equality; the labels read below were given during its
    // conversion.
    sink->add(r);
  }
  out.assign(n, l_undef);
  bool complete = true;
  for (std::size_t i = 0; i < n && complete; ++i) {
    out[i] = label_of((*y)[i]);
    complete = out[i] != l_undef;
  }
  give_back(y);
  if (!complete) {
    // A word with an unknown bit must not reach the caller, which would
    // hand it on as if every bit were bound.
    out.clear();
  }
  return complete;
}

// A label wins over structure: truth is asked for a labelled node and its cone is not entered. An
// unlabelled input counts as false.
bool AigWordClausifier::evaluate_bits(const Term_* term, const std::function<bool(BvLit)>& truth,
                                      std::vector<bool>& out) const {
  const AigList* l = lookup(term);
  if (!l) {
    return false;
  }
  // Iterative, for graphs as deep as a wide multiplier; each node once.
  hsh::HashMap<Aig, bool> value;
  std::vector<Aig> stack;
  out.assign(l->size(), false);
  for (std::size_t i = 0; i < l->size(); ++i) {
    stack.push_back(AigManager::positive((*l)[i]));
    while (!stack.empty()) {
      const Aig n = stack.back();
      // A node shared by several parents can be on the stack more than once; later copies are
      // dropped here. The map also serves all bits of the word.
      if (value.count(n)) {
        stack.pop_back();
        continue;
      }
      auto label = labels_.find(n);
      const AigManager::Aig_* node = AigManager::get_node(n);
      if (n == aig_manager_.aig_true()) {
        value[n] = true;
      } else if (label != labels_.end()) {
        // A right edge of 0 marks a node without children, so there is nothing to descend into.
        value[n] = truth(label->second);
      } else if (node->right == 0) {
        value[n] = false;
      } else {
        const Aig a = AigManager::positive(node->left);
        const Aig b = AigManager::positive(node->right);
        auto va = value.find(a);
        auto vb = value.find(b);
        // The node stays on the stack beneath its missing children and is looked at again once
        // they have values.
        if (va == value.end() || vb == value.end()) {
          if (va == value.end()) {
            stack.push_back(a);
          }
          if (vb == value.end()) {
            stack.push_back(b);
          }
          continue;
        }
        // Comparing with the sign by != applies the negation: a child valued false behind a
        // negated edge counts as true.
        value[n] =
            (va->second != AigManager::is_negated(node->left)) && (vb->second != AigManager::is_negated(node->right));
      }
      stack.pop_back();
    }
    out[i] = value[AigManager::positive((*l)[i])] != AigManager::is_negated((*l)[i]);
  }
  return true;
}

void AigWordClausifier::set_bits(const Term_* term, ClauseSink* sink, const std::vector<BvLit>& bits) {
  const AigList* l = lookup(term);
  if (!l) {
    check_new_bits(term, bits.size());
    // The order matters: a term that needs a hook is refused before generic_variable is tried.
    // Past this test the term has a cached list, which the second lookup fetches.
    if (needs_hook(tm_->get_tag(term->get_symbol())) || !generic_variable(term)) {
      fail(term);
    }
    l = lookup(term);
    for (std::size_t i = 0; i < bits.size(); ++i) {
      store_label((*l)[i], bits[i]);
    }
    return;
  }
  check_bits(term, bits.size(), l->size());
  std::vector<BvLit> cur;
  // The list is known to exist here, so false can only mean a hooked term.
  if (!get_bits(term, cur)) {
    // A term with a hook: its bits are circuits, converted and tied one by
    // one, since leaving them untied would drop the binding silently.
    for (std::size_t i = 0; i < bits.size(); ++i) {
      const Aig a = (*l)[i];
      const BvLit r = a == aig_manager_.aig_true()    ? l_true
                      : a == aig_manager_.aig_false() ? l_false
                                                      : convert(a, sink, l_undef);
      sink->tie(r, bits[i]);
    }
    return;
  }
  for (std::size_t i = 0; i < bits.size(); ++i) {
    // An unlabelled bit simply adopts the given literal without a clause; a constant or labelled
    // bit already has its literal and must be tied to the new one.
    if (cur[i] == l_undef) {
      store_label((*l)[i], bits[i]);
    } else {
      sink->tie(cur[i], bits[i]);
    }
  }
}

// ==== If-then-else ====

void AigWordClausifier::word_ite(const Term_* term) {
  // The condition is a word too, and its bit 0 selects for every position. All bits share this one
  // edge.
  const Aig c = arg(term, 0)[0];
  const AigList& t = arg(term, 1);
  const AigList& e = arg(term, 2);
  if (t.size() != e.size()) {
    throw error("word_ite: branches of " + std::to_string(t.size()) + " and " + std::to_string(e.size()) + " bits");
  }
  AigList* r = take(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    (*r)[i] = aig_manager_.aig_ite(c, t[i], e[i]);
  }
  add_to_cache(term, r);
}

}  // namespace zolt::bv
