/*
 * Builds and-inverter graphs over a store that holds each node record once, and prints them as
 * nested text or ASCII AIGER. aig_and tries three rewriting levels before aig_nosimpl_and looks
 * the pair up in store_; aig_ite and aig_iff are composed from it. The first two levels answer
 * with a finished literal, while the third replaces an operand and sends the pair round again.
 */
#include "smt/terms/utils/aig.h"

#include <utility>

namespace zolt {

// Graph walkers read the three words of a record through a literal, and
// bit 0 of a record's address is free for the complement flag.
static_assert(sizeof(AigManager::Aig_) == 3 * sizeof(uint64_t));
static_assert(alignof(AigManager::Aig_) >= 2);

namespace {

typedef AigManager::Aig Aig;

// The components of an operand as the rewriting levels see them: for an AND
// node its two child literals, for any other node the operand itself and an
// absent second component (0). Comparisons with an absent component fail.
struct AigParts {
  bool neg;
  bool is_and;
  Aig c0;
  Aig c1;
};

// A complement on x is not pushed into the children: not (p and q) gives c0 = p and c1 = q with
// neg set. A negated variable keeps its complement in c0 as well.
AigParts parts_of(Aig x) {
  const AigManager::Aig_* n = AigManager::get_node(x);
  AigParts p;
  p.neg = AigManager::is_negated(x);
  p.is_and = n->right != 0;
  if (p.is_and) {
    p.c0 = n->left;
    p.c1 = n->right;
  } else {
    p.c0 = x;
    p.c1 = 0;
  }
  return p;
}

// p = q, both present
inline bool same(Aig p, Aig q) { return p != 0 && q != 0 && p == q; }
// p = not q, both present
inline bool opp(Aig p, Aig q) { return p != 0 && q != 0 && p == (q ^ 1); }

}  // namespace

AigManager::AigManager() : next_id_(1), true_(0), false_(0), sop_data_(nullptr) {
  Aig_ constant{0, 0, 0};
  true_ = insert(constant);
  false_ = true_ | 1;
}

AigManager::~AigManager() {
  delete sop_data_;
  sop_data_ = nullptr;
}

AigManager::Aig AigManager::insert(const Aig_& rec) {
  Aig_ r = rec;
  // The id is not part of the key, so a record already stored comes back with its old id and this
  // number remains available.
  r.id = next_id_;
  auto res = store_.insert(r);
  if (res.second) {
    ++next_id_;
  }
  return reinterpret_cast<Aig>(&*res.first);
}

AigManager::Aig AigManager::aig_var(int i) {
  if (i == 0) {
    throw error("AIG variable index 0 is reserved for the constant node");
  }
  Aig_ r{0, static_cast<uint64_t>(static_cast<int64_t>(i)), 0};
  return insert(r);
}

AigManager::Aig AigManager::aig_nosimpl_and(Aig a, Aig b) {
  Aig_ r{0, a, b};
  // Ordering by id lets (a and b) share a record with (b and a).
  if (get_node(b)->id < get_node(a)->id) {
    r.left = b;
    r.right = a;
  }
  return insert(r);
}

AigManager::Aig AigManager::simplify_1(Aig a, Aig b) const {
  if (a == b) {
    return b;
  }
  if (a == false_ || b == false_) {
    return false_;
  }
  if (a == true_) {
    return b;
  }
  if (b == true_) {
    return a;
  }
  // Zero means that no rule applied, here and in simplify_2.
  return 0;
}

AigManager::Aig AigManager::simplify_2(Aig a, Aig b) const {
  const AigParts pa = parts_of(a);
  const AigParts pb = parts_of(b);
  const Aig a0 = pa.c0, a1 = pa.c1, b0 = pb.c0, b1 = pb.c1;

  if (!pa.neg) {
    // A variable is its own component, so v and not v ends here too.
    if (opp(a0, b) || opp(a1, b)) {
      return false_;
    }
    if (!pb.neg) {
      if (opp(b0, a) || opp(b1, a)) {
        return false_;
      }
      if (pa.is_and && pb.is_and && (opp(a0, b0) || opp(a0, b1) || opp(a1, b0) || opp(a1, b1))) {
        return false_;
      }
    } else {
      // Here b is not (not a and y), which a implies. The opposite test above must come first: for
      // a variable a and b = not a, b0 is b itself and this would return a.
      if (!pa.is_and && (opp(b0, a) || opp(b1, a))) {
        return a;
      }
      if (pa.is_and && pb.is_and && (opp(b0, a0) || opp(b0, a1) || opp(b1, a0) || opp(b1, a1))) {
        return a;
      }
    }
    if (same(a0, b) || same(a1, b)) {
      return a;
    }
    // A component of a negated b equal to a is no absorption: a and not (a and y) is a and not y,
    // which simplify_3 handles.
    if (pb.neg) {
      return 0;
    }
    if (same(b0, a) || same(b1, a)) {
      return b;
    }
    return 0;
  }

  if (!pb.neg) {
    if (opp(b0, a) || opp(b1, a)) {
      return false_;
    }
    if (!pb.is_and && (opp(a0, b) || opp(a1, b))) {
      return b;
    }
    if (pa.is_and && pb.is_and && (opp(b0, a0) || opp(b1, a0) || opp(b0, a1) || opp(b1, a1))) {
      return b;
    }
    if (same(b0, a) || same(b1, a)) {
      return b;
    }
    return 0;
  }

  // not (p and q) and not (p and not q) is not p; the shared child may stand on either side.
  if (pa.is_and && pb.is_and) {
    if (same(a0, b0) && opp(a1, b1)) {
      return a0 ^ 1;
    }
    if (same(a0, b1) && opp(a1, b0)) {
      return a0 ^ 1;
    }
    if (opp(a0, b1) && same(a1, b0)) {
      return a1 ^ 1;
    }
    if (same(a1, b1) && opp(a0, b0)) {
      return a1 ^ 1;
    }
  }
  return 0;
}

// Takes one operand as true to drop a child of the other: b and not (x and b) becomes b and not x.
// True means that an operand was replaced and the earlier levels must run again.
bool AigManager::simplify_3(Aig& a, Aig& b) const {
  const AigParts pa = parts_of(a);
  const AigParts pb = parts_of(b);
  const Aig a0 = pa.c0, a1 = pa.c1, b0 = pb.c0, b1 = pb.c1;

  if (pa.neg && pa.is_and) {
    if (same(a1, b)) {
      a = a0 ^ 1;
      return true;
    }
    if (same(a0, b)) {
      a = a1 ^ 1;
      return true;
    }
    if (!pb.neg) {
      if (!pb.is_and) {
        return false;
      }
      // A positive AND makes its children true: not (p and q) and (q and r) becomes not p and (q
      // and r).
      if (same(a1, b0) || same(a1, b1)) {
        a = a0 ^ 1;
        return true;
      }
      if (same(a0, b0) || same(a0, b1)) {
        a = a1 ^ 1;
        return true;
      }
      return false;
    }
  } else if (!pb.neg) {
    return false;
  }

  // b is negated.
  if (!pb.is_and) {
    return false;
  }
  if (same(b1, a)) {
    b = b0 ^ 1;
    return true;
  }
  if (same(b0, a)) {
    b = b1 ^ 1;
    return true;
  }
  if (pa.neg || !pa.is_and) {
    return false;
  }
  if (same(a0, b1) || same(a1, b1)) {
    b = b0 ^ 1;
    return true;
  }
  if (same(a0, b0) || same(a1, b0)) {
    b = b1 ^ 1;
    return true;
  }
  return false;
}

// Each retry puts a child's complement in place of its parent, so the loop ends. For x = (p and
// q), x and not x first becomes x and not p, from which simplify_2 returns false.
AigManager::Aig AigManager::aig_and(Aig a, Aig b) {
  for (;;) {
    Aig r = simplify_1(a, b);
    if (r != 0) {
      return r;
    }
    r = simplify_2(a, b);
    if (r != 0) {
      return r;
    }
    if (!simplify_3(a, b)) {
      return aig_nosimpl_and(a, b);
    }
  }
}

// Computes (c and t) or (not c and e), the OR being not (not q and not p). With c true, q is t and
// p is false, so t comes back without a new node.
AigManager::Aig AigManager::aig_ite(Aig c, Aig t, Aig e) {
  Aig p = aig_and(aig_not(c), e);
  Aig q = aig_and(c, t);
  return aig_not(aig_and(aig_not(q), aig_not(p)));
}

AigManager::Aig AigManager::aig_iff(Aig a, Aig b) {
  Aig p = aig_and(aig_not(a), aig_not(b));
  Aig q = aig_and(a, b);
  return aig_not(aig_and(aig_not(q), aig_not(p)));
}

// For a variable or constant node1 is null, so callers must test it before use. The complement in
// neg is not applied to l0 and l1.
void AigManager::aig_get_components(Aig l, bool& neg, Aig_*& node, Aig& l0, Aig_*& node0, bool& neg0, Aig& l1,
                                    Aig_*& node1, bool& neg1) {
  neg = is_negated(l);
  node = get_node(l);
  if (node->right != 0) {
    l0 = node->left;
    node0 = get_node(l0);
    neg0 = is_negated(l0);
    l1 = node->right;
    node1 = get_node(l1);
    neg1 = is_negated(l1);
  } else {
    l0 = l;
    node0 = node;
    neg0 = neg;
    l1 = 0;
    node1 = nullptr;
    neg1 = false;
  }
}

std::string AigManager::aig2str(Aig l) const {
  // Explicit work stack, so deep graphs cannot exhaust the call stack.
  // An entry is either a literal to print or a fixed piece of text.
  struct Item {
    Aig lit;
    const char* text;
  };
  std::string out;
  std::vector<Item> work;
  work.push_back(Item{l, nullptr});
  while (!work.empty()) {
    Item it = work.back();
    work.pop_back();
    if (it.text != nullptr) {
      out += it.text;
      continue;
    }
    if (is_negated(it.lit)) {
      out += "(not ";
      work.push_back(Item{0, ")"});
      work.push_back(Item{positive(it.lit), nullptr});
      continue;
    }
    const Aig_* n = get_node(it.lit);
    if (n->right != 0) {
      out += "(and ";
      // Pieces are pushed last to first because the stack reverses them. A shared node is written
      // again at each occurrence, so the text can far outgrow the graph.
      work.push_back(Item{0, ")"});
      work.push_back(Item{n->right, nullptr});
      work.push_back(Item{0, " "});
      work.push_back(Item{n->left, nullptr});
    } else {
      out += "v";
      // Undoes the sign extension of aig_var; the constant node prints as v0.
      out += std::to_string(static_cast<int32_t>(static_cast<int64_t>(n->left)));
    }
  }
  return out;
}

// Numbers children before parents, then writes the text. For (v1 and v2) with v1 created first, v2
// gets 1, v1 gets 2 and the AND gets 3: the header is "aag 3 2 0 1 1", the inputs 2 and 4, the
// output 6 and the AND line "6 4 2". Variable indices are not written.
void AigManager::aig2aiger(Aig l, std::ostream& out) const {
  hsh::HashMap<Aig, uint64_t> number;  // node literal -> AIGER variable
  std::vector<Aig> inputs;
  std::vector<Aig> ands;
  uint64_t next = 1;
  const Aig constant = true_;

  auto done = [&](Aig n) { return n == constant || number.find(n) != number.end(); };

  std::vector<Aig> stack;
  if (positive(l) != constant) {
    stack.push_back(positive(l));
  }
  while (!stack.empty()) {
    Aig n = stack.back();
    // Several parents may push a node before it is numbered; later copies are dropped here.
    if (done(n)) {
      stack.pop_back();
      continue;
    }
    const Aig_* node = get_node(n);
    if (node->right == 0) {
      stack.pop_back();
      number[n] = next++;
      inputs.push_back(n);
      continue;
    }
    Aig c0 = positive(node->left);
    Aig c1 = positive(node->right);
    bool d0 = done(c0), d1 = done(c1);
    if (d0 && d1) {
      stack.pop_back();
      number[n] = next++;
      ands.push_back(n);
    } else {
      if (!d0) {
        stack.push_back(c0);
      }
      if (!d1) {
        stack.push_back(c1);
      }
    }
  }

  auto lit = [&](Aig x) -> uint64_t {
    Aig n = positive(x);
    if (n == constant) {
      return is_negated(x) ? 0 : 1;  // AIGER's 0 is false, 1 is true
    }
    return 2 * number.find(n)->second + (is_negated(x) ? 1 : 0);
  };

  out << "aag " << (next - 1) << " " << inputs.size() << " 0 1 " << ands.size() << "\n";
  for (Aig n : inputs) {
    out << lit(n) << "\n";
  }
  out << lit(l) << "\n";
  for (Aig n : ands) {
    const Aig_* node = get_node(n);
    out << lit(n) << " " << lit(node->left) << " " << lit(node->right) << "\n";
  }
}

}  // namespace zolt
