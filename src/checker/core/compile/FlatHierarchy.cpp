// The flat hierarchy: sections, lists, variables, the per-variable table of
// assignments and constraints, and the constant constraints per section.
#include "checker/core/compile/FlatHierarchy.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

struct FlatHierarchy_TAG {
  SymbTable_ptr st;
  bool constraints_valid = false;
  NodeMgr_ptr nodes;
  node_ptr init = Nil, invar = Nil, trans = Nil, input = Nil, assign = Nil, urgent = Nil;
  node_ptr justice = Nil, compassion = Nil, spec = Nil, ltlspec = Nil, invarspec = Nil;
  node_ptr pslspec = Nil, compute = Nil, preds = Nil, mirrors = Nil, patterns = Nil;
  node_ptr psynth = Nil, kltl = Nil;
  Set_t vars = Set_MakeEmpty();
  hash_ptr var_table = new_assoc_sparse();  // looked up per variable of every conjunct filed
  // Per cell of `var_table`: the conjuncts filed under it (AND sections)
  // and not yet conjoined to its constraint half, oldest first; the half is
  // never null while conjuncts wait. A calculation files each latch of a
  // circuit under a thousand variables, and most of those conjunctions are
  // never read: the machines read the conjuncts themselves.
  // A cell's conjuncts are those of one AND section that read its
  // variable: a column of that section's table in `filed`, bit i standing
  // for the section's i-th conjunct, place base + i of the conjuncts.
  struct PendingCell {
    node_ptr cell;            // Nil once its conjuncts are conjoined
    std::size_t column = 0;   // where the column's words start in the table's columns
    std::uint32_t words = 0;  // the column's words (0 while it has none)
    std::uint32_t base = 0;   // the place of the section's first conjunct
    std::uint32_t from = 0;   // the bits below it are not the cell's (its first conjunct, the constraint half)
    std::uint32_t count = 0;  // its conjuncts
  };
  // In the order the cells first waited, which is the order they are
  // conjoined in when all are asked for.
  std::vector<PendingCell> pending;
  NodeSlotMap<std::size_t> pending_of;  // by cell, its place in `pending` plus one
  // The conjuncts that wait, each once with its line, and the columns of
  // their sections: a circuit files a thousand latches under a thousand
  // variables each, a million places held as bits. Copies share the
  // table; a calculation starts one of its own.
  struct Filed {
    std::vector<FlatHierarchyPendingConjunct> conjuncts;
    std::vector<std::uint64_t> columns;
  };
  std::shared_ptr<Filed> filed = std::make_shared<Filed>();
  hash_ptr constants = new_assoc();
  hash_ptr property_names = new_assoc();
  // FlatHierarchy_mark_boolean_only was called and nothing changed since;
  // it holds while `st` has removed as many symbols as `removals_at_mark`.
  bool boolean_only = false;
  std::intptr_t removals_at_mark = 0;
};

namespace {

MarvoEnv_ptr env_of(FlatHierarchy_ptr self) { return SymbTable_get_environment(self->st); }

bool verbose_above(FlatHierarchy_ptr self, int level) { return node_env_verbose_level(env_of(self)) > level; }

assoc_retval free_cell(void* key, void* value, void* arg) {
  (void)key;
  NodeMgr_free_node(static_cast<NodeMgr_ptr>(arg), static_cast<node_ptr>(value));
  return ASSOC_DELETE;
}

void free_var_table(FlatHierarchy_ptr self, hash_ptr table) {
  assoc_foreach(table, free_cell, self->nodes);
  free_assoc(table);
}

// The place in `pending` plus one of the conjuncts waiting for cell, an
// empty list made at the end when cell has none yet.
std::size_t pending_place(FlatHierarchy_ptr self, node_ptr cell) {
  std::size_t& place = self->pending_of[cell];
  if (place == 0) {
    self->pending.push_back({cell, {}});
    place = self->pending.size();
  }
  return place;
}

void clear_pending(FlatHierarchy_ptr self) {
  self->pending.clear();
  self->pending_of = NodeSlotMap<std::size_t>();
  self->filed = std::make_shared<FlatHierarchy_TAG::Filed>();
}

node_ptr cell_of(FlatHierarchy_ptr self, node_ptr key, bool create) {
  node_ptr cell = static_cast<node_ptr>(find_assoc(self->var_table, key));
  if (cell == Nil && create) {
    cell = NodeMgr_cons(self->nodes, Nil, Nil);
    insert_assoc(self->var_table, key, cell);
  }
  return cell;
}

// Conjoins the conjuncts waiting for cell to its constraint half, each node
// made under the line it was filed under.
void conjoin_pending(FlatHierarchy_ptr self, node_ptr cell) {
  std::size_t* place = self->pending_of.find(cell);
  if (place == nullptr) return;
  FlatHierarchy_TAG::PendingCell& waiting = self->pending[*place - 1];
  TELD_ASSERT(waiting.cell == cell);
  const int saved = marvo_yylineno;
  const std::uint64_t* column = self->filed->columns.data() + waiting.column;
  for (std::size_t w = waiting.from / 64; w < waiting.words; ++w) {
    std::uint64_t x = column[w];
    if (w == waiting.from / 64) x &= ~std::uint64_t(0) << (waiting.from % 64);
    for (; x != 0; x &= x - 1) {
      const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(x));
      const FlatHierarchyPendingConjunct& p = self->filed->conjuncts[waiting.base + i];
      marvo_yylineno = p.line;
      setcdr(cell, NodeMgr_find_node(self->nodes, AND, cdr(cell), p.conjunct));
    }
  }
  marvo_yylineno = saved;
  waiting.cell = Nil;
  self->pending_of.erase(cell);
}

void conjoin_all_pending(FlatHierarchy_ptr self) {
  for (std::size_t i = 0; i < self->pending.size(); ++i) {
    if (self->pending[i].cell != Nil) conjoin_pending(self, self->pending[i].cell);
  }
  clear_pending(self);
}

// The parser's line follows the part of a section being split, so that a
// report on a constant conjunct names its source line.
struct LineGuard {
  int saved = marvo_yylineno;
  explicit LineGuard(node_ptr n) {
    if (n != Nil) marvo_yylineno = node_get_lineno(n);
  }
  ~LineGuard() { marvo_yylineno = saved; }
};

const char* section_name(int section) {
  switch (section) {
    case TRANS:
      return "TRANS";
    case INIT:
      return "INIT";
    case INVAR:
      return "INVAR";
    case URGENT:
      return "URGENT";
    default:
      return "";
  }
}

// Adds expr to the constraint half of a variable table cell.
void add_to_cell(FlatHierarchy_ptr self, node_ptr cell, node_ptr expr, int section) {
  if (cdr(cell) == Nil) {
    setcdr(cell, expr);
  } else {
    setcdr(cell, NodeMgr_find_node(self->nodes, section == URGENT ? OR : AND, cdr(cell), expr));
  }
}

// One calculation of the per-variable constraints. The conjuncts of a
// section read overlapping cones (every latch of a circuit reads a thousand
// variables through thousands of shared definitions), so their dependency
// sets are read through one member batch, and the cell of each variable in a
// section is looked up once, not once per conjunct reading it.
//
// A section of AND files each conjunct under its variables in two steps.
// While the conjuncts are met, in order, the first and second conjunct of
// each variable decide its cell, whether its first conjunct becomes the
// constraint half and where its list of waiting conjuncts goes in `pending`,
// exactly as filing them one by one would. The waiting conjuncts themselves
// are appended once the section is split, variable by variable within each
// 64 of them: a circuit files a million of them under a few thousand cells,
// and appending them conjunct by conjunct touched a different list at each.
struct Filing {
  explicit Filing(FlatHierarchy_ptr hierarchy) : self(hierarchy) {}
  FlatHierarchy_ptr self;
  teld::Owned<SetMemberBatch_destroy> batch{SetMemberBatch_create()};
  // When not null, the numbers of the variables are its numbers, not the
  // batch's (see file_circuit).
  DependencyBits_ptr circuit = nullptr;
  struct Cell {
    node_ptr cell = Nil;
    std::size_t waiting = 0;  // its place in `pending` plus one, once it has one
    bool absorbed = false;    // its first conjunct of the section is the constraint half, not waiting
  };
  std::vector<Cell> cells[4];  // per section: the cell of each variable's key, by the variable's number in `batch`
  node_ptr conjunct = Nil;
  int section = 0;
  int slot = 0;  // of `section` in `cells`
  // The conjuncts of the AND section being split that have variables, in
  // order, each with its line and its variables as bits by number in `bits`.
  struct Conjunct {
    node_ptr conjunct;
    int line;
    std::size_t offset;  // of its words in `bits`
    std::size_t size;    // its words
  };
  std::vector<Conjunct> conjuncts;
  std::vector<std::uint64_t> bits;
  std::vector<std::uint64_t> met;      // by number: the variable has a conjunct in the section
  std::vector<std::uint64_t> waiting;  // by number: the variable has a list in `pending`
  std::vector<std::uint64_t> scratch;  // the bits of one conjunct
};

int filing_slot(int section) { return section == TRANS ? 0 : section == INIT ? 1 : section == INVAR ? 2 : 3; }

Filing::Cell& filing_cell(Filing* f, std::size_t number, node_ptr v) {
  std::vector<Filing::Cell>& cells = f->cells[f->slot];
  if (cells.size() <= number) cells.resize(number + 1);
  Filing::Cell& c = cells[number];
  if (c.cell == Nil) {
    node_ptr key = v;
    if (f->section == TRANS) key = NodeMgr_find_node(f->self->nodes, NEXT, v, Nil);
    if (f->section == INIT) key = NodeMgr_find_node(f->self->nodes, SMALLINIT, v, Nil);
    c.cell = cell_of(f->self, key, true);
  }
  return c;
}

void set_bit(std::vector<std::uint64_t>& words, std::size_t number) {
  if (words.size() <= number / 64) words.resize(number / 64 + 1, 0);
  words[number / 64] |= std::uint64_t(1) << (number % 64);
}

bool has_bit(const std::vector<std::uint64_t>& words, std::size_t number) {
  return number / 64 < words.size() && (words[number / 64] >> (number % 64) & 1) != 0;
}

// The first or second conjunct of a variable in an AND section (the later
// ones only wait).
void meet(Filing* f, std::size_t number) {
  node_ptr v = f->circuit != nullptr ? DependencyBits_member(f->circuit, number)
                                     : static_cast<node_ptr>(SetMemberBatch_member(f->batch.get(), number));
  Filing::Cell& c = filing_cell(f, number, v);
  if (!has_bit(f->met, number)) {
    set_bit(f->met, number);
    if (cdr(c.cell) == Nil) {
      add_to_cell(f->self, c.cell, f->conjunct, f->section);
      c.absorbed = true;
      return;
    }
  }
  // From here on the conjuncts wait until the constraints of the key are read.
  c.waiting = pending_place(f->self, c.cell);
  set_bit(f->waiting, number);
}

// Numbers of members in the order SetMemberBatch_foreach gives them.
void record_number(Set_Element_t, std::size_t number, void* arg) {
  static_cast<std::vector<std::size_t>*>(arg)->push_back(number);
}

// Meets the variables of f.scratch that have no list yet, in increasing
// number.
void meet_by_number(Filing& f) {
  const std::vector<std::uint64_t>& own = f.scratch;
  for (std::size_t w = 0; w < own.size(); ++w) {
    std::uint64_t fresh = own[w] & ~(w < f.waiting.size() ? f.waiting[w] : 0);
    for (; fresh != 0; fresh &= fresh - 1) meet(&f, w * 64 + static_cast<std::size_t>(__builtin_ctzll(fresh)));
  }
}

// Keeps f.conjunct, with its variables f.scratch, for flush_and_section.
void keep_conjunct(Filing& f) {
  const std::vector<std::uint64_t>& own = f.scratch;
  f.conjuncts.push_back(Filing::Conjunct{f.conjunct, marvo_yylineno, f.bits.size(), own.size()});
  f.bits.insert(f.bits.end(), own.begin(), own.end());
}

void file_in_and_section(Filing& f, Set_t deps) {
  std::vector<std::uint64_t>& own = f.scratch;
  if (SetMemberBatch_bits(f.batch.get(), deps, &own)) {
    // In increasing number, as the batch gives them.
    meet_by_number(f);
  } else {
    std::vector<std::size_t> numbers;
    SetMemberBatch_foreach(f.batch.get(), deps, record_number, &numbers);
    for (std::size_t number : numbers) {
      if (!has_bit(f.waiting, number)) meet(&f, number);
      set_bit(own, number);
    }
  }
  keep_conjunct(f);
}

// A 64 by 64 matrix of bits transposed in place: bit c of a[r] becomes
// bit r of a[c].
void transpose64(std::uint64_t a[64]) {
  std::uint64_t m = 0x00000000FFFFFFFFull;
  for (unsigned j = 32; j != 0; j >>= 1, m ^= m << j) {
    for (unsigned k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
      a[k] ^= t << j;
      a[k | j] ^= t;
    }
  }
}

// Gives the cells of the AND section just split their columns: for each
// variable with waiting conjuncts, the section's conjuncts that read it as
// bits, the first one left out when it is the constraint half.
void flush_and_section(Filing& f) {
  std::vector<Filing::Cell>& cells = f.cells[f.slot];
  FlatHierarchy_TAG::Filed& filed = *f.self->filed;
  TELD_ASSERT(filed.conjuncts.size() + f.conjuncts.size() <= UINT32_MAX);
  const auto base = static_cast<std::uint32_t>(filed.conjuncts.size());
  for (const Filing::Conjunct& c : f.conjuncts) {
    filed.conjuncts.push_back(FlatHierarchyPendingConjunct{c.conjunct, c.line});
  }
  std::size_t words = 0;
  for (const Filing::Conjunct& c : f.conjuncts) words = std::max(words, c.size);
  const std::size_t column_words = (f.conjuncts.size() + 63) / 64;
  TELD_ASSERT(column_words <= UINT32_MAX);
  // By number, where the variable's column starts in `columns` plus one.
  std::vector<std::size_t> column_of(cells.size(), 0);
  for (std::size_t n = 0; n < cells.size(); ++n) {
    if (cells[n].waiting == 0) continue;
    column_of[n] = filed.columns.size() + 1;
    filed.columns.resize(filed.columns.size() + column_words, 0);
  }
  std::uint64_t* columns = filed.columns.data();
  // The conjuncts' bits (a row per conjunct, a bit per variable) turned
  // into the variables' columns 64 by 64.
  std::uint64_t block[64];
  for (std::size_t w = 0; w < words; ++w) {
    for (std::size_t cw = 0; cw < column_words; ++cw) {
      for (std::size_t r = 0; r < 64; ++r) {
        const std::size_t i = cw * 64 + r;
        block[r] = i < f.conjuncts.size() && w < f.conjuncts[i].size ? f.bits[f.conjuncts[i].offset + w] : 0;
      }
      transpose64(block);
      for (std::size_t b = 0; b < 64; ++b) {
        if (block[b] == 0) continue;
        const std::size_t number = w * 64 + b;
        // Every variable of a conjunct was met (or waited) while it was
        // filed, which made its cell.
        TELD_ASSERT(number < cells.size());
        if (column_of[number] != 0) columns[column_of[number] - 1 + cw] = block[b];
      }
    }
  }
  for (std::size_t n = 0; n < cells.size(); ++n) {
    if (column_of[n] == 0) continue;
    FlatHierarchy_TAG::PendingCell& waiting = f.self->pending[cells[n].waiting - 1];
    // A cell waits for the conjuncts of one section.
    TELD_ASSERT(waiting.words == 0);
    waiting.column = column_of[n] - 1;
    waiting.words = static_cast<std::uint32_t>(column_words);
    waiting.base = base;
    std::size_t count = 0;
    std::size_t first = SIZE_MAX;
    for (std::size_t w = 0; w < column_words; ++w) {
      const std::uint64_t x = columns[waiting.column + w];
      if (x != 0 && first == SIZE_MAX) first = w * 64 + static_cast<std::size_t>(__builtin_ctzll(x));
      count += static_cast<std::size_t>(__builtin_popcountll(x));
    }
    TELD_ASSERT(first != SIZE_MAX);
    if (cells[n].absorbed) {
      // The first conjunct is the constraint half.
      waiting.from = static_cast<std::uint32_t>(first + 1);
      --count;
    }
    waiting.count = static_cast<std::uint32_t>(count);
  }
  for (std::size_t n = 0; n < cells.size(); ++n) cells[n].absorbed = false;
  f.conjuncts.clear();
  f.bits.clear();
  f.met.clear();
  f.waiting.clear();
}

// URGENT conjuncts, filed one by one.
void file_under_urgent(Set_Element_t member, std::size_t number, void* arg) {
  Filing* f = static_cast<Filing*>(arg);
  Filing::Cell& c = filing_cell(f, number, static_cast<node_ptr>(member));
  // URGENT shares its key with INVAR and is a disjunct of the whole
  // constraint: the INVAR conjuncts still waiting are conjoined first.
  conjoin_pending(f->self, c.cell);
  std::vector<Filing::Cell>& invar = f->cells[2];
  if (number < invar.size()) invar[number].waiting = 0;  // its entry is gone
  add_to_cell(f->self, c.cell, f->conjunct, f->section);
}

// A conjunct that depends on no variable.
void file_constant(Filing& f, node_ptr conjunct, int section) {
  FlatHierarchy_ptr self = f.self;
  {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_of(self));
    const bool verbose = verbose_above(self, 1);
    if (verbose) {
      Logger_log(MarvoEnv_get_logger(env_of(self)), "Constant expression found in a %s statement in",
                 section_name(section));
      ErrorMgr_start_parsing_err(MarvoEnv_get_error_mgr(env_of(self)));
      Logger_nlog(MarvoEnv_get_logger(env_of(self)), MarvoEnv_get_wff_printer(env_of(self)),
                  " The expression is \"%N\"", conjunct);
    }
    if (ExprMgr_is_true(em, conjunct)) {
      if (verbose) Logger_log(MarvoEnv_get_logger(env_of(self)), " (Skipped)\n");
    } else {
      if (verbose) Logger_log(MarvoEnv_get_logger(env_of(self)), "\n");
      FlatHierarchy_add_constant_constraints(self, conjunct, section);
    }
  }
}

void file_conjunct(Filing& f, node_ptr conjunct, int section) {
  FlatHierarchy_ptr self = f.self;
  Set_t deps = Formula_GetDependencies(self->st, conjunct, Nil);
  teld::Owned<Set_ReleaseSet> release(deps);
  if (Set_IsEmpty(deps)) {
    file_constant(f, conjunct, section);
    return;
  }
  f.conjunct = conjunct;
  f.section = section;
  f.slot = filing_slot(section);
  if (section == URGENT) {
    SetMemberBatch_foreach(f.batch.get(), deps, file_under_urgent, &f);
  } else {
    file_in_and_section(f, deps);
  }
}

void split_section(Filing& f, node_ptr expr, int section) {
  FlatHierarchy_ptr self = f.self;
  if (expr == Nil) return;
  const int connective = section == URGENT ? OR : AND;
  if (section != URGENT && section != TRANS && section != INIT && section != INVAR) {
    std::fprintf(node_env_error_file(node_env_stream_mgr(env_of(self))),
                 "flat_hierarchy_calc_var_const_recur: Unknown expr type\n");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_of(self)), 1);
  }
  if (node_get_type(expr) == connective) {
    for (node_ptr child : {car(expr), cdr(expr)}) {
      if (child == Nil) continue;
      LineGuard line(child);
      split_section(f, child, section);
    }
    return;
  }
  file_conjunct(f, expr, section);
}

// The conjuncts of an AND section in the order split_section files them.
void collect_conjuncts(node_ptr section, std::vector<node_ptr>* out) {
  std::vector<node_ptr> work{section};
  while (!work.empty()) {
    node_ptr e = work.back();
    work.pop_back();
    if (node_get_type(e) == AND) {
      for (node_ptr child : {cdr(e), car(e)}) {
        if (child != Nil) work.push_back(child);
      }
    } else {
      out->push_back(e);
    }
  }
}

// The calculation for sections without URGENT whose conjuncts' variables
// DependencyBits finds (a circuit's): all of them are found first, then
// the conjuncts are filed as split_section would file them, with the
// walk's numbers in place of the member batch's (the same numbers, while
// the batch would not have outgrown its bound). False, with nothing filed,
// when the walk gives up.
bool file_circuit(Filing& f, const std::pair<node_ptr, int> (&sections)[4]) {
  FlatHierarchy_ptr self = f.self;
  if (self->urgent != Nil) return false;
  teld::Owned<DependencyBits_destroy> walk(DependencyBits_create(self->st));
  if (walk == nullptr) return false;
  struct Part {
    node_ptr conjunct;
    std::size_t offset;  // of its variables' words in `words`
    std::size_t size;
  };
  std::vector<Part> parts[3];
  std::vector<std::uint64_t> words;
  std::vector<node_ptr> conjuncts;
  for (int i = 0; i < 3; ++i) {
    TELD_ASSERT(sections[i].second != URGENT);
    if (sections[i].first == Nil) continue;
    conjuncts.clear();
    collect_conjuncts(sections[i].first, &conjuncts);
    for (node_ptr c : conjuncts) {
      if (!DependencyBits_add(walk.get(), c, &f.scratch)) return false;
      parts[i].push_back(Part{c, words.size(), f.scratch.size()});
      words.insert(words.end(), f.scratch.begin(), f.scratch.end());
    }
  }
  // Past its bound the batch reads the sets in their own order.
  const std::size_t width = (DependencyBits_count(walk.get()) + 63) / 64;
  if (width != 0 && DependencyBits_sets_bound(walk.get()) > kSetMemberBatchWords / width) return false;
  f.circuit = walk.get();
  for (int i = 0; i < 3; ++i) {
    const auto& s = sections[i];
    if (s.first == Nil) continue;
    LineGuard line(s.first);
    for (const Part& p : parts[i]) {
      LineGuard conjunct_line(p.conjunct);
      if (p.size == 0) {
        file_constant(f, p.conjunct, s.second);
        continue;
      }
      f.conjunct = p.conjunct;
      f.section = s.second;
      f.slot = filing_slot(s.second);
      f.scratch.assign(words.begin() + static_cast<std::ptrdiff_t>(p.offset),
                       words.begin() + static_cast<std::ptrdiff_t>(p.offset + p.size));
      meet_by_number(f);
      keep_conjunct(f);
    }
    f.slot = filing_slot(s.second);
    flush_and_section(f);
  }
  f.circuit = nullptr;
  return true;
}

// The count of symbols removed from st, by a trigger registered the first
// time it is asked for, in a table of the symbol table's own.
const char* const kRemovalsKey = "FlatHierarchy removed symbols";
node_ptr const kRemovalsEntry = NODE_FROM_INT(1);

void count_removal(SymbTable_ptr, node_ptr, SymbTableTriggerAction, void* arg) {
  hash_ptr table = static_cast<hash_ptr>(arg);
  const auto count = reinterpret_cast<std::intptr_t>(find_assoc(table, kRemovalsEntry));
  insert_assoc(table, kRemovalsEntry, reinterpret_cast<node_ptr>(count + 1));
}

std::intptr_t removed_symbols(SymbTable_ptr st) {
  hash_ptr table =
      SymbTable_get_handled_hash_ptr(st, kRemovalsKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  node_ptr count = static_cast<node_ptr>(find_assoc(table, kRemovalsEntry));
  if (count == Nil) {
    // Counted from 1, so that the entry is never null.
    count = reinterpret_cast<node_ptr>(std::intptr_t(1));
    insert_assoc(table, kRemovalsEntry, count);
    SymbTable_add_trigger(st, count_removal, ST_TRIGGER_SYMBOL_REMOVE, table, false);
  }
  return reinterpret_cast<std::intptr_t>(count);
}

node_ptr* list_member(FlatHierarchy_ptr self, int i) {
  node_ptr* members[] = {&self->justice,   &self->compassion, &self->spec,    &self->ltlspec,
                         &self->invarspec, &self->pslspec,    &self->compute, &self->preds,
                         &self->mirrors,   &self->patterns,   &self->psynth,  &self->kltl};
  return members[i];
}
constexpr int kListMembers = 12;

}  // namespace

// ---- Construction ------------------------------------------------------------------

FlatHierarchy_ptr FlatHierarchy_create(SymbTable_ptr st) {
  FlatHierarchy_ptr self = new FlatHierarchy_TAG();
  self->st = st;
  self->nodes = node_env_node_mgr(SymbTable_get_environment(st));
  return self;
}

FlatHierarchy_ptr FlatHierarchy_create_from_members(SymbTable_ptr st, node_ptr init, node_ptr invar, node_ptr trans,
                                                    node_ptr input, node_ptr justice, node_ptr compassion) {
  return FlatHierarchy_create_from_members_timed(st, init, invar, trans, Nil, input, justice, compassion);
}

FlatHierarchy_ptr FlatHierarchy_create_from_members_timed(SymbTable_ptr st, node_ptr init, node_ptr invar,
                                                          node_ptr trans, node_ptr urgent, node_ptr input,
                                                          node_ptr justice, node_ptr compassion) {
  FlatHierarchy_ptr self = FlatHierarchy_create(st);
  FlatHierarchy_set_init(self, init);
  FlatHierarchy_set_invar(self, invar);
  FlatHierarchy_set_trans(self, trans);
  FlatHierarchy_set_urgent(self, urgent);
  FlatHierarchy_set_input(self, input);
  FlatHierarchy_set_justice(self, justice);
  FlatHierarchy_set_compassion(self, compassion);
  return self;
}

namespace {
struct CopyCells {
  FlatHierarchy_ptr from;
  FlatHierarchy_ptr to;
  NodeSlotMap<node_ptr> copies;  // the copy of each cell with waiting conjuncts
};
assoc_retval copy_cell(void* key, void* value, void* arg) {
  CopyCells* c = static_cast<CopyCells*>(arg);
  node_ptr cell = static_cast<node_ptr>(value);
  node_ptr copy = NodeMgr_cons(c->from->nodes, car(cell), cdr(cell));
  insert_assoc(c->to->var_table, key, copy);
  if (c->from->pending_of.contains(cell)) c->copies[cell] = copy;
  return ASSOC_CONTINUE;
}
}  // namespace

FlatHierarchy_ptr FlatHierarchy_copy(FlatHierarchy_ptr self) {
  FlatHierarchy_ptr copy = nullptr;
  {
    // The waiting conjuncts are copied cell by cell below, not as a whole.
    struct Aside {
      FlatHierarchy_ptr self;
      std::vector<FlatHierarchy_TAG::PendingCell> pending;
      NodeSlotMap<std::size_t> pending_of;
      ~Aside() {
        self->pending.swap(pending);
        std::swap(self->pending_of, pending_of);
      }
    } aside{self, {}, {}};
    aside.pending.swap(self->pending);
    std::swap(aside.pending_of, self->pending_of);
    copy = new FlatHierarchy_TAG(*self);
  }
  copy->vars = Set_Copy(self->vars);
  copy->var_table = new_assoc_sparse();
  CopyCells c{self, copy, {}};
  assoc_foreach(self->var_table, copy_cell, &c);
  // The copy's cells wait in the order of the originals.
  for (const FlatHierarchy_TAG::PendingCell& waiting : self->pending) {
    if (waiting.cell == Nil) continue;
    if (node_ptr* to = c.copies.find(waiting.cell)) {
      FlatHierarchy_TAG::PendingCell& copied = copy->pending[pending_place(copy, *to) - 1];
      const node_ptr cell = copied.cell;
      copied = waiting;
      copied.cell = cell;
    }
  }
  copy->constants = copy_assoc(self->constants);
  copy->property_names = copy_assoc(self->property_names);
  return copy;
}

void FlatHierarchy_destroy(FlatHierarchy_ptr self) {
  Set_ReleaseSet(self->vars);
  free_var_table(self, self->var_table);
  free_assoc(self->constants);
  free_assoc(self->property_names);
  delete self;
}

MarvoEnv_ptr FlatHierarchy_get_environment(FlatHierarchy_ptr self) { return env_of(self); }
SymbTable_ptr FlatHierarchy_get_symb_table(FlatHierarchy_ptr self) { return self->st; }
void FlatHierarchy_set_symb_table(FlatHierarchy_ptr self, SymbTable_ptr st) {
  self->boolean_only = false;
  self->st = st;
}

void FlatHierarchy_mark_boolean_only(FlatHierarchy_ptr self) {
  self->boolean_only = true;
  self->removals_at_mark = removed_symbols(self->st);
}

bool FlatHierarchy_is_boolean_only(FlatHierarchy_ptr self) {
  return self->boolean_only && removed_symbols(self->st) == self->removals_at_mark;
}

// ---- Members -------------------------------------------------------------------------

#define FH_ACCESSORS(getter, setter, member)                                           \
  node_ptr FlatHierarchy_get_##getter(FlatHierarchy_ptr self) { return self->member; } \
  void FlatHierarchy_set_##setter(FlatHierarchy_ptr self, node_ptr n) {                \
    self->boolean_only = false;                                                        \
    self->member = n;                                                                  \
  }
FH_ACCESSORS(input, input, input)
FH_ACCESSORS(assign, assign, assign)
FH_ACCESSORS(justice, justice, justice)
FH_ACCESSORS(compassion, compassion, compassion)
FH_ACCESSORS(spec, spec, spec)
FH_ACCESSORS(ltlspec, ltlspec, ltlspec)
FH_ACCESSORS(invarspec, invarspec, invarspec)
FH_ACCESSORS(pslspec, pslspec, pslspec)
FH_ACCESSORS(compute, compute, compute)
FH_ACCESSORS(preds, pred, preds)
FH_ACCESSORS(mirrors, mirror, mirrors)
FH_ACCESSORS(property_patterns, property_patterns, patterns)
FH_ACCESSORS(psynth_problems, psynth_problems, psynth)
FH_ACCESSORS(kltl_problems, kltl_problems, kltl)
#undef FH_ACCESSORS

// Replacing a constrained section by another node makes the per-variable
// table stale; the same node keeps it.
#define FH_SECTION(member)                                                             \
  node_ptr FlatHierarchy_get_##member(FlatHierarchy_ptr self) { return self->member; } \
  void FlatHierarchy_set_##member(FlatHierarchy_ptr self, node_ptr n) {                \
    self->constraints_valid = self->constraints_valid && self->member == n;            \
    self->boolean_only = self->boolean_only && self->member == n;                      \
    self->member = n;                                                                  \
  }
FH_SECTION(init)
FH_SECTION(invar)
FH_SECTION(trans)
FH_SECTION(urgent)
#undef FH_SECTION

void FlatHierarchy_add_init(FlatHierarchy_ptr self, node_ptr expr) {
  FlatHierarchy_set_init(self, ExprMgr_and_nil(MarvoEnv_get_expr_mgr(env_of(self)), self->init, expr));
}
void FlatHierarchy_add_invar(FlatHierarchy_ptr self, node_ptr expr) {
  FlatHierarchy_set_invar(self, ExprMgr_and_nil(MarvoEnv_get_expr_mgr(env_of(self)), self->invar, expr));
}
void FlatHierarchy_add_trans(FlatHierarchy_ptr self, node_ptr expr) {
  FlatHierarchy_set_trans(self, ExprMgr_and_nil(MarvoEnv_get_expr_mgr(env_of(self)), self->trans, expr));
}

void FlatHierarchy_add_pred(FlatHierarchy_ptr self, node_ptr n) {
  self->boolean_only = false;
  self->preds = NodeMgr_cons(self->nodes, n, self->preds);
}
void FlatHierarchy_add_mirror(FlatHierarchy_ptr self, node_ptr n) {
  self->boolean_only = false;
  self->mirrors = NodeMgr_cons(self->nodes, n, self->mirrors);
}
void FlatHierarchy_add_property_pattern(FlatHierarchy_ptr self, node_ptr n) {
  self->boolean_only = false;
  self->patterns = NodeMgr_cons(self->nodes, n, self->patterns);
}
void FlatHierarchy_add_psynth_problem(FlatHierarchy_ptr self, node_ptr n) {
  self->boolean_only = false;
  self->psynth = NodeMgr_cons(self->nodes, n, self->psynth);
}
void FlatHierarchy_add_kltl_problem(FlatHierarchy_ptr self, node_ptr n) {
  self->boolean_only = false;
  self->kltl = NodeMgr_cons(self->nodes, n, self->kltl);
}

void FlatHierarchy_add_var(FlatHierarchy_ptr self, node_ptr var) {
  self->boolean_only = false;
  self->vars = Set_AddMember(self->vars, var);
}
void FlatHierarchy_remove_var(FlatHierarchy_ptr self, node_ptr var) {
  self->boolean_only = false;
  Set_t single = Set_MakeSingleton(var);
  self->vars = Set_Difference(self->vars, single);
  Set_ReleaseSet(single);
}
Set_t FlatHierarchy_get_vars(FlatHierarchy_ptr self) { return self->vars; }

bool FlatHierarchy_add_property_name(FlatHierarchy_ptr self, node_ptr name) {
  if (find_assoc(self->property_names, name) != nullptr) return false;
  insert_assoc(self->property_names, name, NODE_FROM_INT(1));
  return true;
}

// ---- Variable and constant tables ---------------------------------------------------------

hash_ptr FlatHierarchy_get_var_expr_associations(FlatHierarchy_ptr self) {
  // Its holder may change the assignments.
  self->boolean_only = false;
  conjoin_all_pending(self);
  return self->var_table;
}
void FlatHierarchy_set_var_expr_associations(FlatHierarchy_ptr self, hash_ptr table) {
  if (table == self->var_table) return;
  self->boolean_only = false;
  clear_pending(self);
  free_var_table(self, self->var_table);
  self->var_table = table;
}
void FlatHierarchy_clear_var_expr_associations(FlatHierarchy_ptr self) {
  self->boolean_only = false;
  clear_pending(self);
  assoc_foreach(self->var_table, free_cell, self->nodes);
}

hash_ptr FlatHierarchy_get_constants_associations(FlatHierarchy_ptr self) { return self->constants; }
void FlatHierarchy_set_constants_associations(FlatHierarchy_ptr self, hash_ptr table) {
  if (table == self->constants) return;
  self->boolean_only = false;
  free_assoc(self->constants);
  self->constants = table;
}
void FlatHierarchy_clear_constants_associations(FlatHierarchy_ptr self) {
  self->boolean_only = false;
  clear_assoc(self->constants);
}

static bool is_bit_selection_key(node_ptr key) {
  if (key == Nil) return false;
  if (node_get_type(key) == NEXT || node_get_type(key) == SMALLINIT) key = car(key);
  return key != Nil && node_get_type(key) == BIT_SELECTION;
}

node_ptr FlatHierarchy_lookup_assign(FlatHierarchy_ptr self, node_ptr key) {
  if (is_bit_selection_key(key)) error_bit_selection_assignment_not_supported(env_of(self), key);
  node_ptr cell = cell_of(self, key, false);
  return cell == Nil ? Nil : car(cell);
}

void FlatHierarchy_insert_assign(FlatHierarchy_ptr self, node_ptr key, node_ptr expr) {
  self->boolean_only = false;
  setcar(cell_of(self, key, true), expr);
}

void FlatHierarchy_add_constraints(FlatHierarchy_ptr self, node_ptr key, node_ptr expr) {
  FlatHierarchy_add_constraints_type(self, key, expr, INVAR);
}

void FlatHierarchy_add_constraints_type(FlatHierarchy_ptr self, node_ptr key, node_ptr expr, int section) {
  self->boolean_only = false;
  node_ptr cell = cell_of(self, key, true);
  conjoin_pending(self, cell);
  add_to_cell(self, cell, expr, section);
}

static void ensure_constraints(FlatHierarchy_ptr self) {
  if (self->constraints_valid) return;
  if (verbose_above(self, 1)) {
    Logger_log(MarvoEnv_get_logger(env_of(self)), "Triggering postponed calculation of vars constraints\n");
  }
  FlatHierarchy_calculate_vars_constraints(self);
}

node_ptr FlatHierarchy_lookup_constraints(FlatHierarchy_ptr self, node_ptr key) {
  ensure_constraints(self);
  node_ptr cell = cell_of(self, key, false);
  if (cell == Nil) return Nil;
  conjoin_pending(self, cell);
  return cdr(cell);
}

void FlatHierarchy_lookup_constraints_parts(FlatHierarchy_ptr self, node_ptr key, FlatHierarchyParts* parts) {
  ensure_constraints(self);
  node_ptr cell = cell_of(self, key, false);
  *parts = FlatHierarchyParts{};
  parts->first = cell == Nil ? Nil : cdr(cell);
  parts->filed = self->filed->conjuncts.data();
  if (cell == Nil) return;
  const std::size_t* place = self->pending_of.find(cell);
  if (place == nullptr) return;
  const FlatHierarchy_TAG::PendingCell& waiting = self->pending[*place - 1];
  parts->places = self->filed->columns.data() + waiting.column;
  parts->words = waiting.words;
  parts->base = waiting.base;
  parts->from = waiting.from;
  parts->count = waiting.count;
}

void FlatHierarchy_add_constant_constraints(FlatHierarchy_ptr self, node_ptr expr, int section) {
  if (section != TRANS && section != INIT && section != INVAR && section != URGENT) {
    error_unreachable_code();
  }
  node_ptr key = NODE_FROM_INT(section);
  node_ptr old = static_cast<node_ptr>(find_assoc(self->constants, key));
  node_ptr value = expr;
  if (old != Nil) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_of(self));
    value = section == URGENT ? ExprMgr_or_nil(em, old, expr) : ExprMgr_and(em, old, expr);
  }
  insert_assoc(self->constants, key, value);
}

node_ptr FlatHierarchy_lookup_constant_constraints(FlatHierarchy_ptr self, int section) {
  ensure_constraints(self);
  return static_cast<node_ptr>(find_assoc(self->constants, NODE_FROM_INT(section)));
}

void FlatHierarchy_calculate_vars_constraints(FlatHierarchy_ptr self) {
  if (verbose_above(self, 1)) {
    Logger_log(MarvoEnv_get_logger(env_of(self)), "FlatHierarchy: calculating vars constraints...\n");
  }
  // The conjuncts are filed afresh, but assignments stay where they are: only
  // the constraint halves and the constant constraints are emptied, so that a
  // second calculation does not conjoin every conjunct again.
  struct Clear {
    static assoc_retval constraints(void*, void* value, void*) {
      setcdr(static_cast<node_ptr>(value), Nil);
      return ASSOC_CONTINUE;
    }
  };
  clear_pending(self);
  assoc_foreach(self->var_table, Clear::constraints, nullptr);
  clear_assoc(self->constants);

  const std::pair<node_ptr, int> sections[] = {
      {self->init, INIT}, {self->invar, INVAR}, {self->trans, TRANS}, {self->urgent, URGENT}};
  Filing filing(self);
  if (!file_circuit(filing, sections)) {
    for (const auto& s : sections) {
      if (s.first == Nil) continue;
      LineGuard line(s.first);
      split_section(filing, s.first, s.second);
      if (s.second != URGENT) {
        filing.slot = filing_slot(s.second);
        flush_and_section(filing);
      }
    }
  }
  self->constraints_valid = true;
  if (verbose_above(self, 1)) {
    Logger_log(MarvoEnv_get_logger(env_of(self)), "FlatHierarchy: vars constraints calculated\n");
  }
}

// ---- Merge -------------------------------------------------------------------------------

void FlatHierarchy_mergeinto(FlatHierarchy_ptr self, FlatHierarchy_ptr other) {
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env_of(self));
  const bool valid = self->constraints_valid;
  self->boolean_only = false;
  self->init = ExprMgr_and_nil(em, self->init, other->init);
  self->invar = ExprMgr_and_nil(em, self->invar, other->invar);
  self->trans = ExprMgr_and_nil(em, self->trans, other->trans);
  self->input = ExprMgr_and_nil(em, self->input, other->input);
  self->urgent = ExprMgr_or_nil(em, self->urgent, other->urgent);

  // ASSIGN: other's expressions gathered per instance, in order of first
  // appearance, then conjoined into self's pair or added as a new pair.
  std::vector<node_ptr> order;
  std::map<node_ptr, node_ptr> gathered;
  for (node_ptr l = other->assign; l != Nil; l = cdr(l)) {
    node_ptr pair = car(l);
    if (pair == Nil || cdr(pair) == Nil || ExprMgr_is_true(em, cdr(pair))) continue;
    auto it = gathered.find(car(pair));
    if (it == gathered.end()) {
      order.push_back(car(pair));
      gathered[car(pair)] = cdr(pair);
    } else {
      it->second = ExprMgr_and_nil(em, it->second, cdr(pair));
    }
  }
  std::map<node_ptr, bool> done;
  for (node_ptr l = self->assign; l != Nil; l = cdr(l)) {
    node_ptr pair = car(l);
    if (pair == Nil) continue;
    auto it = gathered.find(car(pair));
    if (it == gathered.end() || done[car(pair)]) continue;
    setcdr(pair, ExprMgr_and_nil(em, cdr(pair), it->second));
    done[car(pair)] = true;
  }
  for (node_ptr instance : order) {
    if (done[instance]) continue;
    self->assign = NodeMgr_cons(self->nodes, NodeMgr_cons(self->nodes, instance, gathered[instance]), self->assign);
  }

  for (int section : {INIT, INVAR, TRANS, URGENT}) {
    node_ptr c = FlatHierarchy_lookup_constant_constraints(other, section);
    if (c != Nil) FlatHierarchy_add_constant_constraints(self, c, section);
  }

  for (int i = 0; i < kListMembers; ++i) {
    *list_member(self, i) = append_ns(self->nodes, *list_member(self, i), *list_member(other, i));
  }

  Set_t copy = Set_Copy(other->vars);
  self->vars = Set_Union(self->vars, copy);
  Set_ReleaseSet(copy);

  Set_Iterator_t it;
  SET_FOREACH(other->vars, it) {
    node_ptr v = (node_ptr)Set_GetMember(other->vars, it);
    for (node_ptr key :
         {v, NodeMgr_find_node(self->nodes, SMALLINIT, v, Nil), NodeMgr_find_node(self->nodes, NEXT, v, Nil)}) {
      node_ptr a = FlatHierarchy_lookup_assign(other, key);
      if (a != Nil) FlatHierarchy_insert_assign(self, key, a);
      node_ptr c = FlatHierarchy_lookup_constraints(other, key);
      if (c != Nil) FlatHierarchy_add_constraints(self, key, c);
    }
  }

  struct Names {
    static assoc_retval add(void* key, void*, void* arg) {
      FlatHierarchy_add_property_name(static_cast<FlatHierarchy_ptr>(arg), static_cast<node_ptr>(key));
      return ASSOC_CONTINUE;
    }
  };
  assoc_foreach(other->property_names, Names::add, self);
  self->constraints_valid = valid;
}

// ---- Checks --------------------------------------------------------------------------------

void FlatHierarchy_self_check(FlatHierarchy_ptr self) {
  const node_ptr members[] = {self->init,   self->invar,   self->trans,     self->input,
                              self->assign, self->urgent,  self->justice,   self->compassion,
                              self->spec,   self->ltlspec, self->invarspec, self->compute};
  MarvoEnv_ptr env = env_of(self);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  for (node_ptr member : members) {
    Set_t deps = Formula_GetDependencies(self->st, member, Nil);
    const bool contained = Set_Contains(self->vars, deps);
    if (!contained) {
      std::FILE* err = node_env_error_file(node_env_stream_mgr(env));
      std::fprintf(err, "The dependency set of expr\n");
      print_node(printer, err, member);
      std::fprintf(err, "\n");
      Set_PrintSet(printer, err, deps, nullptr, nullptr);
      std::fprintf(err, "is not cointained in the set of vars of the flat hierarchy");
      Set_PrintSet(printer, err, self->vars, nullptr, nullptr);
      Set_ReleaseSet(deps);
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)), "FlatHierachy failed self-check.");
    }
    Set_ReleaseSet(deps);
  }
}

bool FlatHierarchy_type_check(FlatHierarchy_ptr self) {
  TypeChecker_ptr checker = SymbTable_get_type_checker(self->st);
  bool ok = true;
  NodeList_ptr layers = SymbTable_get_layers(self->st);
  ListIter it;
  NODE_LIST_FOREACH(layers, it) {
    if (!ok) break;
    ok = TypeChecker_check_layer(checker, (SymbLayer_ptr)NodeList_get_elem_at(layers, it));
  }
  node_ptr assignments = Nil;
  for (node_ptr l = self->assign; l != Nil; l = cdr(l)) {
    if (car(l) != Nil) assignments = NodeMgr_cons(self->nodes, cdr(car(l)), assignments);
  }
  assignments = reverse(assignments);
  if (ok) {
    ok = TypeChecker_check_constraints(checker, self->init, self->trans, self->invar, assignments, self->urgent,
                                       self->justice, self->compassion);
  }
  free_list(self->nodes, assignments);
  if (!ok) ErrorMgr_error_type_system_violation(MarvoEnv_get_error_mgr(env_of(self)));
  return true;
}

// ---- Ordered variables ----------------------------------------------------------------------

NodeList_ptr FlatHierarchy_get_ordered_vars(FlatHierarchy_ptr self, hash_ptr* map) {
  MarvoEnv_ptr env = env_of(self);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  // Graph nodes in the order they are first met, with their successors.
  std::vector<node_ptr> order;
  std::map<node_ptr, Set_t> successors;
  auto add_node = [&](node_ptr n) {
    if (successors.emplace(n, Set_MakeEmpty()).second) order.push_back(n);
  };
  auto add_edge = [&](node_ptr from, node_ptr to) {
    add_node(from);
    successors[from] = Set_AddMember(successors[from], to);
  };
  // The entries are visited variable by variable (key v, init(v), next(v)),
  // so that ties are broken in the order of the variable set.
  Set_Iterator_t vit;
  SET_FOREACH(self->vars, vit) {
    node_ptr v = (node_ptr)Set_GetMember(self->vars, vit);
    node_ptr next_v = NodeMgr_find_node(self->nodes, NEXT, v, Nil);
    const node_ptr keys[] = {v, NodeMgr_find_node(self->nodes, SMALLINIT, v, Nil), next_v};
    for (node_ptr key : keys) {
      node_ptr cell = static_cast<node_ptr>(find_assoc(self->var_table, key));
      if (cell == Nil) continue;
      conjoin_pending(self, cell);
      node_ptr target = node_get_type(key) == NEXT ? key : v;
      add_node(target);
      if (key == v) add_node(next_v);
      node_ptr normal =
          MasterNormalizer_normalize_node(normalizer, NodeMgr_find_node(self->nodes, CONS, car(cell), cdr(cell)));
      Set_t deps = Formula_GetDependenciesByType(self->st, normal, Nil, 15, true);
      Set_Iterator_t dit;
      SET_FOREACH(deps, dit) {
        node_ptr d = (node_ptr)Set_GetMember(deps, dit);
        add_node(d);
        if (d == target) continue;
        add_edge(d, target);
        if (key == v) add_edge(d, next_v);
      }
      Set_ReleaseSet(deps);
    }
  }

  NodeList_ptr result = NodeList_create();
  std::map<node_ptr, bool> marked;
  // Iterative depth-first walk: a node goes to the front of the list once
  // all its successors are placed, so every node precedes its successors.
  for (node_ptr start : order) {
    if (marked[start]) continue;
    std::vector<std::pair<node_ptr, Set_Iterator_t>> stack;
    marked[start] = true;
    stack.emplace_back(start, Set_GetFirstIter(successors[start]));
    while (!stack.empty()) {
      auto& top = stack.back();
      if (Set_IsEndIter(top.second)) {
        NodeList_prepend(result, top.first);
        stack.pop_back();
        continue;
      }
      node_ptr s = (node_ptr)Set_GetMember(successors[top.first], top.second);
      top.second = Set_GetNextIter(top.second);
      if (!marked[s]) {
        marked[s] = true;
        stack.emplace_back(s, Set_GetFirstIter(successors[s]));
      }
    }
  }
  if (map != nullptr) {
    *map = new_assoc();
    for (auto& entry : successors) insert_assoc(*map, entry.first, entry.second);
  } else {
    for (auto& entry : successors) Set_ReleaseSet(entry.second);
  }
  return result;
}
