// The writer of trace-executor programs: collects the types and positions of
// a model's symbols and writes the model's code (value tables, readers, name
// lookup and step check) between the two runtime texts. Every name and text
// of the model reaches the program only encoded or escaped, so that no name
// can change what the program does.
#include "extension/core/trace_executor/TraceExecutor.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/trace_executor/Trie.h"
#include "extension/core/trace_executor/runtime.h"
#include "kit/OutputFile.h"

namespace {

// How a value is held in the program: one member of the union per kind.
enum class ValueKind { kBoolean, kEnum, kInteger, kReal, kSignedWord, kUnsignedWord };

// The C type, the union member and the VarType constant of each kind.
struct KindNames {
  const char* c_type;
  const char* member;
  const char* var_type;
};
// Indexed by the numeric value of ValueKind, so the rows must stay in the order of the
// enumerators: kInteger is 2 and picks the row of "int". The two word kinds share a C type but not
// a member, which keeps signed and unsigned values apart in the union.
constexpr KindNames kKindNames[] = {
    {"boolean", "Boolean", "BOOLEAN"},
    {"big_enumeration", "Enumerative", "ENUMERATIVE"},
    {"int", "Integer", "INTEGER"},
    {"double", "Float", "FLOAT"},
    {"WordNumber_ptr", "SignedWord", "SIGNEDWORD"},
    {"WordNumber_ptr", "UnsignedWord", "UNSIGNEDWORD"},
};
const char* c_type(ValueKind k) { return kKindNames[static_cast<int>(k)].c_type; }
const char* member(ValueKind k) { return kKindNames[static_cast<int>(k)].member; }
const char* c_enum_type(ValueKind k) { return kKindNames[static_cast<int>(k)].var_type; }
bool is_word(ValueKind k) { return k == ValueKind::kSignedWord || k == ValueKind::kUnsignedWord; }
bool is_number(node_ptr n) { return n != Nil && node_get_type(n) == NUMBER; }

// Sets the parser's line for the report of a node's error and puts the
// previous line back on every path.
struct LineGuard {
  // The old line is saved in the initializer, before the body overwrites the global.
  explicit LineGuard(int line) : saved(marvo_yylineno) { marvo_yylineno = line; }
  ~LineGuard() { marvo_yylineno = saved; }
  LineGuard(const LineGuard&) = delete;
  LineGuard& operator=(const LineGuard&) = delete;
  int saved;
};

}  // namespace

struct TraceExecutor_TAG {
  std::FILE* output;                    // the program being written (closed by batch)
  std::string path;                     // its file, moved into place when the program is whole
  teld::OutputBatch batch;              // the program's file, staged beside its place
  SexpFsm_ptr fsm;                      // variables, INIT, INVAR and TRANS written
  SymbTable_ptr symb_table;             // defines, constants and types of the model
  MarvoEnv_ptr env;                     // the symbol table's environment
  std::vector<ValueKind> type_table;    // union members in use, each once
  std::map<std::string, int> position;  // printed name to position plus one
  std::vector<node_ptr> symbols;        // the positioned symbols, by position
  std::vector<std::string> printed;     // their printed names, by position
  std::vector<node_ptr> big_enum;       // values of the big enumeration, or none
  Trie_ptr names;                       // printed names of the positioned symbols (owned)
  bool check_completeness;              // the step check starts with the completeness check
};

namespace {

void out(TraceExecutor_ptr self, const std::string& text) { std::fputs(text.c_str(), self->output); }

// Stops writing: the partial program goes and what was at the path stays,
// so that no incomplete file is left behind.
void discard_output(TraceExecutor_ptr self) {
  self->batch.discard();
  self->output = nullptr;
}

// The output is dropped before the fatal call because control does not come back here. A null
// message stops the writer without printing a text of its own.
[[noreturn]] void unsupported(TraceExecutor_ptr self, const char* message) {
  discard_output(self);
  if (message != nullptr) {
    std::printf("%s\n", message);
    std::fflush(stdout);
  }
  error_unreachable_code();
}

ErrorMgr_ptr errors(TraceExecutor_ptr self) { return MarvoEnv_get_error_mgr(self->env); }

// The printer hands out a malloc'ed string, which is copied and freed here so that callers deal
// with std::string alone.
std::string print_name(TraceExecutor_ptr self, node_ptr n) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(self->env), n);
  std::string r = s;
  std::free(s);
  return r;
}

std::string quoted(const std::string& s) { return TraceExecutor_escaped_name(s.c_str()); }

// A character inside a C character literal.
std::string char_literal(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // The question mark is escaped along with the quote and the backslash, so that no trigraph can
  // form in the generated source.
  if (c == '\'' || c == '\\' || c == '?') return std::string("\\") + c;
  if (u >= 0x20 && u < 0x7f) return std::string(1, c);
  char buf[8];
  // Always three octal digits: the byte 0xC3 becomes \303. The text takes four characters and its
  // end mark, which fits the buffer.
  std::snprintf(buf, sizeof buf, "\\%03o", u);
  return buf;
}

TypeChecker_ptr checker(TraceExecutor_ptr self) { return SymbTable_get_type_checker(self->symb_table); }

// True when every value resolves to a number, as for {1, 3, 5}; one symbolic value makes it false.
// An empty value list counts as numeric, so kind_of then answers kInteger.
bool own_enum_is_numeric(TraceExecutor_ptr self, SymbType_ptr t) {
  for (node_ptr l = SymbType_get_enum_type_values(t); l != Nil; l = cdr(l)) {
    if (CompileFlatten_resolve_number(self->symb_table, car(l), Nil) == Nil) return false;
  }
  return true;
}

// The kind of a type; anything the program cannot hold stops the writer.
ValueKind kind_of(TraceExecutor_ptr self, SymbType_ptr t) {
  if (t == nullptr) unsupported(self, "Unsupported type!");
  if (SymbType_is_boolean(t)) return ValueKind::kBoolean;
  if (SymbType_is_enum(t)) {
    // Enumerations that are not memory-shared are judged by their values, shared ones by the
    // predicates below. Either way, numbers alone are held as C integers, while a mixture of
    // numbers and symbols goes to the big enumeration.
    if (!SymbType_is_memory_shared(t)) return own_enum_is_numeric(self, t) ? ValueKind::kInteger : ValueKind::kEnum;
    if (SymbType_is_pure_int_enum(t)) return ValueKind::kInteger;
    if (SymbType_is_pure_symbolic_enum(t) || SymbType_is_int_symbolic_enum(t)) return ValueKind::kEnum;
    unsupported(self, nullptr);
  }
  if (SymbType_is_integer(t)) return ValueKind::kInteger;
  if (SymbType_is_real(t) || SymbType_is_continuous(t)) return ValueKind::kReal;
  if (SymbType_is_signed_word(t)) return ValueKind::kSignedWord;
  if (SymbType_is_unsigned_word(t)) return ValueKind::kUnsignedWord;
  unsupported(self, "Unsupported type!");
}

// A DEFINE has no declared type, so its type is that of its flattened body. A symbol that is
// neither a DEFINE nor a variable yields null, which collect_types skips and kind_of treats as
// fatal.
SymbType_ptr type_of_symbol(TraceExecutor_ptr self, node_ptr s) {
  if (SymbTable_is_symbol_define(self->symb_table, s)) {
    return TypeChecker_get_expression_type(checker(self), SymbTable_get_define_flatten_body(self->symb_table, s), Nil);
  }
  if (SymbTable_is_symbol_var(self->symb_table, s)) return SymbTable_get_var_type(self->symb_table, s);
  return nullptr;
}

ValueKind kind_of_symbol(TraceExecutor_ptr self, node_ptr s) { return kind_of(self, type_of_symbol(self, s)); }

// Keeps the table free of duplicates: each entry later becomes one union member, one case label
// and one pair of set functions, and a repeated entry would define the same C name twice.
void add_type(TraceExecutor_ptr self, ValueKind k) {
  for (ValueKind have : self->type_table) {
    if (have == k) return;
  }
  self->type_table.push_back(k);
}

bool is_array_define(TraceExecutor_ptr self, node_ptr d) {
  SymbType_ptr t = type_of_symbol(self, d);
  return t != nullptr && SymbType_is_array(t);
}

std::vector<node_ptr> defines_of(TraceExecutor_ptr self) {
  std::vector<node_ptr> r;
  SymbTableIter it;
  for (SymbTable_gen_iter(self->symb_table, &it, STT_DEFINE); !SymbTable_iter_is_end(self->symb_table, &it);
       SymbTable_iter_next(self->symb_table, &it)) {
    r.push_back(SymbTable_iter_get_symbol(self->symb_table, &it));
  }
  return r;
}

// The symbolic constants of the table: the numbers it also lists (those of
// integer ranges) are held as integers, not as values of the enumeration.
std::vector<node_ptr> constants_of(TraceExecutor_ptr self) {
  std::vector<node_ptr> r;
  SymbTableIter it;
  for (SymbTable_gen_iter(self->symb_table, &it, STT_CONSTANT); !SymbTable_iter_is_end(self->symb_table, &it);
       SymbTable_iter_next(self->symb_table, &it)) {
    node_ptr c = SymbTable_iter_get_symbol(self->symb_table, &it);
    if (CompileFlatten_resolve_number(self->symb_table, c, Nil) == Nil) r.push_back(c);
  }
  return r;
}

std::vector<node_ptr> vars_of(TraceExecutor_ptr self) {
  std::vector<node_ptr> r;
  NodeList_ptr vars = SexpFsm_get_vars_list(self->fsm);
  ListIter it;
  NODE_LIST_FOREACH(vars, it) { r.push_back(static_cast<node_ptr>(NodeList_get_elem_at(vars, it))); }
  return r;
}

// Types in use and the values of the big enumeration.
void collect_types(TraceExecutor_ptr self) {
  std::vector<node_ptr> constants = constants_of(self);
  auto add_constant = [&](node_ptr c) {
    // Compared by node identity. The search keeps a value that several enumerations share, or that
    // the symbol table lists already, from appearing twice in the generated enum.
    for (node_ptr have : constants) {
      if (have == c) return;
    }
    constants.push_back(c);
  };
  std::vector<node_ptr> gathered = vars_of(self);
  for (node_ptr d : defines_of(self)) gathered.push_back(d);
  for (node_ptr s : gathered) {
    SymbType_ptr t = type_of_symbol(self, s);
    if (t == nullptr) continue;
    const bool define = SymbTable_is_symbol_define(self->symb_table, s);
    // Array DEFINEs get no position either, so the program needs no member for them. A variable of
    // array type is not skipped and reaches kind_of, which refuses it.
    if (define && SymbType_is_array(t)) continue;
    // The values join the constants instead of the type being added directly; since the list is
    // then not empty, kEnum is added once after the loop.
    if (SymbType_is_enum(t) && !SymbType_is_memory_shared(t) && !own_enum_is_numeric(self, t)) {
      for (node_ptr l = SymbType_get_enum_type_values(t); l != Nil; l = cdr(l)) add_constant(car(l));
      continue;
    }
    // Every member a position may need is declared, DEFINEs of enumerations
    // too, so that the union always has the member the code reads.
    add_type(self, kind_of(self, t));
  }
  if (!constants.empty()) {
    // The values are taken in reverse order of collection. This order decides which free numbers
    // write_big_enum hands to the symbolic ones.
    for (auto it = constants.rbegin(); it != constants.rend(); ++it) self->big_enum.push_back(*it);
    add_type(self, ValueKind::kEnum);
  }
}

void collect_positions(TraceExecutor_ptr self) {
  // Variables come before DEFINEs, so positions, the generated tables and the trace vectors all
  // begin with the variables.
  std::vector<node_ptr> symbols = vars_of(self);
  for (node_ptr d : defines_of(self)) {
    if (!is_array_define(self, d)) symbols.push_back(d);
  }
  for (node_ptr s : symbols) {
    SymbTable_ptr st = self->symb_table;
    if (!SymbTable_is_symbol_define(st, s) && !SymbTable_is_symbol_state_var(st, s) &&
        !SymbTable_is_symbol_input_var(st, s)) {
      ErrorMgr_rpterr(errors(self), "Unsupported variable kind!");
    }
    std::string name = print_name(self, s);
    // Symbols are told apart by printed name because the program looks them up by that text. The
    // first one with a given name keeps the position, and later ones are dropped.
    if (self->position.count(name) != 0) continue;
    // Stored plus one: the first symbol gets 1 here and write_lookup subtracts one again, so the
    // program sees index 0. The size is read before the push below, which makes it the index the
    // symbol is about to take.
    self->position[name] = static_cast<int>(self->symbols.size()) + 1;
    self->symbols.push_back(s);
    self->printed.push_back(name);
    // The trie gets a string of its own on the heap, because name ends with this pass of the loop
    // while the trie is walked later, in write_lookup.
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    std::snprintf(copy, name.size() + 1, "%s", name.c_str());
    Trie_insert(self->names, copy);
  }
}

const char* kind_text(TraceExecutor_ptr self, node_ptr s) {
  if (SymbTable_is_symbol_define(self->symb_table, s)) return "DEFINE_SYMBOL";
  if (SymbTable_is_symbol_state_var(self->symb_table, s)) return "STATE_VAR";
  if (SymbTable_is_symbol_input_var(self->symb_table, s)) return "INPUT_VAR";
  ErrorMgr_rpterr(errors(self), "Unsupported variable kind!");
}

// Numbers keep their own value as enumerator value, and symbols take numbers that no other value
// uses. For the values a, 1, b the result is a = 0, 1 = 1 and b = 2. Must be written before the
// union, whose Enumerative member has this type.
void write_big_enum(TraceExecutor_ptr self) {
  if (self->big_enum.empty()) {
    // The kind may be in use without any value collected. The union member still needs the type
    // name, and an enum without enumerators is not valid C, so a plain int stands in.
    for (ValueKind k : self->type_table) {
      if (k == ValueKind::kEnum) out(self, "typedef int big_enumeration;\n\n");
    }
    return;
  }
  // All numeric values are entered before any symbol is numbered; otherwise a symbol could take a
  // number that comes later in the list.
  IntervalTree_ptr used = IntervalTree_create();
  for (node_ptr v : self->big_enum) {
    if (is_number(v)) IntervalTree_insert(used, node_get_int(v));
  }
  out(self, "typedef enum {");
  int start = 0;
  bool first = true;
  for (node_ptr v : self->big_enum) {
    if (!first) out(self, ", ");
    first = false;
    int number;
    if (is_number(v)) {
      number = node_get_int(v);
    } else {
      number = IntervalTree_get_next_not_included_number(used, start);
      // Moving the start past the number just given keeps two symbols from sharing it, since given
      // numbers are not entered in the tree.
      start = number + 1;
    }
    out(self, "___" + TraceExecutor_encoded_name(print_name(self, v).c_str()) + "=" + std::to_string(number));
  }
  out(self, "} big_enumeration;\n\n");
  IntervalTree_destroy(used);
}

// The trie walks write through this: one writer at a time.
TraceExecutor_ptr g_writing = nullptr;

// Turns the values into nested ifs on one character each. For the values a and ab the code tests
// buff[0] for 'a', then buff[1] for the end, then buff[1] for 'b'. A later character is read only
// after the earlier ones matched, so the generated tests stop at the end of a short input.
void write_enum_reader(TraceExecutor_ptr self) {
  Trie_ptr values = Trie_create();
  for (node_ptr v : self->big_enum) {
    std::string name = print_name(self, v);
    char* copy = static_cast<char*>(std::malloc(name.size() + 1));
    std::snprintf(copy, name.size() + 1, "%s", name.c_str());
    Trie_insert(values, copy);
  }
  g_writing = self;
  Trie_callback_iterate(
      values,
      [](char c, int depth, bool ends, char* data, void*) {
        out(g_writing, "if (buff[" + std::to_string(depth) + "] == '" + char_literal(c) + "') {\n");
        if (ends) {
          out(g_writing, "if (buff[" + std::to_string(depth + 1) + "] == 0) {\n");
          // The break leaves the switch of assignVarValue, since the ifs form no loop. A full
          // match thus jumps over the unknown_value call written after the walk, and any text that
          // matches no value runs into it.
          out(g_writing, "(*res).Enumerative = ___" + TraceExecutor_encoded_name(data) + ";\nbreak;\n}\n");
        }
      },
      [](char, int, bool, char*, void*) { out(g_writing, "}\n"); }, nullptr);
  Trie_destroy(values, true);
  out(self, "unknown_value(var, buff);\n");
}

void write_reader(TraceExecutor_ptr self) {
  // The generated function fills scalarvector in odd cycles and scalarvector1 in even ones, so the
  // values of one state are not overwritten while the following state is read.
  out(self,
      "void assignVarValue(long var, char* buff) {\nTypes* res;\nif (cycle % 2) {\nres = scalarvector + var;\n} else "
      "{\nres = scalarvector1 + var;\n}\nswitch (getVarType(var)) {\n");
  for (ValueKind k : self->type_table) {
    const std::string m = member(k);
    out(self, std::string("case ") + c_enum_type(k) + ":\n");
    switch (k) {
      case ValueKind::kBoolean:
        // Any text that starts with F or f, or is exactly 0, reads as false; everything else, such
        // as TRUE or 1, reads as true.
        out(self, "if (buff[0] == 'F' || buff[0] == 'f' || (!strcmp(buff, \"0\"))) {\n(*res)." + m +
                      " = false;\n} else {\n(*res)." + m + " = true;\n}\n");
        break;
      case ValueKind::kInteger:
        out(self, "sscanf(buff, \"%d\", &((*res)." + m + "));\n");
        break;
      case ValueKind::kReal:
        out(self, "sscanf(buff, \"%lf\", &((*res)." + m + "));\n");
        break;
      case ValueKind::kSignedWord:
      case ValueKind::kUnsignedWord:
        out(self, "(*res)." + m + " = WordNumberMgr_parsed_string_to_word_number(words, buff, NULL);");
        break;
      case ValueKind::kEnum:
        write_enum_reader(self);
        break;
    }
    out(self, "break;\n");
  }
  out(self, "}\n}\n\n");
}

// Generates a search by nested character tests, as write_enum_reader does, but each full match
// returns the position as a literal. With x as the first symbol, the code tests name[0] for 'x',
// then name[1] for the end, and returns 0.
void write_lookup(TraceExecutor_ptr self) {
  out(self, "long getVarIndex(const char* name) {\n");
  g_writing = self;
  Trie_callback_iterate(
      self->names,
      [](char c, int depth, bool ends, char* data, void*) {
        out(g_writing, "if (name[" + std::to_string(depth) + "] == '" + char_literal(c) + "') {\n");
        if (ends) {
          // The key in the trie is the same printed name that collect_positions used for the map,
          // so a miss means the two have gone out of step and no usable program can be written.
          auto found = g_writing->position.find(data);
          if (found == g_writing->position.end()) {
            unsupported(g_writing, "Unable to find the needed variable in the hashtable!");
          }
          out(g_writing,
              "if (name[" + std::to_string(depth + 1) + "] == 0) return " + std::to_string(found->second - 1) + ";\n");
        }
      },
      [](char, int, bool, char*, void*) { out(g_writing, "}\n"); }, nullptr);
  // A name the model does not have is no position.
  out(self, "return -1;\n}\n\n");
}

// Kinds whose car and cdr must not be followed as expressions; word numbers, for instance, hold a
// WordNumber pointer in car. ATOM is missing on purpose: callers handle it separately, because an
// atom may also name a variable or a DEFINE.
bool is_leaf(int k) {
  return k == FAILURE || k == NUMBER || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD || k == NUMBER_FRAC ||
         k == NUMBER_REAL || k == NUMBER_EXP || k == TRUE || k == FALSE;
}

bool contains_next(node_ptr n) {
  if (n == Nil) return false;
  const int k = node_get_type(n);
  if (is_leaf(k) || k == ATOM) return false;
  if (k == NEXT) return true;
  // The cdr of a BIT node is an integer packed into a pointer, not a node, so only the car may be
  // walked. The same holds in push_next and defines_in.
  if (k == BIT) return contains_next(car(n));
  return contains_next(car(n)) || contains_next(cdr(n));
}

bool is_symbol(TraceExecutor_ptr self, node_ptr n) {
  return SymbTable_is_symbol_var(self->symb_table, n) || SymbTable_is_symbol_define(self->symb_table, n);
}

// Moves next down to the symbols, as the program can read the next state only one slot at a time:
// next(x + 1) becomes next(x) + 1. Constants and numbers are the same in both states and stay as
// they are.
node_ptr push_next(TraceExecutor_ptr self, node_ptr e) {
  if (e == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  // Tested before the kind, so that atoms and dotted names of symbols are wrapped whole and not
  // taken apart.
  if (is_symbol(self, e)) return NodeMgr_find_node(nodes, NEXT, e, Nil);
  const int k = node_get_type(e);
  if (is_leaf(k) || k == ATOM) return e;
  if (k == BIT) return NodeMgr_find_node(nodes, BIT, push_next(self, car(e)), cdr(e));
  return NodeMgr_find_node(nodes, k, push_next(self, car(e)), push_next(self, cdr(e)));
}

// Moves an assignment into the branches of its right side: x := (c ? a : b) becomes c ? (x := a) :
// (x := b). Each branch is then judged on its own, which lets one of them be a set, tested for
// membership, and another a single value, tested for equality.
node_ptr push_eqdef(TraceExecutor_ptr self, node_ptr e, node_ptr name) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  const int k = node_get_type(e);
  // The failing branch stays bare, because c_expr looks for FAILURE in that place to give it a
  // cast.
  if (k == FAILURE) return e;
  if (k == CASE || k == IFTHENELSE) {
    return NodeMgr_find_node(nodes, k, push_eqdef(self, car(e), name), push_eqdef(self, cdr(e), name));
  }
  // The car is the condition of the branch and must stay untouched; only the value after the colon
  // is assigned.
  if (k == COLON) return NodeMgr_find_node(nodes, COLON, car(e), push_eqdef(self, cdr(e), name));
  return NodeMgr_find_node(nodes, EQDEF, name, e);
}

SymbType_ptr type_of_expr(TraceExecutor_ptr self, node_ptr e) {
  // A COLON pairs a condition with a value and has no type of its own. Callers take null as "not a
  // word".
  if (e == Nil || node_get_type(e) == COLON) return nullptr;
  return TypeChecker_get_expression_type(checker(self), e, Nil);
}

std::string define_local(TraceExecutor_ptr self, node_ptr d) {
  // The prefix holds "__", which no encoded name holds, so a DEFINE's local
  // never meets a name of the runtime, a C keyword or another local.
  return "d__" + TraceExecutor_encoded_name(print_name(self, d).c_str());
}

std::string c_expr(TraceExecutor_ptr self, node_ptr e);

// Text that reads a symbol's value from one of the state vectors. For an integer variable x it is
// (current[getVarIndex("x")].Integer); the member must match the one assignVarValue fills, and
// both come from the symbol's kind.
std::string slot(TraceExecutor_ptr self, const char* vector, node_ptr s) {
  return std::string("(") + vector + "[getVarIndex(\"" + quoted(print_name(self, s)) + "\")]." +
         member(kind_of_symbol(self, s)) + ")";
}

// Shift and rotate amounts may be words or integers in the model. A word is a pointer in the
// program and cannot be cast to a number, so it goes through word_amount; an integer such as 2
// becomes (long)(2).
std::string word_amount(TraceExecutor_ptr self, node_ptr b) {
  SymbType_ptr t = type_of_expr(self, b);
  const std::string text = c_expr(self, b);
  return t != nullptr && SymbType_is_word(t) ? "word_amount(" + text + ")" : "(long)(" + text + ")";
}

// Operands of a concatenation that are not words are made words of width 1, so a boolean adds a
// single bit.
std::string as_word(TraceExecutor_ptr self, node_ptr e) {
  SymbType_ptr t = type_of_expr(self, e);
  if (t != nullptr && SymbType_is_word(t)) return c_expr(self, e);
  return "WordNumberMgr_integer_to_word_number(words, " + c_expr(self, e) + ", 1)";
}

// The member that holds the values of e (an element or a set of elements).
const char* member_of_elements(TraceExecutor_ptr self, node_ptr e) {
  SymbType_ptr t = type_of_expr(self, e);
  if (t == nullptr) unsupported(self, "Unsupported type!");
  // Sets of symbols, and sets that mix them with numbers, fall to the default and use the
  // enumeration member.
  if (SymbType_is_set(t)) {
    switch (SymbType_get_tag(t)) {
      case TAG_BOOLEAN_SET:
        return "Boolean";
      case TAG_INTEGER_SET:
        return "Integer";
      case TAG_REAL_SET:
        return "Float";
      default:
        return "Enumerative";
    }
  }
  return member(kind_of(self, t));
}

// The elements of a set expression: the leaves of its unions and lists,
// ranges expanded.
void set_elements(TraceExecutor_ptr self, node_ptr e, std::vector<node_ptr>* elems) {
  if (e == Nil) return;
  const int k = node_get_type(e);
  if (k == UNION || k == CONS) {
    set_elements(self, car(e), elems);
    set_elements(self, cdr(e), elems);
    return;
  }
  if (k == TWODOTS) {
    // The bounds need not be literal numbers; whatever resolves to a number will do. Both are
    // checked because the expansion reads them as ints.
    node_ptr lo = CompileFlatten_resolve_number(self->symb_table, car(e), Nil);
    node_ptr hi = CompileFlatten_resolve_number(self->symb_table, cdr(e), Nil);
    if (!is_number(lo) || !is_number(hi)) {
      // The output is discarded first, as the report does not return. The guard makes the report
      // name the line of the range and not the line the parser stopped at.
      discard_output(self);
      LineGuard line(node_get_lineno(e));
      ErrorMgr_error_invalid_subrange(errors(self), e);
    }
    // A range whose high bound is below its low bound holds nothing.
    for (node_ptr l = CompileFlatten_expand_range(self->env, node_get_int(lo), node_get_int(hi)); l != Nil;
         l = cdr(l)) {
      // A range 2..4 adds the three elements 2, 3 and 4, so its text grows with its width.
      elems->push_back(car(l));
    }
    return;
  }
  elems->push_back(e);
}

// A set built of the elements, each held in member m; the sets of one step
// are freed at its end. Each element is made a value through its own
// member, never through a variable argument list.
std::string set_expr(TraceExecutor_ptr self, node_ptr e, const char* m) {
  std::vector<node_ptr> elems;
  set_elements(self, e, &elems);
  // Built from the inside out: {1, 2} held as integers gives addtoset(addtoset(Empty,
  // to_Integer(1)), to_Integer(2)). Without elements the result is just Empty, in which no value
  // is found.
  std::string r = "Empty";
  for (node_ptr x : elems) r = "addtoset(" + r + ", to_" + m + "(" + c_expr(self, x) + "))";
  return r;
}

// Writes an expression as C text by recursion on its kind. Operator texts come wrapped in
// parentheses or as a call, so they can be nested without regard to C precedence. Words are
// pointers in the program and need a runtime call for every operation; other values use the C
// operators. A kind with no translation stops the writer.
std::string c_expr(TraceExecutor_ptr self, node_ptr e) {
  SymbTable_ptr st = self->symb_table;
  if (e == Nil) unsupported(self, nullptr);
  const int k = node_get_type(e);
  if (k == ATOM || k == DOT || k == ARRAY || k == CONTEXT) {
    // Current values of variables come from the trace, while a DEFINE is read from the local that
    // write_define has computed. A constant becomes its enumerator, spelled exactly as in
    // write_big_enum.
    if (SymbTable_is_symbol_var(st, e)) return slot(self, "current", e);
    if (SymbTable_is_symbol_define(st, e)) return define_local(self, e);
    if (SymbTable_is_symbol_constant(st, e)) return "___" + TraceExecutor_encoded_name(print_name(self, e).c_str());
    unsupported(self, nullptr);
  }
  // Operands are translated only when called for. Calling R for a unary node would stop the
  // writer, because its cdr is null.
  auto L = [&] { return c_expr(self, car(e)); };
  auto R = [&] { return c_expr(self, cdr(e)); };
  SymbType_ptr lt = nullptr;
  // The left operand's type picks between word calls and C operators, and between signed and
  // unsigned calls. Kinds listed here are left out because their car is no typed operand or their
  // translation does not need its type.
  if (!is_leaf(k) && k != NEXT && k != TWODOTS && k != BIT) lt = type_of_expr(self, car(e));
  const bool word = lt != nullptr && SymbType_is_word(lt);
  const bool sign = lt != nullptr && SymbType_is_signed_word(lt);
  // The first text is an opened call, possibly with its leading arguments, and the second an infix
  // operator. For a < b this yields WordNumber_unsigned_less(a , b) on unsigned words and (a < b)
  // otherwise.
  auto bin = [&](const char* w, const char* c) {
    if (word) return std::string(w) + L() + " , " + R() + ")";
    return "(" + L() + c + R() + ")";
  };
  switch (k) {
    case FAILURE:
      return "FAILURE";
    case TRUE:
      return "true";
    case FALSE:
      return "false";
    case NUMBER:
      return std::to_string(node_get_int(e));
    case NUMBER_UNSIGNED_WORD: {
      // The constant is rebuilt at run time from its value and width: 255 in 8 bits becomes
      // 255ULL, 8. The suffix keeps values beyond the signed range whole.
      WordNumber_ptr w = WORD_NUMBER(car(e));
      return "WordNumberMgr_integer_to_word_number(words, " + std::to_string(WordNumber_get_unsigned_value(w)) +
             "ULL, " + std::to_string(WordNumber_get_width(w)) + ")";
    }
    case NUMBER_SIGNED_WORD: {
      WordNumber_ptr w = WORD_NUMBER(car(e));
      return "WordNumberMgr_signed_integer_to_word_number(words, " + std::to_string(WordNumber_get_signed_value(w)) +
             "LL, " + std::to_string(WordNumber_get_width(w)) + ")";
    }
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: {
      // Only the characters of a number may reach the program.
      const std::string text = print_name(self, e);
      for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+' || c == '/')) {
          unsupported(self, "Unsupported type!");
        }
      }
      // The cast binds tighter than a slash in the text, so 1/3 is divided as a double and does
      // not become 0.
      return "((double)" + text + ")";
    }
    case NEXT: {
      node_ptr a = car(e);
      // A DEFINE under next is read from the trace's next state as well, because its local holds
      // the value for the current state only.
      if (is_symbol(self, a)) return slot(self, "next", a);
      return c_expr(self, push_next(self, a));
    }
    case SMALLINIT:
      return L();
    case CASE:
    case IFTHENELSE: {
      node_ptr colon = car(e);
      node_ptr rest = cdr(e);
      std::string r = c_expr(self, rest);
      if (node_get_type(rest) == FAILURE) {
        // Gives FAILURE the type of the value branch, so that both arms of the conditional agree:
        // a case with the single value 5 becomes (c ? 5 : (int)FAILURE).
        r = std::string("(") + c_type(kind_of(self, type_of_expr(self, cdr(colon)))) + ")" + r;
      }
      return "(" + c_expr(self, car(colon)) + " ? " + c_expr(self, cdr(colon)) + " : " + r + ")";
    }
    case EQDEF: {
      const int rk = node_get_type(cdr(e));
      if (rk == CASE || rk == IFTHENELSE) return c_expr(self, push_eqdef(self, cdr(e), car(e)));
      // An assignment from several values allows any one of them, so it is checked as membership
      // and not as equality. Both the set and the left side use the left side's member, since
      // set_contains compares only that one.
      if (rk == UNION || rk == CONS || rk == TWODOTS) {
        const char* m = member_of_elements(self, car(e));
        return std::string("set_contains_") + m + "(" + set_expr(self, cdr(e), m) + ", to_" + m + "(" + L() + "))";
      }
      return bin("WordNumber_equal(", " == ");
    }
    case EQUAL:
      return bin("WordNumber_equal(", " == ");
    case IFF:
      return bin("WordNumberMgr_iff(words, ", " == ");
    case NOTEQUAL:
      return bin("WordNumber_not_equal(", " != ");
    case LT:
      return bin(sign ? "WordNumber_signed_less(" : "WordNumber_unsigned_less(", " < ");
    case GT:
      return bin(sign ? "WordNumber_signed_greater(" : "WordNumber_unsigned_greater(", " > ");
    case LE:
      return bin(sign ? "WordNumber_signed_less_or_equal(" : "WordNumber_unsigned_less_or_equal(", " <= ");
    case GE:
      return bin(sign ? "WordNumber_signed_greater_or_equal(" : "WordNumber_unsigned_greater_or_equal(", " >= ");
    case AND:
      return bin("WordNumberMgr_and(words, ", " && ");
    case OR:
      return bin("WordNumberMgr_or(words, ", " || ");
    case XOR:
      return bin("WordNumberMgr_xor(words, ", " ^ ");
    case XNOR:
      if (word) return "WordNumberMgr_xnor(words, " + L() + " , " + R() + ")";
      // The logical operators work on booleans here, for which an exclusive or followed by a
      // negation means equality.
      return "(!(" + L() + " ^ " + R() + "))";
    case IMPLIES:
      if (word) return "WordNumberMgr_implies(words, " + L() + " , " + R() + ")";
      return "((!" + L() + ") || " + R() + ")";
    case NOT:
      if (word) return "WordNumberMgr_not(words, " + L() + ")";
      return "(!" + L() + ")";
    case PLUS:
    case MINUS:
      // Signs may also arrive as PLUS or MINUS with a null cdr. This has to be caught before bin,
      // which would translate the missing right operand and stop the writer.
      if (cdr(e) == Nil) {
        if (word) return k == PLUS ? L() : "WordNumberMgr_unary_minus(words, " + L() + ")";
        return std::string(k == PLUS ? "(+" : "(-") + L() + ")";
      }
      return k == PLUS ? bin("WordNumberMgr_plus(words, ", " + ") : bin("WordNumberMgr_minus(words, ", " - ");
    case TIMES:
      return bin("WordNumberMgr_times(words, ", " * ");
    case UMINUS:
      if (word) return "WordNumberMgr_unary_minus(words, " + L() + ")";
      return "(-" + L() + ")";
    case DIVIDE:
      if (word) {
        return std::string(sign ? "WordNumberMgr_signed_divide(words, " : "WordNumberMgr_unsigned_divide(words, ") +
               L() + " , " + R() + ")";
      }
      return "(" + L() + " / " + R() + ")";
    case MOD:
      if (word) {
        return std::string(sign ? "WordNumberMgr_signed_mod(words, " : "WordNumberMgr_unsigned_mod(words, ") + L() +
               " , " + R() + ")";
      }
      return "(" + L() + " % " + R() + ")";
    case LSHIFT:
      if (word) return "WordNumberMgr_left_shift(words, " + L() + " , " + word_amount(self, cdr(e)) + ")";
      return "(" + L() + " << " + R() + ")";
    case RSHIFT:
      if (word) {
        return std::string(sign ? "WordNumberMgr_signed_right_shift(words, "
                                : "WordNumberMgr_unsigned_right_shift(words, ") +
               L() + " , " + word_amount(self, cdr(e)) + ")";
      }
      return "(" + L() + " >> " + R() + ")";
    case LROTATE:
    case RROTATE:
      // Rotation has no C operator, so there is no branch for operands that are not words.
      return std::string(k == LROTATE ? "WordNumberMgr_left_rotate(words, " : "WordNumberMgr_right_rotate(words, ") +
             L() + ", " + word_amount(self, cdr(e)) + ")";
    case BIT_SELECTION:
      return "WordNumberMgr_bit_select(words, " + L() + ", " + c_expr(self, car(cdr(e))) + ", " +
             c_expr(self, cdr(cdr(e))) + ")";
    case CONCATENATION:
      return "WordNumberMgr_concatenate(words, " + as_word(self, car(e)) + ", " + as_word(self, cdr(e)) + ")";
    case CAST_BOOL:
      // A word is true when its lowest bit is set.
      return "WordNumber_get_bit(" + L() + ", 0)";
    case BIT:
      return "get_bit(&(" + L() + "), " + std::to_string(NODE_TO_INT(cdr(e))) + ")";
    case CONS:
    case UNION:
    case TWODOTS:
      return set_expr(self, e, member_of_elements(self, e));
    case SETIN:
      // The left side decides the member for the whole test, including the elements of the set, so
      // both sides are compared through the same field of the union.
      return "set_contains_" + std::string(member_of_elements(self, car(e))) + "(" +
             set_expr(self, cdr(e), member_of_elements(self, car(e))) + ", to_" + member_of_elements(self, car(e)) +
             "(" + L() + "))";
    case FLOOR:
      ErrorMgr_internal_error(errors(self), "floor operator needs infinite precision domain handling\n");
    default:
      unsupported(self, nullptr);
  }
}

// Splitting at the top-level ANDs gives each conjunct its own check, so a failure reports the one
// part that is violated. A null formula is passed on as a single entry, which write_checks turns
// into true.
void split_formula(node_ptr f, std::vector<node_ptr>* conj) {
  if (f != Nil && node_get_type(f) == AND) {
    split_formula(car(f), conj);
    split_formula(cdr(f), conj);
    return;
  }
  conj->push_back(f);
}

void write_checks(TraceExecutor_ptr self, node_ptr formula, const char* cause) {
  std::vector<node_ptr> conj;
  split_formula(formula, &conj);
  for (node_ptr c : conj) {
    // An empty section is the constant true.
    const std::string test = c == Nil ? std::string("true") : c_expr(self, c);
    const std::string text = c == Nil ? std::string("TRUE") : print_name(self, c);
    // The generated block returns at the first conjunct that fails, so the order of the conjuncts
    // decides which one is reported. The formula is kept in its model syntax and escaped, as it
    // lands inside a C string.
    out(self, "if (!(" + test + ")) {\nres.status = FAIL;\nres.step = cycle;\nres.cause = " + cause +
                  ";\nres.formula = \"" + quoted(text) + "\";\nreturn res;\n}\n");
  }
}

void defines_in(TraceExecutor_ptr self, node_ptr e, std::vector<node_ptr>* found);

// A DEFINE is computed only with a next state when its body, or a DEFINE
// that it names, refers to the next state.
bool needs_next(TraceExecutor_ptr self, node_ptr d, int depth = 0) {
  node_ptr body = SymbTable_get_define_flatten_body(self->symb_table, d);
  if (contains_next(body)) return true;
  // Bounds the recursion through DEFINEs that name one another; beyond this depth the answer is
  // that no next state is needed.
  if (depth > 1000) return false;
  std::vector<node_ptr> used;
  defines_in(self, body, &used);
  for (node_ptr u : used) {
    if (needs_next(self, u, depth + 1)) return true;
  }
  return false;
}

// Computes the DEFINE into its local and then compares it with the value given in the trace. For
// an integer d := x + 1 the first line is d__d = ((current[getVarIndex("x")].Integer) + 1);. The
// comparison runs only if checking is on and the trace has a value for d.
void write_define(TraceExecutor_ptr self, node_ptr d) {
  SymbTable_ptr st = self->symb_table;
  node_ptr body = SymbTable_get_define_flatten_body(st, d);
  const ValueKind k = kind_of_symbol(self, d);
  const std::string n = define_local(self, d);
  const std::string s = quoted(print_name(self, d));
  const bool guarded = needs_next(self, d);
  // At the last state next is null, so a body that reads it must not run. Computation and
  // comparison then stand together inside the guard, closed at the end of this function.
  if (guarded) out(self, "if ((Types*)NULL != next) {\n");
  out(self, n + " = " + c_expr(self, body) + ";\n");
  out(self, "if (check_defines && isVariableRead(getVarIndex(\"" + s + "\"))) {\n");
  const std::string stored = "(current[getVarIndex(\"" + s + "\")]." + member(k) + ")";
  if (is_word(k)) {
    // Word values are pointers, and == would compare addresses instead of contents.
    out(self, "if (!(WordNumber_equal(" + n + ", " + stored + "))) {\n");
  } else {
    out(self, "if (!(" + n + " == " + stored + ")) {\n");
  }
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  // This equality is built only to be printed as the failed formula; it is not translated to C.
  const std::string eq = print_name(self, NodeMgr_find_node(nodes, EQUAL, d, body));
  out(self, "res.status = FAIL;\nres.step = cycle;\nres.cause = DEFINE;\nres.formula = \"" + quoted(eq) +
                "\";\nreturn res;\n}\n}\n");
  if (guarded) out(self, "}\n");
}

// The DEFINEs named in e, in the order met.
void defines_in(TraceExecutor_ptr self, node_ptr e, std::vector<node_ptr>* found) {
  if (e == Nil) return;
  const int k = node_get_type(e);
  if (is_leaf(k)) return;
  if ((k == ATOM || k == DOT || k == ARRAY || k == CONTEXT) && SymbTable_is_symbol_define(self->symb_table, e)) {
    found->push_back(e);
    // The body of the DEFINE is not entered, so the result holds direct uses only. Callers that
    // need the indirect ones recurse themselves, and a DEFINE used twice is listed twice.
    return;
  }
  if (k == ATOM) return;
  if (k == BIT) {
    defines_in(self, car(e), found);
    return;
  }
  defines_in(self, car(e), found);
  defines_in(self, cdr(e), found);
}

void write_step(TraceExecutor_ptr self, const std::vector<node_ptr>& defines) {
  out(self, "Status verifyStep(Types* current, Types* next, long cycle) {\nStatus res;\nres.status = OK;\n\n");
  // Declarations first, so that a DEFINE may be computed after the ones its
  // body names, whatever their order in the table.
  for (node_ptr d : defines) {
    out(self, std::string(c_type(kind_of_symbol(self, d))) + " " + define_local(self, d) + ";\n");
  }
  // Keeps a C compiler from warning about unused parameters when the model's formulas read neither
  // state.
  out(self, "(void)current;\n(void)next;\n");
  if (self->check_completeness) out(self, "check_completeness((Types*)NULL == next);\n");
  std::map<node_ptr, int> state;  // 1 while being written, 2 once written
  // A depth-first walk that writes the DEFINEs a body names before the DEFINE itself. With a := b
  // + 1 and b := x listed in this order, visiting a first visits b, so b is written first and a
  // reads a local that has its value.
  std::function<void(node_ptr)> visit = [&](node_ptr d) {
    if (state[d] != 0) return;
    // Marked before the recursion, so that a chain of DEFINEs leading back to d ends here instead
    // of recursing forever.
    state[d] = 1;
    std::vector<node_ptr> used;
    defines_in(self, SymbTable_get_define_flatten_body(self->symb_table, d), &used);
    for (node_ptr u : used) visit(u);
    state[d] = 2;
    // Array DEFINEs have no position and no declared local. The walk passes through them for the
    // sake of the DEFINEs they name, but writes nothing for them.
    bool positioned = false;
    for (node_ptr p : defines) positioned = positioned || p == d;
    if (positioned) write_define(self, d);
  };
  // All DEFINEs are computed before the first formula check, since the checks read their locals.
  for (node_ptr d : defines) visit(d);
  // INIT binds the first state only and INVAR every state. TRANS relates two states and is left
  // out at the last one, where next is null.
  out(self, "if (cycle == 0) {\n");
  write_checks(self, SexpFsm_get_init(self->fsm), "INIT");
  out(self, "}\n");
  write_checks(self, SexpFsm_get_invar(self->fsm), "INVAR");
  out(self, "if ((Types*)NULL != next) {\n");
  write_checks(self, SexpFsm_get_trans(self->fsm), "TRANS");
  out(self, "}\n");
  out(self, "freesets();\nreturn res;\n}\n\n");
}

void write_program(TraceExecutor_ptr self) {
  // Both collections must finish before any text is written: the union and the enumeration depend
  // on all types in use, and the tables and the lookup on all positions.
  collect_types(self);
  collect_positions(self);
  std::vector<node_ptr> defines;
  for (node_ptr s : self->symbols) {
    if (SymbTable_is_symbol_define(self->symb_table, s)) defines.push_back(s);
  }
  const int varnum = static_cast<int>(self->symbols.size());
  print_runtime_main_h(self->output);
  out(self, "/* Marvo generated trace executor */\n\n");
  // The order of the output from here on follows C's need to define names before their use: the
  // enumeration before the union, the union before the set cell that holds one by value, the name
  // table before unknown_value, and the lookup before the step check that calls it.
  out(self, "#define VARNUM " + std::to_string(varnum) + "\n\n");
  write_big_enum(self);
  out(self, "union _Types {\n");
  for (ValueKind k : self->type_table) out(self, std::string(c_type(k)) + " " + member(k) + ";\n");
  // A model without symbols still needs a member.
  if (self->type_table.empty()) out(self, "int Integer;\n");
  out(self, "};\n\n");
  // A set cell holds a value: it follows the union of values.
  out(self, "struct _Set {\nstruct _Set* next;\nstruct _Set* previous;\nTypes value;\n};\n\n");
  // One element more than there are symbols, so that the arrays have a positive length even for a
  // model without any.
  out(self, "Types scalarvector[VARNUM + 1];\nTypes scalarvector1[VARNUM + 1];\n\n");
  auto table = [&](const char* head, const std::function<std::string(int)>& entry) {
    out(self, head);
    for (int i = 0; i < varnum; ++i) out(self, (i > 0 ? ", " : "") + entry(i));
    // An empty model still gets one entry: C has no empty initializer.
    if (varnum == 0) out(self, "0");
    out(self, "};\n\n");
  };
  // The three tables and both state vectors share one index, the position of a symbol, so they
  // must all be written in the order of the positions.
  table("const char* names[] = {", [&](int i) { return "\"" + quoted(self->printed[i]) + "\""; });
  table("const VarKind varkinds[] = {", [&](int i) { return std::string(kind_text(self, self->symbols[i])); });
  table("const VarType vartypes[] = {",
        [&](int i) { return std::string(c_enum_type(kind_of_symbol(self, self->symbols[i]))); });
  // Values of set elements, one maker and one membership test per member.
  for (ValueKind k : self->type_table) {
    const std::string m = member(k);
    // Clearing the whole union first gives the bytes outside the chosen member a fixed value, as
    // assigning a small member leaves the others unset.
    out(self, "Types to_" + m + "(" + c_type(k) + " v) {\nTypes t;\nmemset(&t, 0, sizeof t);\nt." + m +
                  " = v;\nreturn t;\n}\n");
    const std::string eq =
        is_word(k) ? "WordNumber_equal(s->value." + m + ", e." + m + ")" : "s->value." + m + " == e." + m;
    out(self, "boolean set_contains_" + m + "(Set* s, Types e) {\nfor (; s != Empty; s = s->next) {\nif (" + eq +
                  ") return true;\n}\nreturn false;\n}\n\n");
  }
  out(self, "void unknown_value(long var, const char* text) {\n");
  out(self, "printf(\" --   The value '%s' of '%s' is no value of the model  --\\n\", text, names[var]);\n");
  // Ends the generated program with status 1, so a trace is not judged on a slot that was never
  // filled.
  out(self, "exit(1);\n}\n\n");
  out(self, "boolean equal_types(Types a, Types b) {\n");
  for (ValueKind k : self->type_table) {
    const std::string m = member(k);
    out(self, "if (a." + m + " == b." + m + ") {\nreturn true;\n};\n");
  }
  out(self, "return false;\n}\n\n");
  write_reader(self);
  write_lookup(self);
  write_step(self, defines);
  out(self, "/* end of generated code */\n");
  print_runtime_main_c(self->output);
  out(self, "\n");
}

}  // namespace

// Letters and digits stay, and every other byte becomes an underscore and its three-digit decimal
// code: m.x turns into m_046x and a_b into a_095b. An underscore in the result always starts such
// a code, so different names stay different and two underscores never meet. The result may begin
// with a digit, which is why callers put a prefix before it.
std::string TraceExecutor_encoded_name(const char* name) {
  std::string r;
  for (const char* p = name; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      r += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "_%03u", static_cast<unsigned>(c));
      r += buf;
    }
  }
  return r;
}

// Makes a text fit for a C string literal. Other bytes become octal escapes of exactly three
// digits, the most C accepts, so a digit after them is not absorbed: a tab followed by 1 gives
// \0111. Of two adjacent question marks the second ends up behind a backslash.
std::string TraceExecutor_escaped_name(const char* name) {
  std::string r;
  for (const char* p = name; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '?' && p[1] == '?') {
      // "??" would open a trigraph.
      r += "?\\";
    } else if (c >= 0x20 && c < 0x7f) {
      r += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(c));
      r += buf;
    }
  }
  return r;
}

TraceExecutor_ptr TraceExecutor_create(const char* path, SexpFsm_ptr fsm, SymbTable_ptr symb_table,
                                       bool check_completeness) {
  MarvoEnv_ptr env = SymbTable_get_environment(symb_table);
  TraceExecutor_ptr self = new TraceExecutor_TAG{};
  teld::OutputOpen why;
  std::FILE* f = self->batch.open(path, teld::OutputMode::kReplace, {}, &why);
  if (f == nullptr) {
    // Freed before the report because that call does not return. The trie does not exist yet at
    // this point, so deleting the record is enough.
    delete self;
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: output file %s cannot be written: %s\n", path,
                          why.error.c_str());
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Unable to open nor create the output file.");
  }
  self->output = f;
  // Kept as a copy for the error report in TraceExecutor_output_model, when the caller's string
  // may be gone.
  self->path = path;
  self->fsm = fsm;
  self->symb_table = symb_table;
  self->env = env;
  self->names = Trie_create();
  self->check_completeness = check_completeness;
  return self;
}

int TraceExecutor_output_model(TraceExecutor_ptr self) {
  try {
    write_program(self);
  } catch (...) {
    // A fatal error leaves no incomplete program behind.
    discard_output(self);
    throw;
  }
  // The batch closes the file, so the pointer is dropped before the commit and nothing can be
  // written through it afterwards. One executor therefore writes its program once.
  self->output = nullptr;
  if (!self->batch.commit()) {
    // Writing errors that went unnoticed in out are met here at the latest by a failed commit,
    // with the reason taken from the batch.
    ErrorMgr_rpterr(errors(self), "Unable to write the output file %s: %s", self->path.c_str(),
                    self->batch.failure().c_str());
  }
  return 0;
}

void TraceExecutor_destroy(TraceExecutor_ptr self) {
  // The trie goes together with the names that collect_positions allocated for it. The machine and
  // the symbol table were only borrowed from the caller and stay alive.
  Trie_destroy(self->names, true);
  delete self;
}
