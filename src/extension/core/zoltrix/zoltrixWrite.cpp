// The native-format writer: timed names, the printer of the format's infix
// syntax, booleanisation of finite-domain predicates, and the sections of
// an unrolled flat model.
#include "extension/core/zoltrix/zoltrixWrite.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileCone.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"

namespace {

// Writes a flat model, unrolled over a number of time steps, as VAR, DEFINE and FORMULA lines.
// Each expression takes the same path: the predicate normaliser, then
// zoltrix_booleanize_enum_preds, which turns predicates over finite domains into formulas over
// encoding bits, then NativePrinter, which yields infix text for one step. The step travels down
// the expression and ends up in the variable names, so x at step 3 is x__AT3; negative steps stand
// for untimed text. Zoltrix_write_hierarchy drives the whole, writing declarations and defines
// ahead of the formulas that use them.
constexpr const char* kWhere = "core/zoltrix/zoltrixWrite";

// The symbols of some layers by role.
struct LayerSymbols {
  // Each vector keeps the order of the layers and of the symbols within them, which becomes the
  // order of the output.
  std::vector<node_ptr> state, input, frozen, defines;
};

// The array of layer names ends with a null pointer. A null array gives four empty vectors, and a
// name without a layer in the symbol table is passed over.
LayerSymbols retrieve_symb_from_layers(SymbTable_ptr st, const char* const* names) {
  LayerSymbols out;
  if (names == nullptr) return out;
  for (const char* const* name = names; *name != nullptr; ++name) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, *name);
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    // The mask admits four kinds of symbol, so what is neither a state, an input nor a frozen
    // variable in the chain below is a define.
    for (SymbLayer_gen_iter(layer, &iter, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR | STT_DEFINE);
         !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      node_ptr s = SymbLayer_iter_get_symbol(layer, &iter);
      if (SymbTable_is_symbol_state_var(st, s)) {
        out.state.push_back(s);
      } else if (SymbTable_is_symbol_input_var(st, s)) {
        out.input.push_back(s);
      } else if (SymbTable_is_symbol_frozen_var(st, s)) {
        out.frozen.push_back(s);
      } else {
        out.defines.push_back(s);
      }
    }
  }
  return out;
}

// Copies the allocated text into a string and frees it, so callers have nothing to release.
std::string printed(MarvoEnv_ptr env, node_ptr n) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string out = s != nullptr ? s : "";
  MMfree(s);
  return out;
}

// The printed name with the format's escapes: a backslash doubled, a double
// quote as \q and a line end as \n, so that distinct names stay distinct
// and fit between double quotes. Sets *quote when the name needs them.
std::string escaped(const std::string& text, bool* quote) {
  std::string out;
  *quote = false;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\q";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
    // The test looks at the original character, so each of the three escaped ones also asks for
    // quotes. The name a.b_1 stays bare, while a[0] is quoted. The cast is needed because isalnum
    // is undefined for negative char values.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') *quote = true;
  }
  return out;
}

// Builds the name of a variable at a step. At step 2, x gives x__AT2 and a[0] gives "a[0]__AT2"
// with the quotes around the suffix too. Untimed, x is either plain x or next(x).
std::string timed_name(MarvoEnv_ptr env, node_ptr var, int step) {
  std::string text = printed(env, var);
  if (step < 0) {
    // An untimed name must carry no step, so a suffix already in the text is cut off from its
    // first occurrence: x__AT5 becomes x.
    const std::size_t at = text.find("__AT");
    if (at != std::string::npos) text.resize(at);
  }
  bool quote = false;
  std::string name = escaped(text, &quote);
  // The suffix goes on after the escaping and before the quotes. It holds only letters, digits and
  // underscores, so the decision about quotes still stands.
  if (step >= 0) name += "__AT" + std::to_string(step);
  if (quote) name = "\"" + name + "\"";
  if (step >= 0 || step == ZOLTRIX_UNTIMED_CURRENT) return name;
  return "next(" + name + ")";
}

// A pointer with all bits set, which is no node. It must be compared before anything reads its
// kind, as walk does.
node_ptr no_value_marker() { return reinterpret_cast<node_ptr>(~static_cast<std::uintptr_t>(0)); }

// Tests ranges of node kind codes, so it depends on the order in which those kinds are numbered.
bool is_temporal(int kind) {
  if (kind >= EU && kind <= ABU) return true;
  return kind >= EX && kind <= OP_ONCE && kind != BOUNDED_S && kind != BOUNDED_U;
}

// The printer of the format's infix syntax.
class NativePrinter {
 public:
  // The symbol table and the environment are derived from the type checker, so types, names and
  // error reports all belong to the same model.
  explicit NativePrinter(TypeChecker_ptr tc)
      : tc_(tc), st_(TypeChecker_get_symb_table(tc)), env_(SymbTable_get_environment(st_)) {}

  // The text of e at step; a construct without a form is a fatal report
  // (stream receives the marker of an unknown kind first).
  std::string print(node_ptr e, int step, std::FILE* stream) {
    // The stream serves only for the diagnostic of an unknown kind; the text itself is returned.
    // Callers can thus start an output line after the whole expression has been printed, and a
    // fatal report leaves no half-written line behind.
    stream_ = stream;
    std::string out;
    walk(e, step, &out);
    return out;
  }

 private:
  ErrorMgr_ptr errors() const { return MarvoEnv_get_error_mgr(env_); }
  // The context is Nil, so the names in e have to be flattened already.
  SymbType_ptr type_of(node_ptr e) const { return TypeChecker_get_expression_type(tc_, e, Nil); }
  bool is_bool(node_ptr e) const {
    // An expression without a type counts as not boolean; is_word1 treats it in the same way.
    SymbType_ptr t = type_of(e);
    return t != nullptr && SymbType_is_boolean(t);
  }
  bool is_word1(node_ptr e) const {
    SymbType_ptr t = type_of(e);
    return t != nullptr && SymbType_is_word_1(t);
  }

  // Both operands are printed at the same step. Parentheses come only from open and close, so each
  // caller decides whether its operator is bracketed.
  void binary(node_ptr e, int step, std::string* out, const char* open, const char* op, const char* close) {
    *out += open;
    walk(car(e), step, out);
    *out += op;
    walk(cdr(e), step, out);
    *out += close;
  }

  // =, != and their boolean forms: a word[1] beside a boolean is cast.
  void equality(node_ptr e, int step, std::string* out, bool negated) {
    // Booleans are compared with <-> and xor, other values with = and !=. With a word[1] w and a
    // boolean b, untimed, w = b gives (bool(w) <-> b) and b != w gives (b xor bool(w)).
    const char* rel = negated ? " xor " : " <-> ";
    const bool lb = is_bool(car(e)), rb = is_bool(cdr(e));
    if (is_word1(car(e)) && rb) {
      *out += "(bool(";
      walk(car(e), step, out);
      *out += ")";
      *out += rel;
      walk(cdr(e), step, out);
      *out += ")";
    } else if (lb && is_word1(cdr(e))) {
      *out += "(";
      walk(car(e), step, out);
      *out += rel;
      *out += "bool(";
      walk(cdr(e), step, out);
      *out += "))";
    } else if (lb && rb) {
      binary(e, step, out, "(", rel, ")");
    } else {
      // This also takes two word[1] operands, which need no cast because their types agree.
      binary(e, step, out, "(", negated ? " != " : " = ", ")");
    }
  }

  // Appends the text of e to out. The step is handed down unchanged except below NEXT, SMALLINIT
  // and ATTIME, and at the name of a frozen variable.
  void walk(node_ptr e, int step, std::string* out) {
    if (e == Nil) {
      *out += " Nil ";
      return;
    }
    if (e == no_value_marker()) {
      *out += "No value";
      return;
    }
    const int kind = node_get_type(e);
    switch (kind) {
      // Dotted, array and bit names are printed as one name, so the step is attached to the whole:
      // a.b at step 2 becomes a.b__AT2.
      case ATOM:
      case DOT:
      case ARRAY:
      case BIT: {
        // A frozen variable has one copy, the one of step 0.
        const int at = step >= 0 && SymbTable_is_symbol_frozen_var(st_, e) ? 0 : step;
        *out += timed_name(env_, e, at);
        return;
      }
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        *out += printed(env_, e);
        return;
      case NUMBER_SIGNED_WORD:
        // The report is fatal and does not return, which is why no return separates this case from
        // the next.
        ErrorMgr_rpterr(errors(), "Signed words are not supported by zoltrix\n");
      case TRUE:
        *out += "TRUE";
        return;
      case FALSE:
        *out += "FALSE";
        return;
      case FAILURE:
        *out += "_SOME_DEFAULT_VALUE_";
        return;
      case AND:
        return binary(e, step, out, "(", " & ", ")");
      case OR:
        return binary(e, step, out, "(", " | ", ")");
      case XOR:
        return binary(e, step, out, "(", " xor ", ")");
      case XNOR:
        return binary(e, step, out, "(", " xnor", ")");
      case IFF:
        return binary(e, step, out, "(", " iff ", ")");
      case IMPLIES:
        return binary(e, step, out, "(", " implies ", ")");
      case NOT:
        *out += "!(";
        walk(car(e), step, out);
        *out += ")";
        return;
      case PLUS:
        return binary(e, step, out, "(", " + ", ")");
      case MINUS:
        return binary(e, step, out, "(", " - ", ")");
      case TIMES:
        return binary(e, step, out, "", " * ", "");
      case UMINUS:
        *out += "( -";
        walk(car(e), step, out);
        *out += ")";
        return;
      case LT:
        return binary(e, step, out, "", " < ", "");
      case GT:
        return binary(e, step, out, "", " > ", "");
      case LE:
        return binary(e, step, out, "", " <= ", "");
      case GE:
        return binary(e, step, out, "", " >= ", "");
      case EQUAL:
      case EQDEF:
        return equality(e, step, out, false);
      case NOTEQUAL:
        return equality(e, step, out, true);
      case CASE:
        // A CASE node holds a COLON pair of condition and value on the left and the remaining
        // branches on the right. The branch followed by FAILURE is the last one: its value becomes
        // the else part and its condition is not printed. With branches c1: a and c2: b the text
        // is ite(c1, a, b).
        if (node_get_type(cdr(e)) == FAILURE) {
          walk(cdr(car(e)), step, out);
          return;
        }
        *out += "\nite(";
        walk(car(car(e)), step, out);
        *out += ", ";
        walk(cdr(car(e)), step, out);
        *out += ", ";
        walk(cdr(e), step, out);
        *out += ")";
        return;
      case COLON:
        return binary(e, step, out, "", ", ", "");
      case IFTHENELSE:
        return binary(e, step, out, "\n (IFTHENELSE ", "", ")\n");
      case LSHIFT:
        return binary(e, step, out, "(", " << ", ")");
      case RSHIFT:
        return binary(e, step, out, "(", " >> ", ")");
      case CONCATENATION:
        return binary(e, step, out, "(", " :: ", ")");
      // The right child is a pair of the two bounds, so w with the pair 7 and 4 gives w[7:4].
      case BIT_SELECTION:
        walk(car(e), step, out);
        *out += "[";
        walk(car(cdr(e)), step, out);
        *out += ":";
        walk(cdr(cdr(e)), step, out);
        *out += "]";
        return;
      // The format's text for this cast is a comparison with the one-bit word 1; CAST_WORD1 goes
      // the other way by choosing between the two one-bit constants.
      case CAST_BOOL:
        *out += "(";
        walk(car(e), step, out);
        *out += " = 0b1_1)";
        return;
      case CAST_WORD1:
        *out += "ite(";
        walk(car(e), step, out);
        *out += ", 0b1_1, 0b1_0)";
        return;
      // Only the expression is printed and the context is dropped, so its names must not depend on
      // it any more.
      case CONTEXT:
        return walk(cdr(e), step, out);
      // At step 2, next(x) becomes x__AT3. An untimed step moves by one as well, so
      // ZOLTRIX_UNTIMED_NEXT has to be the number after ZOLTRIX_UNTIMED_CURRENT.
      case NEXT:
        return walk(car(e), step + 1, out);
      // The operand belongs to the initial state, so it is printed at step 0 whatever the current
      // step is.
      case SMALLINIT:
        return walk(car(e), 0, out);
      // The node brings its own time. Under a concrete step the two must agree, otherwise the
      // expression would mix two clocks. Untimed, the node's time is used, plus one for the next
      // state: x at time 3 gives x__AT3, or x__AT4 under ZOLTRIX_UNTIMED_NEXT.
      case ATTIME: {
        const int time = node_get_int(cdr(e));
        if (step >= 0 && time != step) {
          ErrorMgr_internal_error(
              errors(), "Nested ATTIME node, or an attempt to print timed expression to a different time value");
        }
        return walk(car(e), step == ZOLTRIX_UNTIMED_NEXT ? time + 1 : time, out);
      }
      case UNION:
      case SETIN:
        return;
      case MOD:
      case DIVIDE:
        ErrorMgr_rpterr(errors(), "DIVIDE AND MOD NOT ALLOWED\n");
      case FLOOR:
        ErrorMgr_rpterr(errors(), "FLOOR NOT ALLOWED\n");
      default:
        break;
    }
    if (is_temporal(kind)) return;
    if (stream_ != nullptr) {
      std::fprintf(stream_, "\n\n ********* No Match \n");
      std::fprintf(stream_, "********** Descriptor: %d \n", kind);
    }
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env_), MarvoEnv_get_wff_printer(env_), "%N\n", e);
    ErrorMgr_internal_error(errors(), "Unknown symbol");
  }

  // The order of these members matters: the constructor reads st_ to initialise env_, and members
  // are initialised in the order of their declaration.
  TypeChecker_ptr tc_;
  SymbTable_ptr st_;
  MarvoEnv_ptr env_;
  std::FILE* stream_ = nullptr;
};

// A predicate is kept as it is when it reads a variable of an unbounded or
// word type or a real constant: the bits of the boolean encoding cannot
// express it.
bool keeps_predicate(SymbTable_ptr st, TypeChecker_ptr tc, node_ptr e) {
  Set_t deps = Formula_GetDependencies(st, e, Nil);
  bool keep = false;
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !keep && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
    // The dependencies may hold symbols that are no variables; they have no variable type to ask
    // for.
    if (!SymbTable_is_symbol_var(st, v)) continue;
    SymbType_ptr t = SymbTable_get_var_type(st, v);
    keep = SymbType_is_infinite_precision(t) || SymbType_is_word(t) || SymbType_is_intarray(t);
  }
  // Both loops stop through their condition and not by a return, so each set is released on every
  // path.
  Set_ReleaseSet(deps);
  if (keep) return true;
  // A predicate over bounded variables alone still has to be kept when it compares with a real
  // constant, so the constants get a pass of their own.
  Set_t consts = Formula_GetConstants(st, e, Nil);
  for (Set_Iterator_t it = Set_GetFirstIter(consts); !keep && !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    SymbType_ptr t = TypeChecker_get_expression_type(tc, static_cast<node_ptr>(Set_GetMember(consts, it)), Nil);
    keep = t != nullptr && SymbType_is_real(t);
  }
  Set_ReleaseSet(consts);
  return keep;
}

// Rebuilds e with its finite-domain predicates replaced. If m is an enumeration and r a real, m =
// idle & r < 1.5 keeps the conjunction and the comparison of r, while m = idle becomes a formula
// over the bits of m. The callers here normalise the expression first.
node_ptr zoltrix_booleanize_enum_preds(BddEnc_ptr bdd_enc, SymbLayer_ptr layer, node_ptr e) {
  if (e == Nil) return Nil;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto rec = [&](node_ptr n) { return zoltrix_booleanize_enum_preds(bdd_enc, layer, n); };
  // The named locals fix the order, right before left, which C++ would leave open among function
  // arguments. Unary operators such as UMINUS can pass through as well, since a Nil child comes
  // back as Nil.
  auto rebuild = [&](node_ptr n) {
    node_ptr right = rec(cdr(n));
    node_ptr left = rec(car(n));
    return NodeMgr_find_node(nodes, node_get_type(n), left, right);
  };
  const int kind = node_get_type(e);
  switch (kind) {
    // The right child is the time of the node and no expression to convert, so it is kept as it
    // is.
    case ATTIME:
      return NodeMgr_find_node(nodes, ATTIME, rec(car(e)), cdr(e));
    // These kinds come back unchanged and nothing below them is visited, which includes the
    // operand of a NEXT.
    case FAILURE:
    case ARRAY:
    case FALSE:
    case TRUE:
    case COLON:
    case ATOM:
    case NUMBER:
    case NEXT:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return e;
    case EQDEF:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
      // Predicates become boolean formulas as a whole. One that is kept still has its operands
      // visited, as a CASE among them may hold further predicates in its conditions.
      if (!keeps_predicate(st, SymbTable_get_type_checker(st), e)) return Compile_expr2bexpr(bdd_enc, layer, e);
      return rebuild(e);
    // The COLON pair is taken apart and rebuilt here, because a COLON reached by the recursion
    // would be returned unchanged.
    case CASE:
      return NodeMgr_find_node(nodes, CASE, NodeMgr_find_node(nodes, COLON, rec(car(car(e))), rec(cdr(car(e)))),
                               rec(cdr(e)));
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case AND:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case UMINUS:
    case LSHIFT:
    case RSHIFT:
    case BIT_SELECTION:
    case CONCATENATION:
    case CAST_BOOL:
    case CAST_WORD1:
    case FLOOR:
      return rebuild(e);
    case NOT:
      return NodeMgr_find_node(nodes, NOT, rec(car(e)), Nil);
    case SMALLINIT:
      return rec(car(e));
    default:
      break;
  }
  ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), e, "%s:%d:%s: Unknown expression\n", kWhere, __LINE__,
                       "zoltrix_booleanize_enum_preds");
}

// Owns a predicate normaliser for the length of a scope. Copying is deleted, since two owners
// would destroy the same one twice.
struct Normaliser {
  explicit Normaliser(SymbTable_ptr st) : pn(MasterCompilePredicateNormaliser_create(st)) {}
  ~Normaliser() { MasterCompilePredicateNormaliser_destroy(pn); }
  Normaliser(const Normaliser&) = delete;
  Normaliser& operator=(const Normaliser&) = delete;
  node_ptr operator()(node_ptr e) { return MasterCompilePredicateNormaliser_normalise_expr(pn, e, true); }
  MasterCompilePredicateNormaliser_ptr pn;
};

void print_type(MarvoEnv_ptr env, SymbType_ptr type, std::FILE* out) {
  SymbType_print(type, MarvoEnv_get_wff_printer(env), out);
}

// Writes one VAR line for each variable whose type the format has, and otherwise one for each bit
// that encodes it. A null stream or an empty list writes nothing, not even the heading.
void write_vardecls_at_time(std::FILE* out, BddEnc_ptr bdd_enc, const std::vector<node_ptr>& vars, int step) {
  if (out == nullptr || vars.empty()) return;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  std::fprintf(out, "# VARs at step %d\n", step);
  for (node_ptr v : vars) {
    if (!SymbTable_is_symbol_var(st, v)) continue;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    const SymbTypeTagCode tag = SymbType_get_tag(type);
    if (tag == TAG_SIGNED_WORD)
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Signed words are not supported by zoltrix\n");
    // Types on this list are declared directly. It has to include the boolean type, because that
    // is where the recursion over bits comes to an end.
    if (SymbType_is_boolean(type) || tag == TAG_INTEGER || tag == TAG_REAL || tag == TAG_CONTINUOUS ||
        tag == TAG_UNSIGNED_WORD) {
      std::fprintf(out, "VAR %s : ", timed_name(env, v, step).c_str());
      print_type(env, type, out);
      std::fprintf(out, "\n");
      continue;
    }
    // Enumerations and arrays are declared through their bits.
    BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd_enc));
    // The list is freed at the end of the iteration; its nodes are copied into a vector first, the
    // form the nested call takes. That call writes its own heading, so each such variable starts a
    // new "VARs" line in the output.
    teld::Owned<NodeList_destroy> bits(BoolEnc_get_var_bits(bool_enc, v));
    std::vector<node_ptr> list;
    ListIter it;
    NODE_LIST_FOREACH(bits.get(), it) list.push_back(static_cast<node_ptr>(NodeList_get_elem_at(bits.get(), it)));
    write_vardecls_at_time(out, bdd_enc, list, step);
  }
}

// Writes each define at one step as name, type and body. The body is flattened in the context of
// the define, then normalised, booleanised and printed. The closing blank line is written even
// when there are no defines.
void write_defines_at_time(std::FILE* out, ZoltEnc_ptr enc, SymbLayer_ptr layer, const std::vector<node_ptr>& defines,
                           int step) {
  if (out == nullptr) return;
  BddEnc_ptr bdd_enc = ZoltEnc_get_bdd_enc(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  Normaliser normalise(st);
  if (!defines.empty()) std::fprintf(out, "# DEFINEs at step %d\n", step);
  for (node_ptr d : defines) {
    node_ptr body = Compile_FlattenSexp(st, SymbTable_get_define_body(st, d), SymbTable_get_define_context(st, d));
    // A body that cannot be flattened costs only its own line: a message is printed and the other
    // defines are still written.
    if (body == Nil) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "write_defines_at_time: Flattening failed\n");
      continue;
    }
    // The type is taken before the body is rewritten, so the line declares the type of the define
    // as the model gives it.
    SymbType_ptr type = TypeChecker_get_expression_type(tc, body, Nil);
    if (type == nullptr || SymbType_is_error(type)) {
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Expression violates the type system(in write-zoltrix)\n");
    }
    node_ptr value = zoltrix_booleanize_enum_preds(bdd_enc, layer, normalise(body));
    // The text is complete before the DEFINE line begins, because the printer may send a
    // diagnostic to the same stream.
    const std::string text = NativePrinter(tc).print(value, step, out);
    std::fprintf(out, "DEFINE %s : ", timed_name(env, d, step).c_str());
    print_type(env, type, out);
    std::fprintf(out, " := (%s)\n", text.c_str());
  }
  std::fprintf(out, "\n");
}

// Writes each element of the list as a FORMULA line of its own. Unlike the other writers it does
// not test the stream, so callers must make sure that it is not null.
void write_predicate_defns_at_time(std::FILE* out, ZoltEnc_ptr enc, SymbLayer_ptr layer, node_ptr predicates,
                                   int step) {
  BddEnc_ptr bdd_enc = ZoltEnc_get_bdd_enc(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  Normaliser normalise(st);
  std::fprintf(out, "\n# PREDICATES and MIRRORS BEHAVIOUR at step %d\n", step);
  for (node_ptr l = predicates; l != Nil; l = cdr(l)) {
    node_ptr p = zoltrix_booleanize_enum_preds(bdd_enc, layer, normalise(car(l)));
    const std::string text = NativePrinter(SymbTable_get_type_checker(st)).print(p, step, out);
    std::fprintf(out, "FORMULA %s\n", text.c_str());
  }
}

}  // namespace

// The result is allocated with MMalloc, terminating zero included, and belongs to the caller.
char* Zoltrix_sprint_var_at_time(MarvoEnv_ptr env, node_ptr var, int step) {
  const std::string name = timed_name(env, var, step);
  char* out = static_cast<char*>(MMalloc(name.size() + 1));
  std::copy(name.c_str(), name.c_str() + name.size() + 1, out);
  return out;
}

int Zoltrix_write_flatten_expr(std::FILE* stream, TypeChecker_ptr type_checker, node_ptr expr, int step) {
  if (stream == nullptr || expr == Nil) return 0;
  SymbTable_ptr st = TypeChecker_get_symb_table(type_checker);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(SymbTable_get_environment(st));
  const int kind = node_get_type(expr);
  // Conjunctions and lists are split, so that each part becomes a formula of its own. At step 0, a
  // & (b & TRUE) gives the two lines FORMULA a__AT0 and FORMULA b__AT0.
  if (kind == AND || kind == CONS) {
    Zoltrix_write_flatten_expr(stream, type_checker, car(expr), step);
    return Zoltrix_write_flatten_expr(stream, type_checker, cdr(expr), step);
  }
  // A constraint that is plainly true restricts nothing, so it gets no line.
  if (expr == ExprMgr_true(em)) return 0;
  // The left child is the context and the right one the expression. It has to be flattened here,
  // as the printer would drop the context. The result is printed as one formula, without splitting
  // a conjunction inside it.
  if (kind == CONTEXT) {
    node_ptr flat = Compile_FlattenSexp(st, cdr(expr), car(expr));
    const std::string text = NativePrinter(type_checker).print(flat, step, stream);
    std::fprintf(stream, "\n# FIX MULTIPLE INVARS\nFORMULA %s", text.c_str());
    return 0;
  }
  const std::string text = NativePrinter(type_checker).print(expr, step, stream);
  std::fprintf(stream, "FORMULA %s\n", text.c_str());
  return 0;
}

int Zoltrix_booleanize_write_flatten_expr(std::FILE* stream, ZoltEnc_ptr enc, SymbLayer_ptr layer, node_ptr expr,
                                          int step) {
  BddEnc_ptr bdd_enc = ZoltEnc_get_bdd_enc(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  Normaliser normalise(st);
  // Nil bypasses the normaliser and then passes through both later calls, so an absent section of
  // the model writes nothing.
  node_ptr e = zoltrix_booleanize_enum_preds(bdd_enc, layer, expr == Nil ? Nil : normalise(expr));
  return Zoltrix_write_flatten_expr(stream, SymbTable_get_type_checker(st), e, step);
}

// Applies the time rules of the printer's NEXT and ATTIME, but gives back an expression: the nodes
// are rebuilt and each variable atom is replaced by an atom whose name contains the step. With
// step 1, x + next(x) becomes x__AT1 + x__AT2.
node_ptr Zoltrix_instantiate_expr_at_time(SymbTable_ptr st, node_ptr expr, int step) {
  if (expr == Nil) return Nil;
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const int kind = node_get_type(expr);
  switch (kind) {
    case ATTIME: {
      // Under ZOLTRIX_UNTIMED_NEXT the node's time moves on by one, so time 3 is instantiated at
      // 4. A concrete step has to equal the time of the node.
      const int time = node_get_int(cdr(expr)) + (step == ZOLTRIX_UNTIMED_NEXT ? 1 : 0);
      if (step >= 0 && time != step) {
        ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env),
                                "Nested ATTIME node, or an attempt to instantiate timed expression to a different "
                                "time value");
      }
      return Zoltrix_instantiate_expr_at_time(st, car(expr), time);
    }
    case FAILURE:
    case FALSE:
    case TRUE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return expr;
    case ATOM: {
      // A constant, such as a value of an enumeration, is the same at all times and must not
      // receive a step.
      if (SymbTable_is_symbol_constant(st, expr)) return NodeMgr_find_atom(nodes, expr);
      // The timed name is looked up in the string manager, so equal names share one string and the
      // node manager can find the same atom again.
      const std::string name = timed_name(env, expr, step);
      return NodeMgr_find_node(
          nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), name.c_str())),
          Nil);
    }
    case NEXT:
      return Zoltrix_instantiate_expr_at_time(st, car(expr), step + 1);
    case BIT:
      // The right child of a bit is its index, no node.
      return NodeMgr_find_node(nodes, BIT, Zoltrix_instantiate_expr_at_time(st, car(expr), step), cdr(expr));
    // Operators keep their kind and hand the same step to both children. A missing child is Nil
    // and ends the recursion.
    default: {
      node_ptr right = Zoltrix_instantiate_expr_at_time(st, cdr(expr), step);
      node_ptr left = Zoltrix_instantiate_expr_at_time(st, car(expr), step);
      return NodeMgr_find_node(nodes, kind, left, right);
    }
  }
}

// The symbols of all the layers are gathered before anything is written, so the output is grouped
// by role, with inputs, frozen variables and state variables in that order, and not by layer.
void Zoltrix_write_all_vars_in_layers(std::FILE* stream, ZoltEnc_ptr enc, const char* const* names, int step) {
  if (stream == nullptr) return;
  BddEnc_ptr bdd_enc = ZoltEnc_get_bdd_enc(enc);
  const LayerSymbols s = retrieve_symb_from_layers(BaseEnc_get_symb_table(BASE_ENC(bdd_enc)), names);
  write_vardecls_at_time(stream, bdd_enc, s.input, step);
  write_vardecls_at_time(stream, bdd_enc, s.frozen, step);
  write_vardecls_at_time(stream, bdd_enc, s.state, step);
}

// Unrolls the model into k copies, steps 0 to k - 1. With k = 3 the state variables appear at 0, 1
// and 2, the inputs at 0 and 1, and the transitions are 0-1 and 1-2. Either stream may be null,
// which leaves out its part, and both may be the same stream. With k = 0 only the initial section
// has content beyond blank lines.
int Zoltrix_write_hierarchy(std::FILE* init_stream, std::FILE* body_stream, ZoltEnc_ptr enc, SymbLayer_ptr layer,
                            const char* const* names1, const char* const* names2, node_ptr predicates,
                            FlatHierarchy_ptr hierarchy, int first_trans_step, int k) {
  BddEnc_ptr bdd_enc = ZoltEnc_get_bdd_enc(enc);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bdd_enc));
  const LayerSymbols s1 = retrieve_symb_from_layers(st, names1);
  const LayerSymbols s2 = retrieve_symb_from_layers(st, names2);
  std::vector<node_ptr> defines = s1.defines;
  defines.insert(defines.end(), s2.defines.begin(), s2.defines.end());
  // Frozen variables have one copy, named at step 0 wherever they occur.
  std::vector<node_ptr> frozen = s1.frozen;
  frozen.insert(frozen.end(), s2.frozen.begin(), s2.frozen.end());
  std::FILE* body = body_stream;
  auto put = [](std::FILE* f, const char* text) {
    if (f != nullptr) std::fputs(text, f);
  };

  // The sections of the model, with its assignments as constraints.
  teld::Owned<SexpFsm_destroy> fsm(SexpFsm_create(hierarchy, FlatHierarchy_get_vars(hierarchy)));
  node_ptr init = SexpFsm_get_init(fsm.get());
  node_ptr invar = SexpFsm_get_invar(fsm.get());
  node_ptr trans = SexpFsm_get_trans(fsm.get());

  // The stream is not tested here because the declaration writer ignores a null one; put does the
  // same for the blank lines.
  for (int t = 0; t < k; ++t) write_vardecls_at_time(body, bdd_enc, s1.state, t);
  if (k > 0) write_vardecls_at_time(body, bdd_enc, frozen, 0);
  put(body, "\n");
  if (k >= 2) {
    // Input copies exist only where a transition starts.
    for (int t = 0; t <= k - 2; ++t) write_vardecls_at_time(body, bdd_enc, s1.input, t);
    put(body, "\n");
  } else if (k == 1) {
    put(body, "\n");
  } else {
    put(body, "\n\n");
  }
  if (k > 0) {
    for (int t = 0; t < k; ++t) {
      write_vardecls_at_time(body, bdd_enc, s2.state, t);
      // The last step starts no transition, so the inputs of the second group stop one step
      // earlier than its state variables, as those of the first group do.
      if (t <= k - 2) write_vardecls_at_time(body, bdd_enc, s2.input, t);
    }
    put(body, "\n");
    // Defines wait until the variables of all steps are declared, since a body with next() read at
    // step t names the copy of step t + 1.
    for (int t = 0; t < k; ++t) write_defines_at_time(body, enc, layer, defines, t);
  }

  if (init_stream != nullptr) {
    std::fprintf(init_stream, "\n# INITIAL CONDITION\n");
    // On a shared stream the body section has already declared step 0, and the invariants follow
    // below, so only the initial condition is added here.
    if (init_stream == body_stream) {
      Zoltrix_booleanize_write_flatten_expr(init_stream, enc, layer, init, 0);
    } else {
      // A separate stream has to stand on its own, so it repeats the declarations and defines of
      // step 0 and also carries the invariant and the predicates of that step.
      write_vardecls_at_time(init_stream, bdd_enc, s1.state, 0);
      write_vardecls_at_time(init_stream, bdd_enc, frozen, 0);
      write_defines_at_time(init_stream, enc, layer, defines, 0);
      write_vardecls_at_time(init_stream, bdd_enc, s2.state, 0);
      Zoltrix_booleanize_write_flatten_expr(init_stream, enc, layer, init, 0);
      Zoltrix_booleanize_write_flatten_expr(init_stream, enc, layer, invar, 0);
      if (predicates != Nil) write_predicate_defns_at_time(init_stream, enc, layer, predicates, 0);
    }
    std::fprintf(init_stream, "\n");
  }

  if (body != nullptr && k >= 1) {
    // Invariants hold in each copy, the last included, and do not depend on first_trans_step.
    for (int t = 0; t < k; ++t) {
      std::fprintf(body, "\n# INVARIANT at step %d\n", t);
      Zoltrix_booleanize_write_flatten_expr(body, enc, layer, invar, t);
    }
    // A transition printed at t also names the copies of t + 1, so the last one starts at k - 2. A
    // higher first_trans_step leaves out the earlier ones: k = 4 with a first step of 2 writes
    // only 2-3. With k = 1 and a first step of 0 the loop does not run.
    for (int t = first_trans_step; t <= k - 2; ++t) {
      std::fprintf(body, "\n# TRANS at step %d-%d\n", t, t + 1);
      Zoltrix_booleanize_write_flatten_expr(body, enc, layer, trans, t);
    }
    if (predicates != Nil) {
      for (int t = 0; t < k; ++t) write_predicate_defns_at_time(body, enc, layer, predicates, t);
    }
  }
  // The result carries no information about failures: fatal ones end in a report of the error
  // manager, and a define that is skipped only leaves a message.
  return 0;
}
