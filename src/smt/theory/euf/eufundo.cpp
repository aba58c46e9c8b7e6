// Checkpoints and backtracking of the congruence closure: the chunked undo
// stack, the exact reverse of every change, the re-telling of atoms kept
// across backtracks, and the dump of the whole state.

#include "smt/theory/euf/eufsolver.h"

#include "kit/Assert.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

namespace zolt::euf {

namespace {

// Returned by reference so that callers can rewire or swap the link in place. One cell may sit in
// two circular lists at once, its left child's and its right child's, and the flag picks which.
inline EqNode*& parent_link_of(EqNode* cell, bool right) {
  return right ? cell->next_right_parent : cell->next_left_parent;
}

// The list is circular and singly linked, so the predecessor is found by walking from entry; cell
// must be in the list or the walk has no end. With A->B->C->A and entry A, removing A stops at C,
// links C to B and moves entry to B.
void unlink_parent(EqNode*& entry, EqNode* cell, bool right) {
  EqNode* next = parent_link_of(cell, right);
  if (next == cell) {
    entry = nullptr;
    return;
  }
  EqNode* pred = entry;
  while (parent_link_of(pred, right) != cell) {
    pred = parent_link_of(pred, right);
  }
  parent_link_of(pred, right) = next;
  if (entry == cell) {
    entry = next;
  }
}

// Works as unlink_parent does, on the single next link; a cell that points to itself is the last
// one and leaves the list empty.
void unlink_diseq(diseq_cell*& entry, diseq_cell* cell) {
  if (cell->next == cell) {
    entry = nullptr;
    return;
  }
  diseq_cell* pred = entry;
  while (pred->next != cell) {
    pred = pred->next;
  }
  pred->next = cell->next;
  if (entry == cell) {
    entry = cell->next;
  }
}

template <class T>
T* as(uintptr_t w) {
  return reinterpret_cast<T*>(w);
}

}  // namespace

// ---- the undo stack ----

Solver::UndoStack::Chunk* Solver::UndoStack::new_chunk(Chunk* prev) {
  Chunk* c = xmalloc<Chunk>(1);
  // The zeroed next link is what tells next_chunk that no successor exists yet, and what ends the
  // destructor's walk.
  std::memset(static_cast<void*>(c), 0, sizeof(Chunk));
  c->prev = prev;
  return c;
}

Solver::UndoStack::UndoStack() : first_chunk(new_chunk(nullptr)), top_chunk(first_chunk), size(0), top_used(0) {}

Solver::UndoStack::~UndoStack() {
  while (first_chunk) {
    Chunk* next = first_chunk->next;
    std::free(first_chunk);
    first_chunk = next;
  }
}

void Solver::UndoStack::next_chunk() {
  // A successor left from an earlier, deeper stack is used again, so moving back and forth over a
  // chunk boundary does not allocate each time.
  if (!top_chunk->next) {
    top_chunk->next = new_chunk(top_chunk);
  }
  top_chunk = top_chunk->next;
  top_used = 0;
}

// Walks from the first chunk, so the cost grows with i / CHUNK; i must be below the size. Index
// CHUNK + 3, for instance, is cell 3 of the second chunk.
const Solver::undo_cell& Solver::UndoStack::at(std::size_t i) const {
  const Chunk* c = first_chunk;
  while (i >= CHUNK) {
    c = c->next;
    i -= CHUNK;
  }
  return c->cells[i];
}

// ---- undoing one cell ----

void Solver::undo_cons(EqNode* l, EqNode* r) {
  uint64_t k = id_pair(l, r);
  EqNode* s = cons_table.find(k)->second;
  if (s == true_node) {
    true_node = nullptr;
  }
  if (s == false_node) {
    false_node = nullptr;
  }
  if (r != &EqNode::nil_node) {
    EqNode* rr = r->root;
    --rr->use_count;
    unlink_parent(rr->parents, s, true);
  }
  EqNode* lr = l->root;
  --lr->use_count;
  unlink_parent(lr->parents, s, false);
  cons_table.erase(k);
  // Another cell with the same signature may own the table entry; it has to stay, so the entry
  // goes only when it is s itself.
  auto it = sig_table.find(signature(l, r));
  if (it != sig_table.end() && it->second == s) {
    sig_table.erase(it->first);
  }
  if (s->kind == EqNode::TERM) {
    nodes[s->term->get_id()] = nullptr;
  }
  free_node(s);
}

// Splits the joined class of r back into r and o. Swapping one link of each of two circular lists
// joins them, and the same swap parts them again, which is how parents, members and disequalities
// are all restored.
void Solver::undo_merge(EqNode* r, EqNode* o, EqNode* s) {
  ++stats.merges_undone;
  r->use_count -= o->use_count;
  if (o->parents) {
    // Equal entries mean r had no parents before the merge and merely borrowed o's list, so there
    // is nothing to part.
    if (r->parents == o->parents) {
      r->parents = nullptr;
    } else if (r->parents) {
      bool right = r->kind != EqNode::TERM;
      std::swap(parent_link_of(r->parents, right), parent_link_of(o->parents, right));
    }
  }
  // The cells of s's parents list go back from the joined class's key to
  // their own, which differs in the half of their child in s's class only.
  const int32_t joined_id = r->class_id;
  // Compares the counts as they were before the merge, hence the subtraction above comes first.
  // With a joined count of 7 and 5 for o, r is back at 2, so the ids are exchanged; with 3 for o,
  // r has 4 and both keep theirs.
  if (r->use_count < o->use_count) {
    std::swap(r->class_id, o->class_id);
  }
  r->size -= o->size;
  // Must come before the loop: with the member lists still joined, the walk from o would also give
  // r's members the root o. The roots in turn must be right before the signatures below are
  // computed.
  std::swap(r->next, o->next);
  EqNode* n = o;
  do {
    n->root = o;
    n = n->next;
  } while (n != o);
  bool right = s->kind == EqNode::CONS;
  if (EqNode* e = s->parents) {
    EqNode* p = e;
    do {
      EqNode* q = p->congruent_to;
      const uint64_t sig = signature(p->left, p->right);
      // A cell that is its own representative may hold the entry under the joined key; that entry
      // is dropped, but not when another cell owns it.
      if (q == p) {
        TELD_ASSERT(child_class(sig, right) == s->class_id);
        auto it = sig_table.find(with_child_class(sig, right, joined_id));
        if (it != sig_table.end() && it->second == p) {
          sig_table.erase(it);
        }
      }
      // A cell represented by q stays so if both children still share their roots after the split.
      // Otherwise, and for each cell that represented itself, it goes back into the table under
      // its own signature.
      bool still = q != p && q->left->root == p->left->root && q->right->root == p->right->root;
      if (!still) {
        sig_table[sig] = p;
        p->congruent_to = p;
      }
      p = parent_link_of(p, right);
    } while (p != e);
  }
  if (r->diseqs == o->diseqs) {
    r->diseqs = nullptr;
  } else if (o->diseqs) {
    std::swap(r->diseqs->next, o->diseqs->next);
  }
}

// Both cells are unlinked before they return to the pool, since unlinking reads their next links.
void Solver::undo_neq(EqNode* a, EqNode* b, diseq_cell* in_b, diseq_cell* in_a) {
  unlink_diseq(b->diseqs, in_b);
  unlink_diseq(a->diseqs, in_a);
  diseq_pool.deallocate(in_b);
  diseq_pool.deallocate(in_a);
}

void Solver::pop_cell(bool keep) {
  // Copied because pop_back gives up the slot while the cases below still read it.
  undo_cell c = undo.back();
  undo.pop_back();
  switch (c.kind) {
    case CHECKPOINT:
      --checkpoint_level;
      break;
    case SYMBOL: {
      const Term_* t = as<const Term_>(c.d);
      const Symbol* sym = t->get_symbol();
      // An if-then-else is keyed by its negated term id, one node per term, while other symbols
      // are keyed by symbol id; the sign keeps the two ranges apart.
      long key = mgr->is_term_ite(sym) ? -static_cast<long>(t->get_id()) : static_cast<long>(sym->get_id());
      auto it = symbol_nodes.find(key);
      EqNode* n = it->second;
      symbol_nodes.erase(key);
      free_node(n);
      break;
    }
    case CONS:
      undo_cons(as<EqNode>(c.a), as<EqNode>(c.b));
      break;
    case TELL:
      if (keep) {
        pending_told.push_back(c.d);
      }
      break;
    case MERGE:
      undo_merge(as<EqNode>(c.a), as<EqNode>(c.b), as<EqNode>(c.c));
      break;
    case EQ: {
      TermPair key = term_pair(as<EqNode>(c.a)->term, as<EqNode>(c.b)->term);
      hyps.erase(key);
      // Hypothesis proofs are released only under retract_atom; an ordinary backtrack leaves them
      // in hyp_proofs.
      if (proofs_enabled && retracting) {
        auto it = hyp_proofs.find(key);
        if (it != hyp_proofs.end()) {
          proof::release(it->second);
          hyp_proofs.erase(key);
        }
      }
      break;
    }
    case NEQ:
      undo_neq(as<EqNode>(c.a), as<EqNode>(c.b), as<diseq_cell>(c.c), as<diseq_cell>(c.d));
      break;
    case PROOF: {
      EqNode* x = as<EqNode>(c.a);
      EqNode* y = as<EqNode>(c.b);
      // The edge may be stored at either end, so the end whose parent is the other one is cut.
      if (x->proof_parent == y) {
        x->proof_parent = nullptr;
        x->proof_atom = nullptr;
      } else if (y->proof_parent == x) {
        y->proof_parent = nullptr;
        y->proof_atom = nullptr;
      }
      break;
    }
    case CONSTR:
      if (keep) {
        saved_constraints.push_back(c.d);
      }
      break;
    default:
      break;
  }
}

void Solver::pop_to(std::size_t position, bool keep) {
  while (undo.get_size() > position) {
    bool checkpoint = undo.back().kind == CHECKPOINT;
    pop_cell(keep);
    if (checkpoint && keep) {
      // The level has already dropped by one, so this odd word is 2 * (popped level) + 1: popping
      // level 3 leaves 2 and pushes 7, and 7 >> 1 is 3. Term pointers are even, which tells the
      // two apart.
      pending_told.push_back(2 * checkpoint_level + 3);
    }
  }
}

void Solver::trim_replay() {
  // An entry's position is the stack size when it was logged, so it outlives a pop only while its
  // cell does: one logged at 12 needs a size of at least 13.
  while (!replay_log.empty() && replay_log.back().position >= undo.get_size()) {
    replay_log.pop_back();
  }
}

// ---- checkpoints ----

void Solver::push_checkpoint() {
  replay_log.push_back({R_CHECKPOINT, false, nullptr, nullptr, undo.get_size()});
  undo.push_back(CHECKPOINT);
  ++checkpoint_level;
  implied.clear();
  retell();
}

// Each round pops through one checkpoint. Atoms are saved newest first with the marker on top of
// them, so retell, reading from the back, tells the oldest first.
void Solver::backtrack(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    while (!undo.empty()) {
      bool checkpoint = undo.back().kind == CHECKPOINT;
      pop_cell(keep_told);
      if (checkpoint) {
        break;
      }
    }
    if (keep_told) {
      pending_told.push_back(2 * checkpoint_level + 3);
    }
  }
  implied.clear();
  consistent = true;
  // Trimming comes before retell, because the atoms told again grow the stack and would hide
  // entries that are already stale.
  trim_replay();
  retell();
}

void Solver::backtrack_at(std::size_t position) {
  pop_to(position, keep_told);
  implied.clear();
  consistent = true;
  trim_replay();
  retell();
}

// Pops through the newest TELL of t, dropping everything told after it without saving it. The
// guard resets the flag even when a pop throws.
void Solver::retract_atom(const Term_* t) {
  struct Flag {
    bool& f;
    explicit Flag(bool& x) : f(x) { f = true; }
    ~Flag() { f = false; }
  } flag(retracting);
  while (!undo.empty()) {
    undo_cell c = undo.back();
    pop_cell(false);
    if (c.kind == TELL && as<const Term_>(c.d) == t) {
      break;
    }
  }
  trim_replay();
}

void Solver::set_backtrack_keep_told_checkpoint_limit(std::size_t limit) {
  if (limit < keep_told_limit) {
    uint64_t level = 0;
    // Read from the back, a marker comes before the atoms of its level. With [A, 7, B, 5, C, 3]
    // and limit 1, C at level 1 stays, while B and A at levels 2 and 3 become zero words, which
    // retell skips.
    for (std::size_t i = pending_told.size(); i-- > 0;) {
      uint64_t w = pending_told[i];
      if (w & 1) {
        level = w >> 1;
      } else if (w != 0 && level > limit) {
        pending_told[i] = 0;
      }
    }
  }
  keep_told_limit = limit;
}

void Solver::retell() {
  // Atoms popped with their nodes are told again at the level reached,
  // unless a marker holds back the ones of a level above it while the
  // owner's limit says that level may be re-entered.
  while (!pending_told.empty()) {
    uint64_t w = pending_told.back();
    if (w & 1) {
      // At level 2, marker 7 stands for level 3: with limit 5 it stops the loop and its atoms
      // wait; with limit 2 it is dropped and they are told at level 2.
      if ((w >> 1) > checkpoint_level && checkpoint_level < keep_told_limit) {
        break;
      }
      pending_told.pop_back();
    } else if (w == 0) {
      pending_told.pop_back();
    } else {
      pending_told.pop_back();
      tell_atom(reinterpret_cast<const Term_*>(w));
      ++stats.atoms_retold;
    }
  }
}

void Solver::reset() {
  pop_to(0, false);
  implied.clear();
  consistent = true;
  pending_told.clear();
  trim_replay();
}

// ---- dump ----

void Solver::debug_dump() {
  if (!logger) {
    return;
  }
  std::ostringstream out;
  auto node = [&out](uintptr_t w) {
    const EqNode* n = as<const EqNode>(w);
    out << n->id << "[" << n->class_id << "]";
    if (n->kind == EqNode::TERM) {
      out << "(" << n->term->to_shallow_str() << ")";
    }
  };
  out << "BEGIN EUF DUMP\n"
      << "UNDO STACK\n";
  uint64_t ordinal = 0;
  for (std::size_t i = 0; i < undo.get_size(); ++i) {
    const undo_cell& c = undo.at(i);
    switch (c.kind) {
      case CHECKPOINT:
        out << "CHECKPOINT: --- " << ordinal++ << " ---\n";
        break;
      case SYMBOL:
        out << "SYMBOL[" << as<const Term_>(c.d)->get_id() << "] " << as<const Term_>(c.d)->to_shallow_str() << "\n";
        break;
      case CONS:
        out << "CONS: ";
        node(c.a);
        out << " ";
        if (as<EqNode>(c.b) == &EqNode::nil_node) {
          out << "nil";
        } else {
          node(c.b);
        }
        out << "\n";
        break;
      case TELL:
        out << "TELL[" << as<const Term_>(c.d)->get_id() << "] " << as<const Term_>(c.d)->to_shallow_str() << "\n";
        break;
      case MERGE:
      case EQ:
      case NEQ:
      case PROOF:
        out << (c.kind == MERGE ? "MERGE: " : c.kind == EQ ? "EQ: " : c.kind == NEQ ? "NEQ: " : "PROOF: ");
        node(c.a);
        out << " ";
        node(c.b);
        out << "\n";
        break;
      case CONSTR:
        // The lowest bit of the word is a flag packed into the term pointer, so it is printed
        // apart and masked off before the pointer is used.
        out << "CONSTR[" << (c.d & 1) << "] " << as<const Term_>(c.d & ~uintptr_t(1))->to_shallow_str() << "\n";
        break;
      default:
        break;
    }
  }
  out << "\nCONGRUENCE CLASSES:\n";
  for (EqNode* r : nodes) {
    if (!r || r->root != r) {
      continue;
    }
    std::vector<uint64_t> ids;
    EqNode* n = r;
    do {
      ids.push_back(n->term->get_id());
      n = n->next;
    } while (n != r);
    // Sorted because the order in the circular list depends on the merges made, not on the ids.
    std::sort(ids.begin(), ids.end());
    out << "--- " << r->term->get_id() << " ---\n";
    for (uint64_t id : ids) {
      out << id << " ";
    }
    out << "\n------------\n";
  }
  out << "END EUF DUMP";
  log(0) << out.str() << endlog;
}

}  // namespace zolt::euf
