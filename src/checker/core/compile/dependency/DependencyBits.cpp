// The variables of a circuit's expressions as bits by number: the walk of
// the plain core's rules for the boolean connectives, next of a variable and
// the names of the top level, without sets or the cache's entries.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/dependency/FormulaDependency_private.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeAddressHash.h"
#include "kit/Assert.h"
#include "kit/HugePages.h"

namespace {

// The kinds the walk follows, each by the core's rule of its kind: the
// left operand alone (NOT, init, the unary temporal operators and the
// like: dependency_core_reads_left_operand_only), both operands left
// first, nothing (constants), the variable under NEXT, or the name's
// definition.
bool is_binary(int kind) {
  switch (kind) {
    case AND:
    case OR:
    case IFF:
    case XOR:
    case XNOR:
    case IMPLIES:
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
      return true;
    default:
      return false;
  }
}

constexpr int kCoreKinds = NODE_CORE_KIND_LAST - NODE_CORE_KIND_FIRST + 1;

// Whether the first walker of MASTER that takes nodes of KIND is the plain
// core: the master hands such a node to it, and the core keeps every node
// of its range to itself.
bool core_takes(FormulaDependency_ptr master, int kind) {
  for (NodeWalker_ptr w : master_node_walker_walkers(MASTER_NODE_WALKER(master))) {
    if (w->low <= kind && kind < static_cast<long>(w->low) + static_cast<long>(w->num)) {
      return DEPENDENCY_BASE(w)->get_dependencies == dependency_core_get_dependencies;
    }
  }
  return false;
}

// A name of the top level as the reader of a circuit makes it: the found
// DOT over a found atom, its own resolution in every context (the resolver
// takes it as it is, making no node).
bool is_plain_name(node_ptr n) {
  return node_get_type(n) == DOT && car(n) == Nil && cdr(n) != Nil && node_is_found(n) && node_is_found(cdr(n));
}

}  // namespace

struct DependencyBits_TAG {
  SymbTable_ptr st;             // the table whose names the walk resolves
  bool core_takes[kCoreKinds];  // by kind from NODE_CORE_KIND_FIRST: the master hands it to the plain core
  hash_ptr cache = nullptr;     // the master's cache of st, made at the first expression as a query would
  // The variables of a name (a variable or a DEFINE) or of a unary
  // operator over one: `size` words from the word of index `at`, bit n
  // standing for members[n]; size kInProgress while the body of the
  // DEFINE is walked. Asked before the node itself is read: most names
  // are met again, and their nodes need not be loaded then.
  struct Bits {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
  };
  static constexpr std::uint32_t kInProgress = UINT32_MAX;
  NodeSlotMap<Bits> known;
  NodeSlotMap<std::uint32_t> number_of;  // by variable, its number plus one
  std::vector<node_ptr> members;         // by number
  // The words of the bits, in blocks of a huge page each that stay where
  // they are; the index of a word is its block's number times kBlockWords
  // plus its place.
  static constexpr std::size_t kBlockShift = 18;
  static constexpr std::size_t kBlockWords = std::size_t(1) << kBlockShift;
  struct FreeWith {
    void operator()(std::uint64_t* p) const { std::free(p); }
  };
  std::vector<std::unique_ptr<std::uint64_t[], FreeWith>> blocks;
  std::size_t used = kBlockWords;  // the words taken from the last block
  // The sets the master's walk of the same expressions would make at most:
  // one per name, per binary node and per expression, two per NEXT.
  std::size_t sets = 0;
  bool failed = false;  // a node the walk does not follow was met
};

namespace {

using Bits = DependencyBits_TAG::Bits;

const std::uint64_t* words_of(DependencyBits_ptr self, Bits b) {
  return self->blocks[b.at >> DependencyBits_TAG::kBlockShift].get() + (b.at & (DependencyBits_TAG::kBlockWords - 1));
}

// N words of the blocks (not cleared), and their index in *at; null when
// they do not fit a block or the indices ran out.
std::uint64_t* take_words(DependencyBits_ptr self, std::size_t n, std::uint32_t* at) {
  constexpr std::size_t kBlockWords = DependencyBits_TAG::kBlockWords;
  if (n > kBlockWords) return nullptr;
  if (n > kBlockWords - self->used) {
    if (self->blocks.size() >= (std::size_t(1) << (32 - DependencyBits_TAG::kBlockShift))) return nullptr;
    auto* block = static_cast<std::uint64_t*>(teld::alloc_large(kBlockWords * sizeof(std::uint64_t)));
    if (block == nullptr) throw std::bad_alloc();
    self->blocks.emplace_back(block);
    self->used = 0;
  }
  *at = static_cast<std::uint32_t>(((self->blocks.size() - 1) << DependencyBits_TAG::kBlockShift) + self->used);
  std::uint64_t* words = self->blocks.back().get() + self->used;
  self->used += n;
  return words;
}

// The number of a variable, given at its first occurrence.
std::uint32_t number(DependencyBits_ptr self, node_ptr var) {
  std::uint32_t& n = self->number_of[var];
  if (n == 0) {
    self->members.push_back(var);
    n = static_cast<std::uint32_t>(self->members.size());
  }
  return n - 1;
}

Bits singleton(DependencyBits_ptr self, node_ptr var) {
  const std::uint32_t n = number(self, var);
  Bits b;
  b.size = n / 64 + 1;
  std::uint64_t* words = take_words(self, b.size, &b.at);
  if (words == nullptr) {
    self->failed = true;
    return Bits{};
  }
  for (std::uint32_t w = 0; w + 1 < b.size; ++w) words[w] = 0;
  words[b.size - 1] = std::uint64_t(1) << (n % 64);
  return b;
}

Bits unite(DependencyBits_ptr self, Bits a, Bits b) {
  if (a.size == 0 || (a.at == b.at && a.size == b.size)) return b;
  if (b.size == 0) return a;
  if (a.size < b.size) std::swap(a, b);
  // The loops below read b's words within a's.
  TELD_ASSERT(b.size <= a.size && a.size != DependencyBits_TAG::kInProgress);
  Bits u;
  u.size = a.size;
  std::uint64_t* words = take_words(self, u.size, &u.at);
  if (words == nullptr) {
    self->failed = true;
    return Bits{};
  }
  // Taken before the operands' words are read: a new block moves none.
  const std::uint64_t* x = words_of(self, a);
  const std::uint64_t* y = words_of(self, b);
  std::uint64_t more = 0;  // bits of b that a lacks
  for (std::uint32_t w = 0; w < b.size; ++w) {
    words[w] = x[w] | y[w];
    more |= y[w] & ~x[w];
  }
  if (more == 0) {
    // b adds nothing (a gate's cone often holds its other operand's): the
    // words go back, and the next union writes where they were (they are
    // the last ones taken).
    TELD_ASSERT(self->used >= u.size);
    self->used -= u.size;
    return a;
  }
  for (std::uint32_t w = b.size; w < a.size; ++w) words[w] = x[w];
  return u;
}

// Whether a variable of KIND is taken under FILTER, as the definition rule
// decides it.
bool taken(unsigned kind, unsigned filter) {
  return ((kind & STT_INPUT_VAR) != 0 && (filter & DEPENDENCY_FILTER_INPUT) != 0) ||
         ((kind & STT_STATE_VAR) != 0 && (filter & DEPENDENCY_FILTER_CURRENT) != 0) ||
         ((kind & STT_FROZEN_VAR) != 0 && (filter & DEPENDENCY_FILTER_FROZEN) != 0);
}

Bits fail(DependencyBits_ptr self) {
  self->failed = true;
  return Bits{};
}

bool followed(DependencyBits_ptr self, int kind) {
  return NODE_CORE_KIND_FIRST <= kind && kind <= NODE_CORE_KIND_LAST && self->core_takes[kind - NODE_CORE_KIND_FIRST];
}

// Whether E is an operator that depends on exactly what its operand does
// (the master's walk asks the operand at once, and keeps no set for it).
bool passes_to_operand(DependencyBits_ptr self, node_ptr e) {
  return e != Nil && followed(self, node_get_type(e)) && dependency_core_reads_left_operand_only(node_get_type(e));
}

node_ptr past_operators(DependencyBits_ptr self, node_ptr e) {
  while (passes_to_operand(self, e)) e = car(e);
  return e;
}

// The variables of a NEXT: under it the filter keeps every kind of
// variable, and only a variable is followed there.
Bits next_bits(DependencyBits_ptr self, node_ptr e) {
  node_ptr var = car(e);
  if (var == Nil || !is_plain_name(var)) return fail(self);
  const unsigned var_kind = SymbTable_get_symbol_kind(self->st, var);
  if ((var_kind & STT_VAR) == 0 || (var_kind & STT_PARAMETER) != 0) return fail(self);
  self->sets += 2;
  const unsigned filter = (DEPENDENCY_FILTER_ALL_VARS & ~3u) | DEPENDENCY_FILTER_CURRENT;
  return taken(var_kind, filter) ? singleton(self, var) : Bits{};
}

// How a node is entered: looked for among the known ones first, walked as
// it is, or as the body of a DEFINE (a conjunction, a gate's, is known
// under no name and is not looked for).
enum class Entry { kLookUp, kNode, kBody };

// A node whose walk waits for an operand's bits: both operands of a binary
// node (the left one first: its variables are numbered first, as the
// master's union keeps them first), the body of a DEFINE, the operand of
// an operator that passes it on.
struct Pending {
  enum Kind { kBinary, kDefine, kOperand } kind;
  node_ptr node;
  bool has_left;  // kBinary: the left operand is walked, its bits in left
  Bits left;
};

// The bits of E. The walk keeps its own stack, not the process's: a
// circuit is often one long chain of gates, each a DEFINE over the one
// before. Any node it does not follow makes the whole walk fail at once.
Bits walk(DependencyBits_ptr self, node_ptr e) {
  std::vector<Pending> pending;
  node_ptr at = e;
  Entry how = Entry::kLookUp;
  for (;;) {
    // Down from `at` until its bits are known, leaving on the stack what
    // waits for them.
    Bits value;
    if (how == Entry::kBody) how = is_binary(node_get_type(at)) ? Entry::kNode : Entry::kLookUp;
    const Bits* met = how == Entry::kLookUp ? self->known.find(at) : nullptr;
    if (met != nullptr) {
      // A DEFINE met again inside its own body is a circular definition,
      // which the master's walk reports.
      if (met->size == DependencyBits_TAG::kInProgress) return fail(self);
      value = *met;
    } else if (passes_to_operand(self, at)) {
      // The negations of a circuit's names: kept as their operands' bits.
      pending.push_back({Pending::kOperand, at, false, Bits{}});
      at = past_operators(self, at);
      how = Entry::kLookUp;
      continue;
    } else if (at == Nil || !followed(self, node_get_type(at))) {
      return fail(self);
    } else if (node_get_type(at) == DOT) {
      // A name of the top level not met yet, under the query's filter
      // (all variables).
      if (!is_plain_name(at)) return fail(self);
      ++self->sets;
      const unsigned kind = SymbTable_get_symbol_kind(self->st, at);
      if ((kind & (STT_VAR | STT_PARAMETER)) != 0) {
        if ((kind & STT_PARAMETER) != 0) return fail(self);
        if (taken(kind, DEPENDENCY_FILTER_ALL_VARS)) value = singleton(self, at);
        if (self->failed) return Bits{};
        self->known[at] = value;
      } else if ((kind & STT_DEFINE) != 0) {
        node_ptr body = SymbTable_get_define_body(self->st, at);
        // Bodies with a context resolve their names in it; none has one
        // in a circuit.
        if (body == Nil || SymbTable_get_define_context(self->st, at) != Nil) return fail(self);
        self->known[at].size = DependencyBits_TAG::kInProgress;
        pending.push_back({Pending::kDefine, at, false, Bits{}});
        at = body;
        how = Entry::kBody;
        continue;
      } else {
        // Functions, arrays, constants and undefined names.
        return fail(self);
      }
    } else if (node_get_type(at) == TRUE || node_get_type(at) == FALSE) {
      value = Bits{};
    } else if (node_get_type(at) == NEXT) {
      value = next_bits(self, at);
      if (self->failed) return Bits{};
    } else if (!is_binary(node_get_type(at))) {
      return fail(self);
    } else {
      ++self->sets;
      // The operands' nodes and the right one's slot load while the left
      // one is looked for and walked.
      __builtin_prefetch(car(at));
      __builtin_prefetch(cdr(at));
      self->known.prefetch(cdr(at));
      pending.push_back({Pending::kBinary, at, false, Bits{}});
      at = car(at);
      how = Entry::kLookUp;
      continue;
    }
    // Up with `value` through what waited for it, until a right operand
    // is still to walk or the walk is done.
    for (;;) {
      if (pending.empty()) return value;
      Pending& p = pending.back();
      if (p.kind == Pending::kBinary && !p.has_left) {
        p.has_left = true;
        p.left = value;
        at = cdr(p.node);
        how = Entry::kLookUp;
        break;
      }
      if (p.kind == Pending::kBinary) {
        value = unite(self, p.left, value);
        if (self->failed) return Bits{};
      } else {
        self->known[p.node] = value;
      }
      pending.pop_back();
    }
  }
}

}  // namespace

DependencyBits_ptr DependencyBits_create(SymbTable_ptr st) {
  FormulaDependency_ptr master = FORMULA_DEPENDENCY(MarvoEnv_get_value(SymbTable_get_environment(st), ENV_DEPENDENCY));
  if (master == nullptr) return nullptr;
  DependencyBits_ptr self = new DependencyBits_TAG();
  self->st = st;
  for (int i = 0; i < kCoreKinds; ++i) self->core_takes[i] = core_takes(master, NODE_CORE_KIND_FIRST + i);
  return self;
}

void DependencyBits_destroy(DependencyBits_ptr self) { delete self; }

bool DependencyBits_add(DependencyBits_ptr self, node_ptr expr, std::vector<std::uint64_t>* bits) {
  bits->clear();
  if (self->failed) return false;
  FormulaDependency_ptr master =
      FORMULA_DEPENDENCY(MarvoEnv_get_value(SymbTable_get_environment(self->st), ENV_DEPENDENCY));
  if (self->cache == nullptr) self->cache = formula_dependency_get_hash(master, self->st);
  // The master gives a set it holds already as it is. One kept as a list
  // of members (asked for its members before) is read by the member batch
  // in its own order, not by number: the caller asks the master then.
  node_ptr top = past_operators(self, expr);
  Tuple5_TAG key;
  formula_dependency_mk_hash_key(top, Nil, DEPENDENCY_FILTER_ALL_VARS, false, -2, &key);
  const Set_t held = formula_dependency_lookup_hash(self->cache, &key);
  if (held == FORMULA_DEPENDENCY_IN_PROGRESS || (held != nullptr && held != FORMULA_DEPENDENCY_EMPTY_SET &&
                                                 !Set_KeepsParts(held) && Set_GiveCardinality(held) > 1)) {
    self->failed = true;
    return false;
  }
  ++self->sets;
  const Bits result = walk(self, expr);
  if (self->failed) return false;
  if (result.size != 0) {
    const std::uint64_t* words = words_of(self, result);
    bits->assign(words, words + result.size);
  }
  return true;
}

std::size_t DependencyBits_count(DependencyBits_ptr self) { return self->members.size(); }

node_ptr DependencyBits_member(DependencyBits_ptr self, std::size_t number) {
  TELD_ASSERT(number < self->members.size());
  return self->members[number];
}

std::size_t DependencyBits_sets_bound(DependencyBits_ptr self) { return self->sets; }
