// The translation of an AIGER circuit into a flat model: naming, the
// declarations of layer "model", the sections of the flat hierarchy, and
// the recognition of the monitor variables that Duz2Aig writes.
#include "extension/core/aig/Aig2Duz.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "aig/graph/aiger.h"
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/node/NodePrefetch.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/aig/aigWalk.h"
#include "kit/Assert.h"

namespace {

// Names longer than this do not fit the name buffer of the format.
constexpr std::size_t kNameBuffer = 400;

// Storage for generated names: blocks of texts, each NUL-terminated, so
// that a circuit of a million gates makes no allocation per name.
class NameArena {
 public:
  std::string_view put(const char* text, std::size_t size) {
    if (size + 1 > left_) {
      const std::size_t bytes = std::max<std::size_t>(size + 1, kBlockBytes);
      blocks_.push_back(std::make_unique<char[]>(bytes));
      free_ = blocks_.back().get();
      left_ = bytes;
    }
    char* copy = free_;
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    free_ += size + 1;
    left_ -= size + 1;
    return std::string_view(copy, size);
  }

 private:
  static constexpr std::size_t kBlockBytes = 65536;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

// The names the elements of a circuit get, section by section. Each view
// is NUL-terminated: it is the file's name (held by the circuit) or a
// generated one (held by the arena).
struct ElementNames {
  NameArena arena;
  std::vector<std::string_view> inputs, latches, ands, fairness, bads, outputs;
  std::vector<std::vector<std::string_view>> justice;
  bool outputs_used = false;  // no bad, justice or fairness section
};

// The generated name `format` of the numbers, written into buf (of
// kNameBuffer bytes, NUL-terminated); its length. The format's "%ld"s take
// n, then m: written here rather than by snprintf, as a circuit names a
// million gates so.
std::size_t generated_name(char* buf, const char* format, long n, long m) {
  std::size_t chars = 0;
  const long numbers[2] = {n, m};
  int next = 0;
  for (const char* f = format; *f != '\0'; ++f) {
    if (f[0] == '%' && f[1] == 'l' && f[2] == 'd' && next < 2) {
      char digits[24];
      std::size_t count = 0;
      const long v = numbers[next++];
      unsigned long u = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
      do {
        digits[count++] = char('0' + u % 10);
        u /= 10;
      } while (u != 0);
      if (v < 0) digits[count++] = '-';
      while (count > 0 && chars + 1 < kNameBuffer) buf[chars++] = digits[--count];
      f += 2;
    } else if (chars + 1 < kNameBuffer) {
      buf[chars++] = *f;
    }
  }
  buf[chars] = '\0';
  return chars;
}

// A name of the file as the model's symbols hold it: a string ends at its
// first NUL byte, so two names that differ only after one are the same
// symbol, and a name that starts with one is none.
std::string_view symbol_text(std::string_view text) { return text.substr(0, std::min(text.size(), text.find('\0'))); }

// `text` (the file's name of an element) or the generated name `format`
// of the numbers; with `check`, a name that does not fit the buffer ends
// the process.
std::string_view element_name(NameArena& arena, std::string_view text, const char* format, long n, long m, bool check) {
  text = symbol_text(text);
  if (!text.empty()) {
    if (check && text.size() >= kNameBuffer) error_string_buffer_overflow();
    return text;
  }
  char buf[kNameBuffer];
  return arena.put(buf, generated_name(buf, format, n, m));
}

// The generated name of AND gate i, "___aiger_a%ld__" as generated_name
// writes it, into buf: the pieces copied around the digits, as a circuit
// names a million gates so.
std::size_t generated_gate_name(char* buf, std::size_t i) {
  constexpr std::string_view prefix = "___aiger_a", suffix = "__";
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = char('0' + i % 10);
    i /= 10;
  } while (i != 0);
  static_assert(prefix.size() + sizeof digits + suffix.size() < kNameBuffer, "a gate's name fits the buffer");
  std::memcpy(buf, prefix.data(), prefix.size());
  std::size_t chars = prefix.size();
  while (count > 0) buf[chars++] = digits[--count];
  std::memcpy(buf + chars, suffix.data(), suffix.size());
  chars += suffix.size();
  buf[chars] = '\0';
  return chars;
}

// The name of AND gate i of `a`: an output's on it, else the generated one
// (in buf when generated); NUL-terminated.
std::string_view gate_name(aiger* a, std::size_t i, char* buf, bool check) {
  if (const char* s = aiger_get_symbol(a, a->ands[i].lhs); s != nullptr && s[0] != '\0') {
    const std::string_view text(s);
    if (check && text.size() >= kNameBuffer) error_string_buffer_overflow();
    return text;
  }
  return std::string_view(buf, generated_gate_name(buf, i));
}

// With `gates` false the gates' names are left out (the translation makes
// each when it needs it: they are most of a circuit's names).
ElementNames element_names(aiger* a, bool check, bool gates) {
  ElementNames names;
  NameArena& arena = names.arena;
  names.inputs.reserve(a->inputs.size());
  for (std::size_t i = 0; i < a->inputs.size(); ++i) {
    names.inputs.push_back(element_name(arena, a->inputs[i].name, "_aiger_i%ld__", long(i), 0, check));
  }
  names.latches.reserve(a->latches.size());
  for (std::size_t i = 0; i < a->latches.size(); ++i) {
    names.latches.push_back(element_name(arena, a->latches[i].name, "_aiger_l%ld__", long(i), 0, check));
  }
  if (gates) {
    names.ands.reserve(a->ands.size());
    char buf[kNameBuffer];
    for (std::size_t i = 0; i < a->ands.size(); ++i) {
      const std::string_view name = gate_name(a, i, buf, check);
      names.ands.push_back(name.data() == buf ? arena.put(buf, name.size()) : name);
    }
  }
  for (std::size_t i = 0; i < a->fairness.size(); ++i) {
    names.fairness.push_back(element_name(arena, a->fairness[i].name, "_aiger_f%ld__", long(i), 0, check));
  }
  for (std::size_t i = 0; i < a->justice.size(); ++i) {
    std::vector<std::string_view> lits;
    const std::string_view base = symbol_text(a->justice[i].name);
    for (std::size_t j = 0; j < a->justice[i].lits.size(); ++j) {
      if (!base.empty()) {
        const std::string text = std::string(base) + "_" + std::to_string(j);
        if (check && text.size() >= kNameBuffer) error_string_buffer_overflow();
        lits.push_back(arena.put(text.data(), text.size()));
      } else {
        lits.push_back(element_name(arena, "", "_aiger_j_%ld_%ld__", long(i), long(j), check));
      }
    }
    names.justice.push_back(std::move(lits));
  }
  for (std::size_t i = 0; i < a->bad.size(); ++i) {
    names.bads.push_back(element_name(arena, a->bad[i].name, "_aiger_o%ld__", long(i), 0, check));
  }
  names.outputs_used = a->bad.empty() && a->justice.empty() && a->fairness.empty();
  if (names.outputs_used) {
    for (std::size_t i = 0; i < a->outputs.size(); ++i) {
      names.outputs.push_back(element_name(arena, a->outputs[i].name, "_aiger_o%ld__", long(i), 0, check));
    }
  }
  return names;
}

// A name's node: DOT with no context over the atom (`text` is
// NUL-terminated).
node_ptr name_node(NodeMgr_ptr nodes, UStringMgr_ptr strings, std::string_view text) {
  node_ptr atom =
      NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text.data())), Nil);
  return NodeMgr_find_node(nodes, DOT, Nil, atom);
}

// The definitions of the translation, in the order they are made, with a
// table of their names giving each one's position and whether it names a
// gate: a circuit of a million gates costs no allocation per definition.
class Definitions {
 public:
  // False (and nothing changed) when the name is defined already.
  bool add(node_ptr name, node_ptr body, bool gate) {
    if (names_.contains(name)) return false;
    names_[name] = Entry{std::uint32_t(order_.size()), gate};
    order_.emplace_back(name, body);
    return true;
  }
  // The body that defines name, or null when there is none.
  const node_ptr* find(node_ptr name) const {
    const Entry* e = names_.find(name);
    return e == nullptr ? nullptr : &order_[e->position].second;
  }
  bool is_gate(node_ptr name) const {
    const Entry* e = names_.find(name);
    return e != nullptr && e->gate;
  }
  // The position of the gate `name` in the order, or -1 when it names none.
  long gate_position(node_ptr name) const {
    const Entry* e = names_.find(name);
    return e != nullptr && e->gate ? long(e->position) : -1;
  }
  // (name, body) in the order of definition.
  const std::vector<std::pair<node_ptr, node_ptr>>& order() const { return order_; }
  void reserve(std::size_t n) {
    order_.reserve(n);
    names_.reserve(n);
  }
  void prefetch(node_ptr name) const { names_.prefetch(name); }

 private:
  struct Entry {
    std::uint32_t position;
    bool gate;
  };
  NodeSlotMap<Entry> names_;
  std::vector<std::pair<node_ptr, node_ptr>> order_;
};

struct NodeHash {
  std::size_t operator()(node_ptr n) const { return std::hash<const void*>()(n); }
};
typedef std::unordered_map<node_ptr, node_ptr, NodeHash> NodeMap;

// What the recognition collects while the latches are declared.
struct Recognition {
  NodeMap input_to_latch;  // non-determinism pattern: next(l) := n
  std::unordered_set<node_ptr, NodeHash> mapped_inputs;
  std::vector<node_ptr> init_candidates;  // next(l) := TRUE
  // Every other latch with its next value; null for an initialised latch.
  std::vector<std::pair<node_ptr, node_ptr>> others;
  // Latches that start with any value and keep it (frozen variables): the
  // pattern leaves them as they are.
  std::vector<node_ptr> frozen;
  // A latch with a reset of another shape: what the pattern recovers would
  // not be the circuit's behaviour.
  bool foreign = false;
};

}  // namespace

struct Aig2Duz_TAG {
  EnvObject_TAG parent;
  aiger* circuit;
  ExprMgr_ptr exprs;  // the environment's, asked for twice per gate
  // The name of each variable index: dense when the circuit uses most of
  // its indices, hashed otherwise, so that a header announcing a huge
  // index costs nothing.
  std::vector<node_ptr> symbols_dense;
  std::unordered_map<unsigned, node_ptr> symbols_sparse;
  bool symbols_are_dense;
  // The names of the inputs and the latches (those of the gates are among
  // the definitions).
  NodeSlotMap<char> variables;
  Definitions defines;
  NodeMap expand_memo;
  NodeMap expand_properties_memo;
  SymbTable_ptr symb_table;
  SymbLayer_ptr layer;
  node_ptr init;
  node_ptr trans;
  node_ptr invar;
  // The constraints that read inputs.
  node_ptr step_invar;
  node_ptr assigns;
  node_ptr outputs;
  unsigned num_outputs;
  bool outputs_as_justice;
  node_ptr bads;
  unsigned num_bads;
  node_ptr justice;
  unsigned num_justice;
  node_ptr fairness;
  unsigned num_fairness;
  bool sequential;
  bool processed;
  bool mvr_applied;
  bool functional;
  bool monitor_recognition;
};

namespace {

MarvoEnv_ptr a2d_env(Aig2Duz_ptr self) { return ENV_OBJ_GET_ENV(self); }

node_ptr a2d_sparse_symbol(Aig2Duz_ptr self, unsigned var) {
  auto it = self->symbols_sparse.find(var);
  return it == self->symbols_sparse.end() ? Nil : it->second;
}

// Asked for several times per gate: the dense case stays inline.
inline node_ptr a2d_symbol(Aig2Duz_ptr self, unsigned var) {
  if (self->symbols_are_dense) return var < self->symbols_dense.size() ? self->symbols_dense[var] : Nil;
  return a2d_sparse_symbol(self, var);
}

void a2d_set_symbol(Aig2Duz_ptr self, unsigned var, node_ptr name) {
  if (self->symbols_are_dense) {
    self->symbols_dense[var] = name;
  } else {
    self->symbols_sparse[var] = name;
  }
}

// 0 is FALSE, 1 TRUE, 2k the name of variable k, 2k + 1 its negation.
node_ptr aig2duz_literal_to_symbol(Aig2Duz_ptr self, unsigned lit) {
  ExprMgr_ptr em = self->exprs;
  if (lit == 0) return ExprMgr_false(em);
  if (lit == 1) return ExprMgr_true(em);
  node_ptr name = a2d_symbol(self, lit / 2);
  if (name == Nil) return Nil;
  return (lit & 1) != 0 ? ExprMgr_not(em, name) : name;
}

// A property element's definition; none when the element is named like
// the variable of its literal (the name stands for that variable already).
void a2d_define(Aig2Duz_ptr self, node_ptr name, node_ptr body, bool gate = false) {
  if (name == body) return;
  self->defines.add(name, body, gate);
}

void aig2duz_fill_lit2sym_hash(Aig2Duz_ptr self, const ElementNames& names) {
  aiger* a = self->circuit;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(a2d_env(self));
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(a2d_env(self));
  self->variables.reserve(a->inputs.size() + a->latches.size());
  for (std::size_t i = 0; i < a->inputs.size(); ++i) {
    node_ptr name = name_node(nodes, strings, names.inputs[i]);
    a2d_set_symbol(self, a->inputs[i].lit / 2, name);
    self->variables[name] = 1;
  }
  for (std::size_t i = 0; i < a->latches.size(); ++i) {
    node_ptr name = name_node(nodes, strings, names.latches[i]);
    a2d_set_symbol(self, a->latches[i].lit / 2, name);
    self->variables[name] = 1;
  }
  char buf[kNameBuffer];
  for (std::size_t i = 0; i < a->ands.size(); ++i) {
    a2d_set_symbol(self, a->ands[i].lhs / 2, name_node(nodes, strings, gate_name(a, i, buf, true)));
  }
}

// The rebuild with simplification of an expression over the model's
// names under a substitution of names: definitions are expanded on the way.
node_ptr aig2duz_sub_and_simp(Aig2Duz_ptr self, node_ptr expr, const NodeMap& map, NodeMap& memo) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(a2d_env(self));
  SymbTable_ptr st = self->symb_table;
  auto children = [&](node_ptr n, std::vector<node_ptr>& out) {
    switch (node_get_type(n)) {
      case FALSE:
      case TRUE:
        return;
      case DOT: {
        if (const node_ptr* def = self->defines.find(n)) out.push_back(*def);
        return;
      }
      case NOT:
      case NEXT:
        out.push_back(car(n));
        return;
      case IFF:
      case AND:
      case EQUAL:
        out.push_back(car(n));
        out.push_back(cdr(n));
        return;
      default:
        error_unreachable_code();
    }
  };
  auto build = [&](node_ptr n) -> node_ptr {
    switch (node_get_type(n)) {
      case FALSE:
      case TRUE:
        return n;
      case DOT: {
        if (const node_ptr* def = self->defines.find(n)) return memo.at(*def);
        auto it = map.find(n);
        return it != map.end() ? it->second : n;
      }
      case NOT:
        return ExprMgr_not(em, memo.at(car(n)));
      case NEXT:
        return ExprMgr_next(em, memo.at(car(n)), st);
      case IFF:
        return ExprMgr_iff(em, memo.at(car(n)), memo.at(cdr(n)));
      case AND:
        return ExprMgr_and(em, memo.at(car(n)), memo.at(cdr(n)));
      default:  // EQUAL
        return ExprMgr_equal(em, memo.at(car(n)), memo.at(cdr(n)), st);
    }
  };
  return aig_walk::rebuild(expr, memo, children, build);
}

// The substitution of the mapped inputs by next(latch) in the transition
// relation.
void aig2duz_prepare_next_substitution(Aig2Duz_ptr self, const Recognition& rec, NodeMap& map) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(a2d_env(self));
  for (const auto& [input, latch] : rec.input_to_latch) map[input] = ExprMgr_next(em, latch, self->symb_table);
}

void aig2duz_remove_input_variables(Aig2Duz_ptr self, const Recognition& rec) {
  for (const auto& entry : rec.input_to_latch) SymbLayer_remove_var(self->layer, entry.first);
}

// The latch as it is declared: the non-determinism pattern, the
// initialisation pattern, or another latch.
void aig2duz_classify_latch(Aig2Duz_ptr self, Recognition& rec, node_ptr l, node_ptr n, node_ptr r) {
  MarvoEnv_ptr env = a2d_env(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(a2d_env(self));
  const bool reset_false = ExprMgr_is_false(em, r);
  // An input that is already the next value of a latch cannot stand for
  // a second one.
  const bool input_next =
      node_get_type(n) == DOT && SymbTable_is_symbol_input_var(self->symb_table, n) && rec.mapped_inputs.count(n) == 0;
  if (reset_false && input_next) {
    StreamMgr_nprint_output(streams, wff, "[MVR] \"next(%N) := %N\" -> Non determinism pattern recognized\n", l, n);
    rec.input_to_latch[n] = l;
    rec.mapped_inputs.insert(n);
    return;
  }
  if (reset_false && ExprMgr_is_true(em, n)) {
    StreamMgr_nprint_output(streams, wff, "[MVR] \"next(%N) := TRUE\" -> Aiger initialized pattern recognized\n", l);
    rec.init_candidates.push_back(l);
    return;
  }
  StreamMgr_nprint_output(streams, wff, "[MVR] Pattern not recognized for variable '%N'\n", l);
  StreamMgr_nprint_output(streams, wff, "-- Next value is '%N'\n", n);
  if (reset_false) {
    rec.others.emplace_back(l, n);
  } else {
    rec.others.emplace_back(l, Nil);
    if (r == l && n == l) {
      rec.frozen.push_back(l);
    } else {
      rec.foreign = true;
    }
  }
}

// Applies the recognition when the circuit has the shape Duz2Aig writes;
// true when it did.
bool aig2duz_apply_recognition(Aig2Duz_ptr self, const Recognition& rec) {
  MarvoEnv_ptr env = a2d_env(self);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(a2d_env(self));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(a2d_env(self));
  node_ptr valid = Nil, valid_next = Nil;
  int valued = 0;
  for (const auto& [latch, next] : rec.others) {
    if (next == Nil) continue;
    ++valued;
    valid = latch;
    valid_next = next;
  }
  if (!self->circuit->constraints.empty() || rec.init_candidates.size() != 1 || valued != 1 || rec.foreign) {
    StreamMgr_print_output(streams, "[MVR] Cannot apply Monitor Variables Recognition\n");
    return false;
  }
  node_ptr initialized = rec.init_candidates[0];
  StreamMgr_nprint_output(streams, wff, "[MVR] Using \"%N\" as initialization variable\n", initialized);
  StreamMgr_nprint_output(streams, wff, "[MVR] Using \"%N\" as model valid variable\n", valid);

  StreamMgr_print_output(streams, "[MVR] Init Substitution\n");
  NodeMap map, memo;
  map[initialized] = ExprMgr_false(em);
  for (const auto& [input, latch] : rec.input_to_latch) map[input] = latch;
  self->init = aig2duz_sub_and_simp(self, valid_next, map, memo);

  StreamMgr_print_output(streams, "[MVR] Trans Substitution\n");
  map.clear();
  memo.clear();
  map[initialized] = ExprMgr_true(em);
  map[valid] = ExprMgr_true(em);
  aig2duz_prepare_next_substitution(self, rec, map);
  self->trans = aig2duz_sub_and_simp(self, valid_next, map, memo);
  // A frozen variable is a latch the pattern does not cover: it keeps its
  // value, which the relation recovered does not say.
  for (node_ptr l : rec.frozen) {
    self->trans = ExprMgr_and(em, self->trans, ExprMgr_iff(em, NodeMgr_find_node(nodes, NEXT, l, Nil), l));
  }

  StreamMgr_print_output(streams, "[MVR] Outputs Substitution\n");
  map.clear();
  memo.clear();
  map[initialized] = ExprMgr_true(em);
  map[valid] = ExprMgr_true(em);
  auto substituted = [&](node_ptr list) {
    node_ptr out = Nil;
    for (node_ptr l = list; l != Nil; l = cdr(l))
      out = NodeMgr_cons(nodes, aig2duz_sub_and_simp(self, car(l), map, memo), out);
    free_list(nodes, list);
    return out;
  };
  self->outputs = substituted(self->outputs);
  // The properties of the other sections name definitions that are not
  // declared once the recognition applies: they get the same substitution,
  // and their lists keep their order.
  self->bads = reverse(substituted(self->bads));
  self->fairness = reverse(substituted(self->fairness));
  node_ptr justice = Nil;
  for (node_ptr l = self->justice; l != Nil; l = cdr(l))
    justice = NodeMgr_cons(nodes, reverse(substituted(car(l))), justice);
  free_list(nodes, self->justice);
  self->justice = reverse(justice);

  StreamMgr_print_output(streams, "[MVR] Cleanup: Removing monitor variables\n");
  SymbLayer_remove_var(self->layer, initialized);
  SymbLayer_remove_var(self->layer, valid);
  StreamMgr_print_output(streams, "[MVR] Cleanup: Removing unused input variables\n");
  aig2duz_remove_input_variables(self, rec);
  return true;
}

// Whether the cone of any of the literals holds an input.
bool aig2duz_reads_input(Aig2Duz_ptr self, const std::vector<unsigned>& lits) {
  aiger* a = self->circuit;
  std::unordered_set<unsigned> inputs, seen;
  for (const aiger_symbol& s : a->inputs) inputs.insert(s.lit / 2);
  std::vector<unsigned> stack;
  for (unsigned lit : lits) stack.push_back(lit / 2);
  while (!stack.empty()) {
    const unsigned var = stack.back();
    stack.pop_back();
    if (var == 0 || !seen.insert(var).second) continue;
    if (inputs.count(var) != 0) return true;
    if (const aiger_and* g = aiger_is_and(a, 2 * var)) {
      stack.push_back(g->rhs0 / 2);
      stack.push_back(g->rhs1 / 2);
    }
  }
  return false;
}

// The gates, each after the gates it reads.
std::vector<const aiger_and*> a2d_gates_in_order(aiger* a) {
  std::vector<const aiger_and*> order;
  order.reserve(a->ands.size());
  // By the gate's position: 1 open, 2 done.
  std::vector<char> state(a->ands.size(), 0);
  auto state_of = [&](const aiger_and* g) -> char& { return state[std::size_t(g - a->ands.data())]; };
  std::vector<const aiger_and*> stack;
  for (const aiger_and& root : a->ands) {
    stack.push_back(&root);
    while (!stack.empty()) {
      const aiger_and* g = stack.back();
      char& st = state_of(g);
      if (st == 2) {
        stack.pop_back();
        continue;
      }
      st = 1;
      bool ready = true;
      for (unsigned in : {g->rhs1, g->rhs0}) {
        const aiger_and* d = in >= 2 ? aiger_is_and(a, in) : nullptr;
        if (d != nullptr && state_of(d) != 2) {
          stack.push_back(d);
          ready = false;
        }
      }
      if (ready) {
        state_of(g) = 2;
        order.push_back(g);
        stack.pop_back();
      }
    }
  }
  return order;
}

void aig2duz_declare_defines(Aig2Duz_ptr self) {
  SymbLayer_reserve(self->layer, unsigned(self->defines.order().size()));
  SymbLayer_declare_defines(self->layer, self->defines.order().data(), self->defines.order().size());
  // The type checker and the flattener walk a definition's body through
  // the definitions it names, recursively: taken bottom-up, each gate finds
  // those below it done, and no walk goes deeper than one gate however
  // long the chains of the circuit.
  //
  // What the type check and the checks of the properties (no next, no
  // input under next) would find of a gate is known: a conjunction of two
  // booleans is a boolean (a body that the conjunction simplified to one
  // of its operands is checked), and no body holds a next. It is recorded
  // as they record it, so that they stop at every gate instead of walking
  // the circuit below each property.
  TypeChecker_ptr tc = SymbTable_get_type_checker(self->symb_table);
  SymbType_ptr boolean = SymbTablePkg_boolean_type(a2d_env(self));
  aiger* a = self->circuit;
  // A type per gate below, in a memo that would grow to it by doubling.
  TypeChecker_reserve_memo(tc, TypeChecker_memo_size(tc) + a->ands.size());
  // Binary files, and most others, list each gate after those it reads;
  // gates numbered upwards, each above its operands, are so listed without
  // a look at the gates they read.
  bool numbered_up = true;
  for (std::size_t i = 0; i < a->ands.size() && numbered_up; ++i) {
    const aiger_and& g = a->ands[i];
    numbered_up = g.rhs0 < g.lhs && g.rhs1 < g.lhs && (i == 0 || a->ands[i - 1].lhs < g.lhs);
  }
  bool ordered = true;
  for (std::size_t i = 0; i < a->ands.size() && ordered && !numbered_up; ++i) {
    for (unsigned in : {a->ands[i].rhs0, a->ands[i].rhs1}) {
      const aiger_and* d = in >= 2 ? aiger_is_and(a, in) : nullptr;
      if (d != nullptr && d >= &a->ands[i]) ordered = false;
    }
  }
  std::vector<const aiger_and*> order;
  if (!ordered) order = a2d_gates_in_order(a);
  // A gate's flattened body is the expansion the flattener would make of
  // it, made here without its walk (a third of the read): constants are
  // their found nodes, an input or a latch is its name, a gate's name the
  // expansion of its body (made already, bottom-up), and each negation and
  // conjunction a fresh node of its own line, the right operand expanded
  // first as the flattener does. Any other shape is left to the flattener.
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(a2d_env(self));
  // The flattened bodies of the gates done (those the flattener's cache
  // holds for them), by position of definition.
  std::vector<node_ptr> done(self->defines.order().size(), Nil);
  auto expand_operand = [&](node_ptr e) -> node_ptr {
    switch (node_get_type(e)) {
      case TRUE:
      case FALSE:
        return NodeMgr_find_atom(nodes, e);
      case DOT: {
        const long gate = self->defines.gate_position(e);
        if (gate >= 0) return done[std::size_t(gate)];
        return self->variables.contains(e) ? e : Nil;
      }
      default:
        return Nil;
    }
  };
  auto expand_literal = [&](node_ptr e) -> node_ptr {
    if (node_get_type(e) != NOT) return expand_operand(e);
    node_ptr operand = expand_operand(car(e));
    return operand == Nil ? Nil : NodeMgr_new_lined_node(nodes, NOT, operand, Nil, node_get_lineno(e));
  };
  auto expand = [&](node_ptr e) -> node_ptr {
    if (node_get_type(e) != AND) return expand_literal(e);
    node_ptr right = expand_literal(cdr(e));
    node_ptr left = right == Nil ? Nil : expand_literal(car(e));
    if (left == Nil) {
      // Given back: the flattener makes the whole body again.
      if (right != Nil && node_get_type(cdr(e)) == NOT) NodeMgr_free_node(nodes, right);
      return Nil;
    }
    return NodeMgr_new_lined_node(nodes, AND, left, right, node_get_lineno(e));
  };
  // The expansion reads each body's operands, their names and the
  // records of those names, all over the circuit: each is asked for some
  // gates ahead, one step of the chain per distance, so that a gate finds
  // its memory loaded rather than waiting on each load in turn.
  auto gate_at = [&](std::size_t i) { return ordered ? &a->ands[i] : order[i]; };
  // What the steps ahead found of the next gates' bodies, by gate modulo
  // the ring's size: each body's node, and for a conjunction the names
  // under its operands' negations.
  struct Ahead {
    node_ptr body = Nil;
    node_ptr names[2] = {Nil, Nil};
  };
  constexpr std::size_t kRing = 32;
  Ahead ahead[kRing];
  auto prefetch_ahead = [&](std::size_t i) {
    const std::size_t n = a->ands.size();
    if (i + 16 < n) {
      Ahead& far = ahead[(i + 16) % kRing];
      const long position = self->defines.gate_position(a2d_symbol(self, gate_at(i + 16)->lhs / 2));
      far = Ahead{};
      if (position >= 0) far.body = self->defines.order()[std::size_t(position)].second;
      if (far.body != Nil) __builtin_prefetch(far.body);
    }
    if (i + 8 < n) {
      node_ptr body = ahead[(i + 8) % kRing].body;
      if (body != Nil && node_get_type(body) == AND) {
        __builtin_prefetch(car(body));
        __builtin_prefetch(cdr(body));
      }
    }
    if (i + 4 < n) {
      Ahead& near = ahead[(i + 4) % kRing];
      if (near.body != Nil && node_get_type(near.body) == AND) {
        near.names[0] = car(near.body);
        near.names[1] = cdr(near.body);
        for (node_ptr& x : near.names) {
          if (node_get_type(x) == NOT) x = car(x);
          __builtin_prefetch(x);
          self->defines.prefetch(x);
        }
      }
    }
    if (i + 2 < n) {
      for (node_ptr x : ahead[(i + 2) % kRing].names) {
        if (x == Nil || node_get_type(x) != DOT) continue;
        const long gate = self->defines.gate_position(x);
        if (gate >= 0) __builtin_prefetch(&done[std::size_t(gate)]);
      }
    }
  };
  // The ring starts with the gates the first steps would have found.
  for (std::size_t i = 0; i < 16 && i < a->ands.size(); ++i) {
    const long position = self->defines.gate_position(a2d_symbol(self, gate_at(i)->lhs / 2));
    if (position >= 0) ahead[i % kRing].body = self->defines.order()[std::size_t(position)].second;
  }
  for (std::size_t i = 0; i < a->ands.size(); ++i) {
    prefetch_ahead(i);
    const aiger_and* g = gate_at(i);
    node_ptr name = a2d_symbol(self, g->lhs / 2);
    // The body as declared above (the symbol table's copy is the same node).
    const long position = self->defines.gate_position(name);
    TELD_ASSERT(position >= 0);
    const node_ptr* body = &self->defines.order()[std::size_t(position)].second;
    if (node_get_type(*body) == AND) {
      TypeChecker_note_expression_type(tc, name, Nil, boolean);
    } else {
      TypeChecker_get_expression_type(tc, name, Nil);
    }
    // Only the type check of a body that is not a conjunction may have
    // flattened the gate already (it reads the gates done alone).
    const bool known = node_get_type(*body) != AND && Compile_HasFlattenedDefineBody(self->symb_table, name);
    node_ptr flat = known ? Nil : expand(*body);
    if (flat != Nil) {
      Compile_KeepFlattenedDefineBody(self->symb_table, name, flat);
    } else {
      flat = SymbTable_get_define_flatten_body(self->symb_table, name);
    }
    done[std::size_t(position)] = flat;
    Compile_check_note_next_free_define(self->symb_table, name, flat);
  }
}

void aig2duz_process(Aig2Duz_ptr self) {
  if (self->processed) return;
  MarvoEnv_ptr env = a2d_env(self);
  aiger* a = self->circuit;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(a2d_env(self));
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(a2d_env(self));
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  SymbType_ptr boolean = SymbTablePkg_boolean_type(env);
  auto lit = [&](unsigned l) { return aig2duz_literal_to_symbol(self, l); };
  auto name = [&](std::string_view text) { return name_node(nodes, strings, text); };

  Recognition rec;
  // Each element's name is two found nodes (the atom and the name) and
  // its negation a third; each gate's body and flattened body two more.
  // The table is sized once for them all and for the few the model's build
  // adds: a growth moves every node, at random places of the heap.
  NodeMgr_reserve(nodes, 3 * (a->inputs.size() + a->latches.size()) + 5 * a->ands.size());
  UStringMgr_reserve(strings, std::int64_t(a->inputs.size() + a->latches.size() + a->ands.size()));
  const ElementNames names = element_names(a, true, false);
  aig2duz_fill_lit2sym_hash(self, names);
  SymbLayer_reserve(self->layer, unsigned(a->inputs.size() + a->latches.size()));
  for (const aiger_symbol& s : a->inputs)
    SymbLayer_declare_input_var(self->layer, a2d_symbol(self, s.lit / 2), boolean);
  self->sequential = !a->latches.empty();
  self->defines.reserve(a->ands.size() + a->outputs.size() + a->bad.size() + a->fairness.size() + a->justice.size());
  // The gates read names all over the circuit, and each body's making
  // would wait in turn on the memory of its operands' names and of the
  // buckets where their negations are found: those are asked for some
  // gates ahead (the name table's slot some gates before the name).
  constexpr std::size_t kAhead = 8;
  auto prefetch_operands = [&](const aiger_and& g, bool far) {
    for (unsigned in : {g.rhs0, g.rhs1}) {
      if (in < 2) continue;
      if (far) {
        if (self->symbols_are_dense && in / 2 < self->symbols_dense.size())
          __builtin_prefetch(&self->symbols_dense[in / 2]);
        continue;
      }
      node_ptr n = a2d_symbol(self, in / 2);
      if (n == Nil) continue;
      __builtin_prefetch(n);
      if ((in & 1) != 0) NodeMgr_prefetch_find(nodes, NOT, n, Nil);
    }
  };
  for (std::size_t i = 0; i < a->ands.size(); ++i) {
    if (i + 2 * kAhead < a->ands.size()) prefetch_operands(a->ands[i + 2 * kAhead], true);
    if (i + kAhead < a->ands.size()) prefetch_operands(a->ands[i + kAhead], false);
    const aiger_and& g = a->ands[i];
    node_ptr n = a2d_symbol(self, g.lhs / 2);
    a2d_define(self, n, ExprMgr_and(em, lit(g.rhs0), lit(g.rhs1)), true);
  }

  if (!a->fairness.empty()) {
    self->num_fairness = unsigned(a->fairness.size());
    for (std::size_t i = 0; i < a->fairness.size(); ++i) {
      node_ptr n = name(names.fairness[i]);
      a2d_define(self, n, lit(a->fairness[i].lit));
      self->fairness = NodeMgr_cons(nodes, n, self->fairness);
    }
  }
  if (!a->justice.empty()) {
    self->num_justice = unsigned(a->justice.size());
    for (std::size_t i = 0; i < a->justice.size(); ++i) {
      node_ptr inner = Nil;
      for (std::size_t j = 0; j < a->justice[i].lits.size(); ++j) {
        node_ptr n = name(names.justice[i][j]);
        a2d_define(self, n, lit(a->justice[i].lits[j]));
        inner = NodeMgr_cons(nodes, n, inner);
      }
      self->justice = NodeMgr_cons(nodes, inner, self->justice);
    }
  }
  if (!a->bad.empty()) {
    self->num_bads = unsigned(a->bad.size());
    for (std::size_t i = 0; i < a->bad.size(); ++i) {
      node_ptr n = name(names.bads[i]);
      a2d_define(self, n, lit(a->bad[i].lit));
      self->bads = NodeMgr_cons(nodes, n, self->bads);
    }
  }
  if (!names.outputs_used && !a->outputs.empty()) {
    StreamMgr_print_output(streams,
                           "AIG input file cotains %d bads %d justice constraints, %d fairness constraints, and %d "
                           "outputs.\n",
                           int(a->bad.size()), int(a->justice.size()), int(a->fairness.size()), int(a->outputs.size()));
    StreamMgr_print_output(streams,
                           "We ignore the outputs as properties, and we consider only bds, justice, and fairness as "
                           "properties\n");
  } else if (!a->outputs.empty()) {
    self->num_outputs = unsigned(a->outputs.size());
    if (a->outputs.size() == 1) {
      StreamMgr_print_output(streams, "AIG input file cotains %d output\n", 1);
      StreamMgr_print_output(streams, "We consider it as a bad property.\n");
      self->outputs_as_justice = false;
    } else {
      StreamMgr_print_output(streams, "AIG input file cotains %d outputs\n", int(a->outputs.size()));
      StreamMgr_print_output(streams, "We consider them as justice properties.\n");
      self->outputs_as_justice = true;
    }
    for (std::size_t i = 0; i < a->outputs.size(); ++i) {
      node_ptr n = name(names.outputs[i]);
      a2d_define(self, n, lit(a->outputs[i].lit));
      self->outputs = NodeMgr_cons(nodes, n, self->outputs);
    }
  }

  for (const aiger_symbol& s : a->latches) {
    node_ptr l = a2d_symbol(self, s.lit / 2);
    node_ptr n = lit(s.next);
    node_ptr r = lit(s.reset);
    SymbLayer_declare_state_var(self->layer, l, boolean);
    if (self->monitor_recognition) aig2duz_classify_latch(self, rec, l, n, r);
    if (self->functional) {
      if (r != l) {
        self->assigns =
            NodeMgr_cons(nodes, NodeMgr_cons(nodes, NodeMgr_find_node(nodes, SMALLINIT, l, Nil), r), self->assigns);
      }
      self->assigns =
          NodeMgr_cons(nodes, NodeMgr_cons(nodes, NodeMgr_find_node(nodes, NEXT, l, Nil), n), self->assigns);
    } else {
      self->init = ExprMgr_and(em, ExprMgr_equal(em, l, r, nullptr), self->init);
      self->trans = ExprMgr_and(em, ExprMgr_equal(em, NodeMgr_find_node(nodes, NEXT, l, Nil), n, nullptr), self->trans);
    }
  }
  // A constraint that reads an input holds of a step, not of a state: the
  // model's invariants are over states, so it goes into the transition
  // relation, and each bad state counts only where it holds.
  //
  // A bad state that reads an input is checked on a step of the machine,
  // which asks its successor to meet the state invariants too; in the
  // circuit a bad step needs the constraints up to it and nothing of the
  // state after it. With such a bad state every constraint is a condition
  // of the step, so that a bad step is not lost where each successor
  // breaks a constraint.
  bool step_only = false;
  if (!a->constraints.empty()) {
    // What a bad step reads: its literal and the constraints conjoined to it.
    std::vector<unsigned> step_lits;
    for (const aiger_symbol& b : a->bad) step_lits.push_back(b.lit);
    if (names.outputs_used && a->outputs.size() == 1) step_lits.push_back(a->outputs[0].lit);
    for (const aiger_symbol& c : a->constraints) step_lits.push_back(c.lit);
    step_only = aig2duz_reads_input(self, step_lits);
  }
  for (const aiger_symbol& c : a->constraints) {
    node_ptr& section = step_only ? self->step_invar : self->invar;
    section = section == Nil ? lit(c.lit) : ExprMgr_and(em, section, lit(c.lit));
  }
  if (self->monitor_recognition) self->mvr_applied = aig2duz_apply_recognition(self, rec);
  if (!self->mvr_applied) aig2duz_declare_defines(self);
  self->processed = true;
}

// Definition expansion over every boolean connective a property may use;
// with gates false, the names of gates are kept.
node_ptr aig2duz_expand_defines(Aig2Duz_ptr self, node_ptr expr, bool gates) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(a2d_env(self));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(a2d_env(self));
  SymbTable_ptr st = self->symb_table;
  auto expandable = [&](node_ptr n) { return !gates && self->defines.is_gate(n) ? nullptr : self->defines.find(n); };
  auto children = [&](node_ptr n, std::vector<node_ptr>& out) {
    switch (node_get_type(n)) {
      case FALSE:
      case TRUE:
      case ATOM:
      case BIT:
      case ARRAY:
        return;
      case DOT: {
        if (const node_ptr* def = expandable(n)) out.push_back(*def);
        return;
      }
      case NOT:
      case NEXT:
        out.push_back(car(n));
        return;
      case AND:
      case OR:
      case XOR:
      case XNOR:
      case IMPLIES:
      case IFF:
      case EQUAL:
        out.push_back(car(n));
        out.push_back(cdr(n));
        return;
      case CASE:
      case IFTHENELSE:
        out.push_back(car(car(n)));
        out.push_back(cdr(car(n)));
        out.push_back(cdr(n));
        return;
      default:
        error_unreachable_code();
    }
  };
  NodeMap& memo = gates ? self->expand_memo : self->expand_properties_memo;
  auto build = [&](node_ptr n) -> node_ptr {
    switch (node_get_type(n)) {
      case DOT: {
        const node_ptr* def = expandable(n);
        return def != nullptr ? memo.at(*def) : n;
      }
      case NOT:
        return ExprMgr_not(em, memo.at(car(n)));
      case NEXT:
        return ExprMgr_next(em, memo.at(car(n)), st);
      case AND:
        return ExprMgr_and(em, memo.at(car(n)), memo.at(cdr(n)));
      case EQUAL:
        return ExprMgr_equal(em, memo.at(car(n)), memo.at(cdr(n)), st);
      case OR:
      case XOR:
      case XNOR:
      case IMPLIES:
      case IFF:
        return NodeMgr_find_node(nodes, node_get_type(n), memo.at(car(n)), memo.at(cdr(n)));
      case CASE:
      case IFTHENELSE:
        return NodeMgr_find_node(nodes, node_get_type(n),
                                 NodeMgr_find_node(nodes, COLON, memo.at(car(car(n))), memo.at(cdr(car(n)))),
                                 memo.at(cdr(n)));
      default:
        return n;
    }
  };
  return aig_walk::rebuild(expr, memo, children, build);
}

node_ptr a2d_list_copy_reversed(NodeMgr_ptr nodes, node_ptr list) {
  node_ptr out = Nil;
  for (node_ptr l = list; l != Nil; l = cdr(l)) out = NodeMgr_cons(nodes, car(l), out);
  return out;
}

void aig2duz_finalize(Object_ptr object, void*) {
  Aig2Duz_ptr self = AIG2DUZ(object);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(a2d_env(self));
  free_list(nodes, self->outputs);
  free_list(nodes, self->bads);
  free_list(nodes, self->fairness);
  for (node_ptr l = self->justice; l != Nil; l = cdr(l)) free_list(nodes, car(l));
  free_list(nodes, self->justice);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

}  // namespace

Aig2Duz_ptr Aig2Duz_create(SymbTable_ptr st, aiger* circuit) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  Aig2Duz_ptr self = new Aig2Duz_TAG();
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = aig2duz_finalize;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  self->circuit = circuit;
  self->exprs = em;
  const std::size_t defs = circuit->inputs.size() + circuit->latches.size() + circuit->ands.size();
  self->symbols_are_dense = circuit->maxvar <= 2 * defs + 1024;
  if (self->symbols_are_dense) self->symbols_dense.assign(std::size_t(circuit->maxvar) + 1, Nil);
  self->symb_table = st;
  self->layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, "model", "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  self->init = ExprMgr_true(em);
  self->trans = ExprMgr_true(em);
  self->invar = Nil;
  self->step_invar = Nil;
  self->assigns = Nil;
  self->outputs = Nil;
  self->num_outputs = 0;
  self->outputs_as_justice = false;
  self->bads = Nil;
  self->num_bads = 0;
  self->justice = Nil;
  self->num_justice = 0;
  self->fairness = Nil;
  self->num_fairness = 0;
  self->sequential = false;
  self->processed = false;
  self->mvr_applied = false;
  self->functional = true;
  self->monitor_recognition = false;
  return self;
}

void Aig2Duz_destroy(Aig2Duz_ptr self) {
  aiger_reset(self->circuit);
  self->circuit = nullptr;
  Object_destroy(OBJECT(self), nullptr);
}

void Aig2Duz_use_monitor_vars_recognition(Aig2Duz_ptr self, bool flag) { self->monitor_recognition = flag; }
void Aig2Duz_use_relational_representation(Aig2Duz_ptr self, bool flag) { self->functional = !flag; }

node_ptr Aig2Duz_get_symbol(Aig2Duz_ptr self, unsigned lit) {
  aig2duz_process(self);
  if (lit / 2 > self->circuit->maxvar) return Nil;
  return aig2duz_literal_to_symbol(self, lit);
}

bool Aig2Duz_names_variable(Aig2Duz_ptr self, node_ptr name) {
  aig2duz_process(self);
  return self->variables.contains(name) || self->defines.is_gate(name);
}

SymbTable_ptr Aig2Duz_get_symbol_table(Aig2Duz_ptr self) {
  aig2duz_process(self);
  return self->symb_table;
}

node_ptr Aig2Duz_get_init(Aig2Duz_ptr self) {
  aig2duz_process(self);
  return self->init;
}

node_ptr Aig2Duz_get_trans(Aig2Duz_ptr self) {
  aig2duz_process(self);
  return self->trans;
}

node_ptr Aig2Duz_get_outputs(Aig2Duz_ptr self) {
  aig2duz_process(self);
  return self->outputs;
}

unsigned Aig2Duz_outputs_num(Aig2Duz_ptr self) {
  aig2duz_process(self);
  return self->num_outputs;
}

bool Aig2Duz_is_sequential(Aig2Duz_ptr self) {
  aig2duz_process(self);
  return self->sequential;
}

bool Aig2Duz_is_recognised(Aig2Duz_ptr self) {
  aig2duz_process(self);
  return self->mvr_applied;
}

node_ptr Aig2Duz_expand_defines(Aig2Duz_ptr self, node_ptr expr) {
  aig2duz_process(self);
  if (expr == Nil) return Nil;
  return aig2duz_expand_defines(self, expr, true);
}

node_ptr Aig2Duz_expand_properties(Aig2Duz_ptr self, node_ptr expr) {
  aig2duz_process(self);
  if (expr == Nil) return Nil;
  return aig2duz_expand_defines(self, expr, false);
}

aiger* Aig2Duz_get_aiger(Aig2Duz_ptr self) { return self->circuit; }

FlatHierarchy_ptr Aig2Duz_build_flat_hierarchy(Aig2Duz_ptr self) {
  MarvoEnv_ptr env = a2d_env(self);
  aig2duz_process(self);
  if (!self->processed) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Error in converting from AIG.\n");
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(a2d_env(self));
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(a2d_env(self));
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  auto context = [&](node_ptr e) { return NodeMgr_find_node(nodes, CONTEXT, Nil, e); };
  // A bad state counts where the constraints of its step hold.
  auto bad = [&](node_ptr b) { return self->step_invar == Nil ? b : ExprMgr_and(em, b, self->step_invar); };
  node_ptr justice = Nil, ltl = Nil, invar = Nil;
  auto infinitely_often_all = [&](node_ptr names) {
    node_ptr f = ExprMgr_true(em);
    for (node_ptr l = names; l != Nil; l = cdr(l)) {
      node_ptr gf = NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, OP_FUTURE, car(l), Nil), Nil);
      f = ExprMgr_and(em, gf, f);
    }
    return f;
  };
  auto spec_name = [&](const char* format, unsigned n) {
    char buf[kNameBuffer];
    const int chars = std::snprintf(buf, sizeof buf, format, n);
    SNPRINTF_CHECK(chars, sizeof buf);
    return name_node(nodes, strings, buf);
  };
  if (self->outputs_as_justice) {
    justice = a2d_list_copy_reversed(nodes, self->outputs);
    // Fails exactly on the paths on which every output holds infinitely
    // often: those are the fair paths of the model.
    ltl = NodeMgr_cons(nodes,
                       NodeMgr_find_node(nodes, LTLSPEC, context(ExprMgr_not(em, infinitely_often_all(justice))),
                                         name_node(nodes, strings, "AIGER_LTL_SPEC")),
                       ltl);
  } else if (self->num_outputs == 1) {
    invar = NodeMgr_cons(
        nodes,
        NodeMgr_find_node(nodes, INVARSPEC, NodeMgr_find_node(nodes, NOT, context(bad(car(self->outputs))), Nil),
                          name_node(nodes, strings, "AIGER_ALWAYS")),
        invar);
  }
  unsigned i = 0;
  for (node_ptr l = self->bads; l != Nil; l = cdr(l), ++i) {
    invar = NodeMgr_cons(nodes,
                         NodeMgr_find_node(nodes, INVARSPEC, NodeMgr_find_node(nodes, NOT, context(bad(car(l))), Nil),
                                           spec_name("AIGER_ALWAYS_%u", i)),
                         invar);
  }
  for (node_ptr l = self->fairness; l != Nil; l = cdr(l)) justice = NodeMgr_cons(nodes, car(l), justice);
  i = 0;
  for (node_ptr l = self->justice; l != Nil; l = cdr(l), ++i) {
    ltl = NodeMgr_cons(nodes,
                       NodeMgr_find_node(nodes, LTLSPEC, context(ExprMgr_not(em, infinitely_often_all(car(l)))),
                                         spec_name("AIGER_JUSTICE_%u", i)),
                       ltl);
  }

  FlatHierarchy_ptr fh = FlatHierarchy_create(self->symb_table);
  if (!self->functional || self->mvr_applied) {
    FlatHierarchy_set_init(fh, self->init);
    FlatHierarchy_set_trans(fh, self->step_invar == Nil ? self->trans : ExprMgr_and(em, self->trans, self->step_invar));
  } else {
    if (self->step_invar != Nil) FlatHierarchy_set_trans(fh, self->step_invar);
    FlatHierarchy_set_assign(fh, self->assigns);
    for (node_ptr l = self->assigns; l != Nil; l = cdr(l)) FlatHierarchy_insert_assign(fh, car(car(l)), cdr(car(l)));
  }
  if (self->invar != Nil) FlatHierarchy_set_invar(fh, self->invar);
  FlatHierarchy_set_justice(fh, justice);
  FlatHierarchy_set_ltlspec(fh, ltl);
  FlatHierarchy_set_invarspec(fh, invar);
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(self->layer, &iter, STT_VAR); !SymbLayer_iter_is_end(self->layer, &iter);
       SymbLayer_iter_next(self->layer, &iter)) {
    FlatHierarchy_add_var(fh, SymbLayer_iter_get_symbol(self->layer, &iter));
  }
  // Latches and inputs are booleans, and the gates, the constraints, the
  // assignments or equalities of the latches and the recognition's
  // rewriting of them hold only negations, conjunctions, equivalences,
  // equalities and next: the model compares no values.
  FlatHierarchy_mark_boolean_only(fh);
  return fh;
}

std::string Aig2Duz_check_names(aiger* a) {
  // The generated names differ from each other (each section has its own
  // prefix, each element its own numbers, and outputs are named only when
  // there are no bad, justice or fairness sections): a clash needs a name
  // from the file, and a circuit without any (the usual large one) needs
  // no check.
  auto named = [](const std::vector<aiger_symbol>& section) {
    return std::any_of(section.begin(), section.end(), [](const aiger_symbol& s) { return !s.name.empty(); });
  };
  if (!named(a->inputs) && !named(a->latches) && !named(a->outputs) && !named(a->bad) && !named(a->fairness) &&
      !named(a->justice)) {
    return std::string();
  }
  const ElementNames names = element_names(a, false, true);
  // What an element is, for the message; its text is made only for a clash,
  // as a circuit has an element per gate.
  enum Kind : std::uint8_t { kInput, kLatch, kGate, kFairness, kJustice, kBad, kOutput };
  struct Owner {
    Kind kind;
    std::size_t index;
    std::size_t literal;  // of a justice property
  };
  auto what = [](const Owner& o) {
    static const char* const kinds[] = {
        "input ", "latch ", "AND gate ", "fairness constraint ", "justice property ", "bad state ", "output "};
    std::string text = kinds[o.kind] + std::to_string(o.index);
    if (o.kind == kJustice) text = "literal " + std::to_string(o.literal) + " of " + text;
    return text;
  };
  // The names taken, in order, and an open-addressing table over them whose
  // slots hold a position in `taken` (plus one) beside the name's hash, so
  // that a probe reads one slot and a name only when the hashes agree.
  struct Taken {
    std::string_view name;
    Owner owner;
  };
  std::vector<Taken> taken;
  const std::size_t elements = names.inputs.size() + names.latches.size() + names.ands.size();
  taken.reserve(elements);
  std::size_t slots = 64;
  while (slots < 2 * (elements + 16)) slots *= 2;
  std::vector<std::uint64_t> table(slots, 0);
  auto hash_of = [](std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
  };
  auto place = [&](std::uint64_t hash, std::uint32_t position) {
    const std::size_t mask = table.size() - 1;
    std::size_t i = hash & mask;
    while (table[i] != 0) i = (i + 1) & mask;
    table[i] = (hash >> 32 << 32) | position;
  };
  std::string clash;
  auto take = [&](std::string_view name, Owner o) {
    if (!clash.empty()) return;
    const std::uint64_t hash = hash_of(name);
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = hash & mask; table[i] != 0; i = (i + 1) & mask) {
      if (table[i] >> 32 != hash >> 32) continue;
      const Taken& t = taken[(table[i] & 0xFFFFFFFFu) - 1];
      if (t.name == name) {
        clash = "the name '" + std::string(name) + "' is given to the " + what(t.owner) + " and to the " + what(o);
        return;
      }
    }
    taken.push_back(Taken{name, o});
    if (2 * taken.size() > table.size()) {
      std::vector<std::uint64_t>(2 * table.size(), 0).swap(table);
      for (std::size_t k = 0; k < taken.size(); ++k) place(hash_of(taken[k].name), std::uint32_t(k + 1));
    } else {
      place(hash, std::uint32_t(taken.size()));
    }
  };
  // The name of each variable a property reads: a property named like the
  // variable of its literal only points at it.
  std::unordered_map<unsigned, std::string_view> var_name;
  auto property_var = [&](unsigned lit) {
    if ((lit & 1) == 0 && lit >= 2) var_name.emplace(lit / 2, std::string_view());
  };
  for (const aiger_symbol& f : a->fairness) property_var(f.lit);
  for (const aiger_symbol& j : a->justice) {
    for (unsigned lit : j.lits) property_var(lit);
  }
  for (const aiger_symbol& b : a->bad) property_var(b.lit);
  for (std::size_t i = 0; i < names.outputs.size(); ++i) property_var(a->outputs[i].lit);
  auto define = [&](unsigned var, std::string_view name) {
    if (var_name.empty()) return;
    auto it = var_name.find(var);
    if (it != var_name.end()) it->second = name;
  };
  for (std::size_t i = 0; i < a->inputs.size(); ++i) {
    define(a->inputs[i].lit / 2, names.inputs[i]);
    take(names.inputs[i], {kInput, i, 0});
  }
  for (std::size_t i = 0; i < a->latches.size(); ++i) {
    define(a->latches[i].lit / 2, names.latches[i]);
    take(names.latches[i], {kLatch, i, 0});
  }
  for (std::size_t i = 0; i < a->ands.size(); ++i) {
    define(a->ands[i].lhs / 2, names.ands[i]);
    take(names.ands[i], {kGate, i, 0});
  }
  auto property = [&](std::string_view name, unsigned lit, Owner o) {
    if ((lit & 1) == 0 && lit >= 2) {
      auto it = var_name.find(lit / 2);
      if (it != var_name.end() && it->second.data() != nullptr && it->second == name) return;
    }
    take(name, o);
  };
  for (std::size_t i = 0; i < a->fairness.size(); ++i)
    property(names.fairness[i], a->fairness[i].lit, {kFairness, i, 0});
  for (std::size_t i = 0; i < a->justice.size(); ++i) {
    for (std::size_t j = 0; j < a->justice[i].lits.size(); ++j) {
      property(names.justice[i][j], a->justice[i].lits[j], {kJustice, i, j});
    }
  }
  for (std::size_t i = 0; i < a->bad.size(); ++i) property(names.bads[i], a->bad[i].lit, {kBad, i, 0});
  for (std::size_t i = 0; i < names.outputs.size(); ++i) {
    property(names.outputs[i], a->outputs[i].lit, {kOutput, i, 0});
  }
  return clash;
}
