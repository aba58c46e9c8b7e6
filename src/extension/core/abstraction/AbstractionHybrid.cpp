// The hybrid abstraction engine. One call copies the concrete machine and
// the predicates into the abstract environment as boolean formulas (theory
// atoms replaced by atom variables, finite atoms copied with their
// symbols), ties each predicate variable to its predicate, builds BDDs (or
// arrays of BDDs) there and eliminates everything but the predicate
// variables and the mirrors with the walks of the hybrid elimination. The
// optional order files impose or record the abstract variable order.
#include "extension/core/abstraction/AbstractionHybrid.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/dd/VarsHandler.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/abstractionInt.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/qe/hybrid/BddArray.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/zoltrix/enc/TCCZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Assert.h"
#include "kit/OutputFile.h"

namespace {

// Computes an abstract BDD machine from a concrete one given as expressions. The entry point fills
// one AbsHybridCtx, which the callbacks of the abstraction and elimination walks get back through
// their void pointer. Formulas are abstracted first, because that fills the atom map and the atom
// layer; then the layer is committed, the order file applied and the diagrams built. Last, one of
// four eliminators runs on the transition part and then on the initial part. The atom map links
// the phases: it is read forwards while abstracting and backwards when a variable must become its
// constraint again.
constexpr const char* kAtomPrefix = "a_";
// Limits the expression of an order line, without its code and blanks: 1024 characters pass, 1025
// are refused.
constexpr int kOrderLineMax = 1024;

// The working record of one call, handed to every callback.
struct AbsHybridCtx {
  MarvoEnv_ptr concrete = nullptr;                    // the concrete environment
  MarvoEnv_ptr abstract = nullptr;                    // where the formulas and BDDs are built
  MasterCompilePredicateNormaliser_ptr pn = nullptr;  // over the concrete table
  ZoltEnc_ptr enc = nullptr;                          // normalises theory atoms; holds the concrete model layers
  hash_ptr memo = nullptr;                            // booleanisability of concrete expressions
  BiMap_ptr atoms = nullptr;                          // normalised theory atom -> its atom variable
  NodeList_ptr important = nullptr;                   // copied mirrors, then the predicate variables
  SymbLayer_ptr atom_layer = nullptr;                 // atom variables and the symbols finite atoms copy
  BiMap_ptr preds = nullptr;                          // the manager's predicate map (not owned)
};

SymbTable_ptr cst(const AbsHybridCtx& c) { return MarvoEnv_get_symb_table(c.concrete); }
SymbTable_ptr ast(const AbsHybridCtx& c) { return MarvoEnv_get_symb_table(c.abstract); }
ExprMgr_ptr cem(const AbsHybridCtx& c) { return MarvoEnv_get_expr_mgr(c.concrete); }
ExprMgr_ptr aem(const AbsHybridCtx& c) { return MarvoEnv_get_expr_mgr(c.abstract); }
// Errors go through the concrete environment even when the node they show is an abstract one.
ErrorMgr_ptr errors(const AbsHybridCtx& c) { return MarvoEnv_get_error_mgr(c.concrete); }

// Flattened with its defines expanded, normalised, and with case
// expressions pushed out of its atoms.
node_ptr normal_form(const AbsHybridCtx& c, node_ptr e) {
  // A machine without an invariant hands in Nil here, and the entry point relies on getting Nil
  // back to leave out the next-state invariant.
  if (e == Nil) return Nil;
  node_ptr flat = Compile_FlattenSexpExpandDefine(cst(c), e, Nil);
  node_ptr n = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(c.concrete), flat);
  return MasterCompilePredicateNormaliser_normalise_expr(c.pn, n, true);
}

// The copy of a concrete symbol, declared in the atom layer unless the
// abstract table has it (a mirror, say).
node_ptr declared_copy(AbsHybridCtx& c, node_ptr symbol) {
  node_ptr copy = E2E_port_node(c.concrete, c.abstract, symbol);
  // An atom variable of the same name would silently stand for it.
  if (BiMap_codomain_contains(c.atoms, copy)) {
    ErrorMgr_rpterr_node(errors(c), symbol, "A symbol of the model clashes with an atom variable of the abstraction: ");
  }
  abstraction_declare_copy(cst(c), symbol, ast(c), c.atom_layer);
  return copy;
}

// Rebuilds a finite concrete atom from abstract nodes, declaring the symbols it meets on the way.
// For x = y both sides are copied by recursion and a new node of the same kind joins them; a name
// that the concrete table does not know as a symbol is ported without a declaration.
node_ptr mirror_term(AbsHybridCtx& c, node_ptr t) {
  if (t == Nil) return Nil;
  const int kind = node_get_type(t);
  switch (kind) {
    case ARRAY:
    case ATOM:
    case DOT:
      if (SymbTable_is_symbol_var(cst(c), t) || SymbTable_is_symbol_declared(cst(c), t)) return declared_copy(c, t);
      return E2E_port_node(c.concrete, c.abstract, t);
    case BIT:
      // Only the variable under the bit can be declared, so this call is made for its effect on
      // the atom layer; the BIT node is then ported whole, position included.
      declared_copy(c, car(t));
      return E2E_port_node(c.concrete, c.abstract, t);
    case NEXT:
      return abstraction_make_next(c.abstract, mirror_term(c, car(t)));
    // The SMALLINIT wrapper is dropped, so the copy speaks of the plain operand.
    case SMALLINIT:
      return mirror_term(c, car(t));
    default:
      break;
  }
  // The rebuild below recurses into car and cdr as subterms, so constants and FAILURE have to be
  // taken out first and ported as whole nodes.
  if (abstraction_is_constant_kind(kind) || kind == FAILURE) return E2E_port_node(c.concrete, c.abstract, t);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(c.abstract), kind, mirror_term(c, car(t)), mirror_term(c, cdr(t)));
}

node_ptr port_constant(AbsHybridCtx& c, node_ptr e) { return E2E_port_node(c.concrete, c.abstract, e); }

// The abstract replacement of one atom of a concrete formula.
node_ptr predicate_to_bool(node_ptr atom, void* data) {
  auto& c = *static_cast<AbsHybridCtx*>(data);
  if (Compile_is_expr_booleanizable(cst(c), atom, false, c.memo)) {
    // A finite atom is copied as it is: its variables become abstract
    // ones, kept when mirrored and quantified otherwise.
    switch (node_get_type(atom)) {
      case TRUE:
      case FALSE:
        return port_constant(c, atom);
      case NEXT:
        return abstraction_make_next(c.abstract, mirror_term(c, car(atom)));
      default:
        return mirror_term(c, atom);
    }
  }
  // The normalised atom is the map's key, so two spellings that normalise to the same node share
  // one variable. Keyed by the raw atom, they would get two unrelated variables and the
  // abstraction would lose the link between them.
  node_ptr normal = ZoltEnc_normalize_expr(c.enc, atom);
  const int kind = node_get_type(normal);
  // Normalising can settle an atom outright; it then needs no variable and leaves no entry in the
  // map.
  if (kind == TRUE || kind == FALSE) return port_constant(c, normal);
  if (BiMap_domain_contains(c.atoms, normal)) return static_cast<node_ptr>(BiMap_get(c.atoms, normal));
  // The map's size is the index asked for: with two atoms stored, the third is requested with
  // index 2. Nothing is removed from the map during a call, so the index grows with each new atom.
  node_ptr var = abstraction_make_fresh_indexed_symbol(ast(c), kAtomPrefix, static_cast<int>(BiMap_size(c.atoms)));
  if (SymbTable_is_symbol_declared(ast(c), var) || !SymbLayer_can_declare_var(c.atom_layer, var)) {
    ErrorMgr_rpterr_node(errors(c), var, "The name of an atom variable is already declared in the abstraction: ");
  }
  // The variable stands for a whole constraint, whose symbols may be current or next ones. The
  // next-state form of a predicate therefore gets atom variables of its own, instead of next
  // applied to an existing one.
  SymbLayer_declare_input_var(c.atom_layer, var, SymbTablePkg_boolean_type(c.abstract));
  BiMap_put(c.atoms, normal, var);
  return var;
}

// The order file names atoms as written: their atom variable when the
// abstraction has one, never a new one.
node_ptr lookup_atom(node_ptr atom, void* data) {
  auto& c = *static_cast<AbsHybridCtx*>(data);
  // False is the answer for no match, here and below: it is no atom variable, so order_variable
  // refuses a line that comes down to it.
  if (Compile_is_expr_booleanizable(cst(c), atom, false, c.memo)) return ExprMgr_false(aem(c));
  node_ptr normal = ZoltEnc_normalize_expr(c.enc, atom);
  if (!BiMap_domain_contains(c.atoms, normal)) return ExprMgr_false(aem(c));
  return static_cast<node_ptr>(BiMap_get(c.atoms, normal));
}

node_ptr abstract_formula(AbsHybridCtx& c, node_ptr f) {
  if (f == Nil) return Nil;
  return Qe_Hybrid_boolean_abstraction(f, cem(c), cst(c), aem(c), ast(c), predicate_to_bool, &c);
}

// Strips one NEXT, so that is_important and boolean_atom give a variable and its next-state copy
// the same answer.
node_ptr under_next(node_ptr v) { return node_get_type(v) == NEXT ? car(v) : v; }

bool is_important(node_ptr v, void* data) {
  return NodeList_belongs_to(static_cast<AbsHybridCtx*>(data)->important, under_next(v));
}

// Whatever is not an atom variable counts as boolean, which takes in the predicate variables as
// well as the mirrors and the symbols copied from finite atoms.
bool boolean_atom(node_ptr v, void* data) {
  return !BiMap_codomain_contains(static_cast<AbsHybridCtx*>(data)->atoms, under_next(v));
}

// Precondition: v is an atom variable, since the map is read without a membership test and a NEXT
// is not stripped.
node_ptr var_to_constraint(node_ptr v, void* data) {
  return static_cast<node_ptr>(BiMap_inverse_get(static_cast<AbsHybridCtx*>(data)->atoms, v));
}

// Here a variable that is no atom needs a constraint too, so it is answered by its own copy in the
// concrete environment. For a predicate variable this works because the entry point has declared
// it there in a temporary layer.
node_ptr backjumping_var_to_constraint(node_ptr v, void* data) {
  auto& c = *static_cast<AbsHybridCtx*>(data);
  if (node_get_type(v) != NEXT && BiMap_codomain_contains(c.atoms, v)) {
    return static_cast<node_ptr>(BiMap_inverse_get(c.atoms, v));
  }
  node_ptr copy = E2E_port_node(c.abstract, c.concrete, v);
  // The theory environment has no term for one bit of a word.
  node_ptr bit = node_get_type(copy) == NEXT ? car(copy) : copy;
  // The table is asked for the type only once the operand is known to be a variable. A bit of a
  // variable that is not a word passes and is returned as it is.
  if (node_get_type(bit) == BIT && SymbTable_is_symbol_var(cst(c), car(bit)) &&
      SymbType_is_word(SymbTable_get_var_type(cst(c), car(bit)))) {
    ErrorMgr_rpterr_node(errors(c), bit, "The hybrid abstraction with backjumping cannot take a bit of a word: ");
  }
  return copy;
}

// Undoes predicate_to_bool at the leaves of a formula. If a stands for the theory atom x < y, then
// v <-> a is refined to v <-> (x < y), where v keeps its name and is only ported.
node_ptr backjumping_bool_to_predicate(node_ptr v, void* data) {
  auto& c = *static_cast<AbsHybridCtx*>(data);
  if (BiMap_codomain_contains(c.atoms, v)) return static_cast<node_ptr>(BiMap_inverse_get(c.atoms, v));
  return E2E_port_node(c.abstract, c.concrete, v);
}

// ---- Eliminators ---------------------------------------------------------------------

// A theory-consistency encoder over the concrete model, gone with the scope.
struct TheoryEncoder {
  TCCZoltEnc_ptr tenc;
  // The flag is 0 for the walks that register atoms and 1 for those with backjumping. The model's
  // layers are committed at once, because term_of can translate concrete variables only after
  // that.
  TheoryEncoder(const AbsHybridCtx& c, int flag) : tenc(TCCZoltEnc_create(MarvoEnv_get_bdd_enc(c.concrete), flag)) {
    abstraction_commit_layer_class(cst(c), ABSTRACTION_MODEL_CLASS, BASE_ENC(tenc));
  }
  ~TheoryEncoder() { TCCZoltEnc_destroy(tenc); }
  // A copy would destroy the same encoder a second time.
  TheoryEncoder(const TheoryEncoder&) = delete;
  TheoryEncoder& operator=(const TheoryEncoder&) = delete;
  zolt_tcc_env tcc() const { return TCCZoltEnc_get_tcc_environment(tenc); }
};

// Both users below get their terms here, so an expression that cannot be translated ends the call
// with a message showing it, and no error term reaches the theory environment.
zolt_term term_of(const AbsHybridCtx& c, const TheoryEncoder& t, node_ptr e) {
  zolt_term term = TCCZoltEnc_expr_to_term(t.tenc, e);
  if (ZOLT_ERROR_TERM(term)) ErrorMgr_rpterr_node(errors(c), e, "The hybrid abstraction cannot encode: ");
  return term;
}

// The walks without backjumping assume only atoms: each is registered.
void register_atoms(const AbsHybridCtx& c, const TheoryEncoder& t) {
  // One map holds the atoms of the predicates, the initial part and the transition part, so both
  // eliminations register all of them, including atoms that their own diagram does not mention.
  NodeList_ptr domain = BiMap_domain(c.atoms);
  for (ListIter it = NodeList_get_first_iter(domain); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto atom = static_cast<node_ptr>(NodeList_get_elem_at(domain, it));
    if (zolt_tcc_add_constraint(t.tcc(), term_of(c, t, atom)) < 0) {
      ErrorMgr_rpterr_node(errors(c), atom, "The hybrid abstraction cannot register the atom: ");
    }
  }
}

bdd_handle qe_monolithic(AbsHybridCtx& c, bdd_handle bdd) {
  // The encoder is made anew for one elimination, so nothing registered for the transition part is
  // left over when the initial part is treated. The atoms must be registered before the walk
  // starts.
  TheoryEncoder t(c, 0);
  register_atoms(c, t);
  return Qe_Hybrid_BddThAbstract(bdd, MarvoEnv_get_bdd_enc(c.abstract), t.tenc, is_important, boolean_atom,
                                 var_to_constraint, &c);
}

bdd_handle qe_bddarray(AbsHybridCtx& c, BddArray_ptr array, bool dagostino) {
  TheoryEncoder t(c, 0);
  register_atoms(c, t);
  return Qe_Hybrid_BddListThAbstract(array, MarvoEnv_get_bdd_enc(c.abstract), t.tenc, is_important, boolean_atom,
                                     var_to_constraint, dagostino, &c);
}

// With backjumping every variable is an atom of the theory environment, so
// the whole formula, refined into concrete terms, is asserted there.
node_ptr assert_refinement(AbsHybridCtx& c, const TheoryEncoder& t, node_ptr formula) {
  // The layer must exist by now: the entry point declares it before its loop over the two parts.
  // The refined formula still names the predicate variables, and without this commit they would
  // have no terms.
  BaseEnc_commit_layer(BASE_ENC(t.tenc), ABSTRACTION_HYBRID_ABSTRACT_LAYERS);
  node_ptr refined = Qe_Hybrid_refinement(formula, aem(c), ast(c), cem(c), cst(c), backjumping_bool_to_predicate, &c);
  if (zolt_tcc_assert_formula(t.tcc(), term_of(c, t, refined)) < 0) {
    ErrorMgr_rpterr(errors(c), "The hybrid abstraction cannot assert its formula\n");
  }
  return refined;
}

bdd_handle qe_monolithic_backjumping(AbsHybridCtx& c, bdd_handle bdd, node_ptr formula, bool dagostino) {
  TheoryEncoder t(c, 1);
  assert_refinement(c, t, formula);
  return Qe_Hybrid_BddThAbstract_backjumping(bdd, MarvoEnv_get_bdd_enc(c.abstract), t.tenc, is_important, boolean_atom,
                                             backjumping_var_to_constraint, dagostino, &c);
}

bdd_handle qe_bddarray_backjumping(AbsHybridCtx& c, BddArray_ptr array, node_ptr formula, bool dagostino) {
  TheoryEncoder t(c, 1);
  node_ptr refined = assert_refinement(c, t, formula);
  Set_t kept = Set_MakeEmpty();
  // The set is passed on together with refined, which is a concrete expression, while the
  // important list holds abstract nodes; hence the port back.
  for (ListIter it = NodeList_get_first_iter(c.important); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    kept = Set_AddMember(
        kept, E2E_port_node(c.abstract, c.concrete, static_cast<node_ptr>(NodeList_get_elem_at(c.important, it))));
  }
  struct Release {
    Set_t s;
    ~Release() { Set_ReleaseSet(s); }
  } release{kept};
  qe_output_allsmt(c.concrete, kept, refined);
  return Qe_Hybrid_BddListThAbstract_backjumping(array, MarvoEnv_get_bdd_enc(c.abstract), t.tenc, is_important,
                                                 boolean_atom, backjumping_var_to_constraint, dagostino, &c);
}

// ---- Order files ------------------------------------------------------------------------

const char* user_option(const AbsHybridCtx& c, const char* name) {
  // Tells an option that is not registered (nullptr) from a registered one without a value (the
  // empty string). The callers skip their order file only on nullptr.
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(c.concrete);
  if (!OptsHandler_is_option_registered(opts, name)) return nullptr;
  const char* value = OptsHandler_get_string_option_value(opts, name);
  return value != nullptr ? value : "";
}

// Takes over the C string from the printer and frees it once it is copied; a null result becomes
// an empty string.
std::string printed(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string s = text != nullptr ? text : "";
  std::free(text);
  return s;
}

// Callers go on as if the test had passed, and order_variable even ends in this call without
// returning a value, so it must not come back. That rests on ErrorMgr_rpterr not returning.
[[noreturn]] void order_error(const AbsHybridCtx& c, const std::string& file, int line, const char* what) {
  ErrorMgr_rpterr(errors(c), "The input order file \"%s\", line %d: %s\n", file.c_str(), line, what);
}

// The abstract variable a line of the input order file names.
node_ptr order_variable(AbsHybridCtx& c, const std::string& file, int line, const std::string& code,
                        const std::string& text) {
  node_ptr tree = Nil;
  if (Parser_ReadNextExprFromString(c.concrete, text.c_str(), &tree) != 0 || tree == Nil ||
      node_get_type(tree) != NEXTWFF) {
    order_error(c, file, line, "the expression cannot be parsed");
  }
  // The parser wraps what it has read in a NEXTWFF node, as tested above; the expression is its
  // first child.
  node_ptr e = car(tree);
  if (code == "BA") {
    // The line takes the same path as the machine's formulas, so an atom is found even when it is
    // spelled differently. Only the callback differs: the atom layer is already committed at this
    // point, and predicate_to_bool could still declare variables in it.
    node_ptr a = Qe_Hybrid_boolean_abstraction(normal_form(c, e), cem(c), cst(c), aem(c), ast(c), lookup_atom, &c);
    // A negated atom, written so or turned so by the normal form, has the same variable, and the
    // sign means nothing to an order.
    if (a != Nil && node_get_type(a) == NOT) a = car(a);
    if (a == Nil || !BiMap_codomain_contains(c.atoms, a)) order_error(c, file, line, "not an atom of the abstraction");
    return a;
  }
  if (code == "AA") {
    // The predicates are stored as their callers built them: the line
    // names one when it reads as it prints.
    const std::string shown = printed(c.concrete, normal_form(c, e));
    NodeList_ptr domain = BiMap_domain(c.preds);
    for (ListIter it = NodeList_get_first_iter(domain); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      auto p = static_cast<node_ptr>(NodeList_get_elem_at(domain, it));
      // The tests go from cheap to costly: the same node, the same text character for character,
      // then the same print of both normal forms, which forgives differences in spacing. The first
      // match in map order wins.
      if (p == e || printed(c.concrete, p) == text || printed(c.concrete, normal_form(c, p)) == shown) {
        return static_cast<node_ptr>(BiMap_get(c.preds, p));
      }
    }
    order_error(c, file, line, "not a predicate of the abstraction");
  }
  if (code == "MM") {
    // A bit is written as its scalar variable, a dot and its position.
    BoolEnc_ptr cbool = MarvoEnv_get_bool_enc(c.concrete);
    auto flat = [&](node_ptr n) {
      return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(c.concrete),
                                             Compile_FlattenSexpExpandDefine(cst(c), n, Nil));
    };
    // The text x.2 is read as a DOT over x and the number 2 and becomes bit 2 of x. A name such as
    // m.x has no number on its right and takes the other branch.
    if (node_get_type(e) == DOT && car(e) != Nil && cdr(e) != Nil && node_get_type(cdr(e)) == NUMBER) {
      node_ptr base = flat(car(e));
      if (!SymbTable_is_symbol_var(cst(c), base)) order_error(c, file, line, "not a variable of the model");
      e = BoolEnc_make_var_bit(cbool, base, node_get_int(cdr(e)));
    } else {
      e = flat(e);
    }
    const bool bit = BoolEnc_is_var_bit(cbool, e);
    if (!bit && !SymbTable_is_symbol_bool_var(cst(c), e)) {
      order_error(c, file, line, "not a boolean variable of the model");
    }
    node_ptr copy = E2E_port_node(c.concrete, c.abstract, e);
    // The abstract table knows variables, not their bits, so for a bit the test looks at the
    // variable below it. It fails for a model variable that is not mirrored and occurs in no
    // finite atom, since nothing has declared a copy.
    node_ptr base = bit ? car(copy) : copy;
    if (!SymbTable_is_symbol_var(ast(c), base)) order_error(c, file, line, "not a variable of the abstraction");
    return copy;
  }
  order_error(c, file, line, "unknown code (AA, BA or MM expected)");
}

void read_input_order(AbsHybridCtx& c) {
  const char* name = user_option(c, ABSTRACTION_HYBRID_INPUT_ORDER);
  if (name == nullptr) return;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name, "r"), std::fclose);
  if (file == nullptr) {
    ErrorMgr_rpterr(errors(c), "Unable to open the input order file \"%s\"\n", name);
  }
  const std::string shown = name;
  std::string text;
  // The character stays an int until it is compared with EOF, because as a char a valid byte could
  // look like the end. A read error is reported before any line is interpreted.
  for (int ch = std::fgetc(file.get()); ch != EOF; ch = std::fgetc(file.get())) text.push_back(static_cast<char>(ch));
  if (std::ferror(file.get())) ErrorMgr_rpterr(errors(c), "Unable to read the input order file \"%s\"\n", name);
  NodeList_ptr order = NodeList_create();
  struct Drop {
    NodeList_ptr l;
    ~Drop() { NodeList_destroy(l); }
  } drop{order};
  int line = 0;
  // An empty file runs no round and yields an empty order. A blank line is an error, and the last
  // line needs its newline like the others.
  for (std::size_t at = 0; at < text.size();) {
    ++line;
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) order_error(c, shown, line, "the line does not end with a newline");
    const std::string row = text.substr(at, end - at);
    at = end + 1;
    // The code fills positions 0 and 1, so blanks are sought from 2 on. For "BA x < y" start ends
    // at 3. It stays at 2 when no blank follows the code and reaches the row's end when no
    // expression does; both are refused.
    std::size_t start = 2;
    while (start < row.size() && (row[start] == ' ' || row[start] == '\t')) ++start;
    if (row.size() < 3 || start == 2 || start == row.size()) {
      order_error(c, shown, line, "a line is a code, a blank and an expression");
    }
    // The test above has shown that start lies below the row's length, so this unsigned
    // subtraction cannot wrap around.
    if (row.size() - start > static_cast<std::size_t>(kOrderLineMax))
      order_error(c, shown, line, "the line is too long");
    NodeList_append(order, order_variable(c, shown, line, row.substr(0, 2), row.substr(start)));
  }
  BddEnc_ptr aenc = MarvoEnv_get_bdd_enc(c.abstract);
  bdd_enc_shuffle_variables_order(aenc, order);
  // The handler's levels have to be refreshed after the shuffle, which has changed the order
  // underneath them.
  VarsHandler_update_levels(BddEnc_get_dd_vars_handler(aenc));
}

void write_output_order(AbsHybridCtx& c) {
  const char* name = user_option(c, ABSTRACTION_HYBRID_OUTPUT_ORDER);
  if (name == nullptr) return;
  // Moved into place only when whole: an error on the way keeps the old file.
  teld::OutputBatch batch;
  teld::OutputOpen why;
  std::FILE* out = batch.open(name, teld::OutputMode::kReplace, {}, &why);
  if (out == nullptr) {
    ErrorMgr_rpterr(errors(c), "Unable to create the output order file \"%s\": %s\n", name, why.error.c_str());
  }
  BddEnc_ptr aenc = MarvoEnv_get_bdd_enc(c.abstract);
  DDMgr_ptr dd = BddEnc_get_dd_manager(aenc);
  const int size = dd_get_size(dd);
  for (int level = 1; level < size; ++level) {
    const int index = dd_get_index_at_level(dd, level);
    // An index of the manager may have no variable in this encoding, and its name must not be
    // asked for then.
    if (!BddEnc_has_var_at_index(aenc, index)) continue;
    node_ptr v = BddEnc_get_var_name_from_index(aenc, index);
    // Next-state copies are left out because order_variable has no way to name one: its three
    // codes lead to current variables only.
    if (v == Nil || node_get_type(v) == NEXT) continue;
    std::string row;
    // The codes are those that order_variable reads. Predicate and atom variables must be tried
    // first, since MM takes whatever remains. AA and BA print the concrete expression behind the
    // variable, while MM prints the abstract name.
    if (BiMap_codomain_contains(c.preds, v)) {
      row = "AA " + printed(c.concrete, static_cast<node_ptr>(BiMap_inverse_get(c.preds, v)));
    } else if (BiMap_codomain_contains(c.atoms, v)) {
      row = "BA " + printed(c.concrete, static_cast<node_ptr>(BiMap_inverse_get(c.atoms, v)));
    } else {
      row = "MM " + printed(c.abstract, v);
    }
    std::fprintf(out, "%s\n", row.c_str());
  }
  if (!batch.commit()) {
    ErrorMgr_rpterr(errors(c), "Unable to write the output order file \"%s\": %s\n", name, batch.failure().c_str());
  }
}

// ---- The call's resources ----------------------------------------------------------------

// Whatever the call made goes on every path, a failed one included.
struct Owned {
  AbsHybridCtx c;
  std::optional<AbstractionTempLayer> atom_layer;
  // The null tests are needed because an error can strike before all the members are made. The
  // predicate map is left alone, and c.atom_layer is only a view of the layer that the optional
  // owns.
  ~Owned() {
    if (c.important != nullptr) NodeList_destroy(c.important);
    // The layer leaves the encodings before its symbols' map goes.
    atom_layer.reset();
    if (c.memo != nullptr) free_assoc(c.memo);
    if (c.atoms != nullptr) BiMap_destroy(c.atoms);
    if (c.enc != nullptr) ZoltEnc_destroy(c.enc);
    if (c.pn != nullptr) MasterCompilePredicateNormaliser_destroy(c.pn);
  }
};

// BDDs or arrays of BDDs, released however the call ends.
struct Diagrams {
  DDMgr_ptr dd;
  // Slot 0 holds the transition part and slot 1 the initial part, here and in array. The built
  // diagrams use one of the two members, depending on the partitioning option; the results use
  // bdd.
  bdd_handle bdd[2] = {nullptr, nullptr};
  BddArray_ptr array[2] = {nullptr, nullptr};
  explicit Diagrams(DDMgr_ptr d) : dd(d) {}
  ~Diagrams() {
    for (bdd_handle b : bdd) {
      if (b != nullptr) bdd_free(dd, b);
    }
    for (BddArray_ptr a : array) {
      if (a != nullptr) BddArray_destroy(a);
    }
  }
  // A copy would release the same diagrams twice.
  Diagrams(const Diagrams&) = delete;
  Diagrams& operator=(const Diagrams&) = delete;
};

// The caller owns the array it gets. Applying the threshold makes a second array, so the first is
// destroyed here.
BddArray_ptr array_of(BddEnc_ptr enc, node_ptr f, const QeHybridOpts& opts) {
  BddArray_ptr a = BddArray_create_from_expr(enc, f);
  if (!opts.threshold) return a;
  BddArray_ptr merged = BddArray_apply_threshold(a, opts.threshold_value);
  BddArray_destroy(a);
  return merged;
}

}  // namespace

// The predicate map leads from concrete predicates to abstract variables, and the mirrors are
// concrete variables; both stay the caller's. What the call makes is held by own and the two
// Diagrams, so an error at any step releases what exists by then.
BddFsm_ptr Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(QeHybridOpts opts, MarvoEnv_ptr concrete,
                                                             MarvoEnv_ptr abstract, BiMap_ptr preds,
                                                             NodeList_ptr mirrors, SexpFsm_ptr fsm) {
  Owned own;
  AbsHybridCtx& c = own.c;
  c.concrete = concrete;
  c.abstract = abstract;
  c.preds = preds;
  c.pn = MasterCompilePredicateNormaliser_create(cst(c));
  c.enc = ZoltEnc_create(MarvoEnv_get_bdd_enc(concrete), true);
  abstraction_commit_layer_class(cst(c), ABSTRACTION_MODEL_CLASS, BASE_ENC(c.enc));
  c.important = NodeList_create();
  for (ListIter it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    NodeList_append(c.important,
                    E2E_port_node(concrete, abstract, static_cast<node_ptr>(NodeList_get_elem_at(mirrors, it))));
  }
  NodeList_ptr domain = BiMap_domain(preds);
  for (ListIter it = NodeList_get_first_iter(domain); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // These variables already belong to the abstract environment, so unlike the mirrors they are
    // not ported.
    NodeList_append(c.important, static_cast<node_ptr>(BiMap_get(preds, NodeList_get_elem_at(domain, it))));
  }
  // The layer has to be open before the first formula is abstracted, because predicate_to_bool and
  // mirror_term declare their symbols in it.
  own.atom_layer.emplace(ast(c), ABSTRACTION_HYBRID_ATOM_LAYER, SYMB_LAYER_POS_BOTTOM);
  c.atom_layer = own.atom_layer->get();
  c.atoms = BiMap_create();
  c.memo = new_assoc();

  // Each predicate and its successor copy, abstracted in map order, so
  // that the atom variables are numbered in order of first occurrence.
  std::vector<std::pair<node_ptr, node_ptr>> pairs;
  for (ListIter it = NodeList_get_first_iter(domain); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto p = static_cast<node_ptr>(NodeList_get_elem_at(domain, it));
    // The successor copy is made on the concrete side and abstracted by itself: x < y turns into
    // next(x) < next(y), a different theory atom.
    node_ptr next = normal_form(c, abstraction_make_next(concrete, p));
    // Abstracting p in a statement of its own fixes the numbering: its atoms come before those of
    // the successor copy. As two arguments of one call, they could be evaluated in either order.
    node_ptr ap = abstract_formula(c, p);
    pairs.emplace_back(ap, abstract_formula(c, next));
  }
  ExprMgr_ptr ce = cem(c);
  node_ptr init = ExprMgr_and_nil(ce, SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm));
  if (init == Nil) init = ExprMgr_true(ce);
  node_ptr a_init = abstract_formula(c, normal_form(c, init));
  node_ptr invar = normal_form(c, SexpFsm_get_invar(fsm));
  node_ptr trans =
      ExprMgr_and_nil(ce, ExprMgr_and_nil(ce, SexpFsm_get_trans(fsm), SexpFsm_get_invar(fsm)), SexpFsm_get_input(fsm));
  if (invar != Nil) trans = ExprMgr_and_nil(ce, trans, abstraction_make_next(concrete, invar));
  node_ptr a_trans = abstract_formula(c, normal_form(c, trans));

  BddEnc_ptr aenc = MarvoEnv_get_bdd_enc(abstract);
  // Committing waits until all formulas are abstracted, since new variables may be declared up to
  // then. The order file follows, because the variables it names must be known to the BDD
  // encoding, and the order should stand before the diagrams are built.
  own.atom_layer->commit(BASE_ENC(MarvoEnv_get_bool_enc(abstract)));
  own.atom_layer->commit(BASE_ENC(aenc));
  read_input_order(c);

  ExprMgr_ptr ae = aem(c);
  node_ptr tie = Nil;
  node_ptr next_tie = Nil;
  std::size_t k = 0;
  // The pairs were filled by a walk over this same list, so pair k belongs to the predicate at
  // position k.
  for (ListIter it = NodeList_get_first_iter(domain); !ListIter_is_end(it); it = ListIter_get_next(it), ++k) {
    auto v = static_cast<node_ptr>(BiMap_get(preds, NodeList_get_elem_at(domain, it)));
    TELD_ASSERT(k < pairs.size());
    // For a predicate x < y with variable v, let a stand for x < y and b for its next-state atom:
    // the ties are v <-> a and next(v) <-> b.
    tie = ExprMgr_and_nil(ae, tie, ExprMgr_iff(ae, v, pairs[k].first));
    next_tie = ExprMgr_and_nil(ae, next_tie, ExprMgr_iff(ae, ExprMgr_next(ae, v, ast(c)), pairs[k].second));
  }
  node_ptr init_f = ExprMgr_and_nil(ae, a_init, tie);
  // A step speaks of two states and needs both ties; the initial part above speaks of the current
  // state and takes only the first.
  node_ptr trans_f = ExprMgr_and_nil(ae, ExprMgr_and_nil(ae, a_trans, tie), next_tie);
  if (init_f == Nil) init_f = ExprMgr_true(ae);
  if (trans_f == Nil) trans_f = ExprMgr_true(ae);

  DDMgr_ptr add = MarvoEnv_get_dd_mgr(abstract);
  Diagrams built(add);
  // These index both Diagrams objects and the formulas array below, which must list the transition
  // part first to match.
  enum { kTrans = 0, kInit = 1 };
  {
    AbstractionTimerScope timer(concrete, ABSTRACTION_HYBRID_TIMER_BA2BDD);
    if (opts.partitioning) {
      built.array[kTrans] = array_of(aenc, trans_f, opts);
      built.array[kInit] = array_of(aenc, init_f, opts);
    } else {
      built.bdd[kTrans] = BddEnc_expr_to_bdd(aenc, trans_f, Nil);
      built.bdd[kInit] = BddEnc_expr_to_bdd(aenc, init_f, Nil);
    }
  }
  // The order is taken from the manager after the diagrams are built, so a reordering during that
  // work shows up in the file.
  write_output_order(c);

  Diagrams result(add);
  {
    AbstractionTimerScope timer(concrete, ABSTRACTION_HYBRID_TIMER_QE);
    const node_ptr formulas[2] = {trans_f, init_f};
    if (opts.backjumping) {
      // The abstract predicate variables are atoms of the theory
      // environment here: they are declared beside the concrete model.
      SymbTable_ptr st = cst(c);
      // The layer spans both rounds of the loop, as each round makes its own theory encoder and
      // commits this layer to it. The encoders are gone before the layer is.
      AbstractionTempLayer copies(st, ABSTRACTION_HYBRID_ABSTRACT_LAYERS, SYMB_LAYER_POS_TOP);
      E2E_declare_from_layer_class(ast(c), ABSTRACTION_MODEL_CLASS, st, copies.get());
      copies.commit(BASE_ENC(MarvoEnv_get_bool_enc(concrete)));
      copies.commit(BASE_ENC(MarvoEnv_get_bdd_enc(concrete)));
      for (int i : {kTrans, kInit}) {
        result.bdd[i] = opts.partitioning ? qe_bddarray_backjumping(c, built.array[i], formulas[i], opts.dagostino)
                                          : qe_monolithic_backjumping(c, built.bdd[i], formulas[i], opts.dagostino);
      }
    } else {
      for (int i : {kTrans, kInit}) {
        // Without backjumping the dagostino option reaches only the walk over arrays; the
        // monolithic one does not take it.
        result.bdd[i] =
            opts.partitioning ? qe_bddarray(c, built.array[i], opts.dagostino) : qe_monolithic(c, built.bdd[i]);
      }
    }
  }
  // The two diagrams are only lent, since result frees them on return. The justice and compassion
  // lists start out new, with nothing taken from the concrete machine.
  return abstraction_bddfsm_from_bdd(abstract, result.bdd[kInit], result.bdd[kTrans], JusticeList_create(add),
                                     CompassionList_create(add));
}

bdd_handle Abstraction_Hybrid_bdd_from_expr(QeHybridOpts, MarvoEnv_ptr, MarvoEnv_ptr, BiMap_ptr, NodeList_ptr,
                                            node_ptr) {
  return nullptr;
}

// Sets up the two timers under the names that the entry point uses with its concrete environment.
void abstraction_hybrid_init_benchmark(MarvoEnv_ptr env) {
  Qe_utils_init_timer(env, ABSTRACTION_HYBRID_TIMER_BA2BDD);
  Qe_utils_init_timer(env, ABSTRACTION_HYBRID_TIMER_QE);
}

void abstraction_hybrid_quit_benchmark(MarvoEnv_ptr env) {
  Qe_utils_quit_timer(env, ABSTRACTION_HYBRID_TIMER_BA2BDD);
  Qe_utils_quit_timer(env, ABSTRACTION_HYBRID_TIMER_QE);
}

void Abstraction_Hybrid_print_benchmark(MarvoEnv_ptr env, std::FILE* file) {
  Qe_utils_print_timer(env, ABSTRACTION_HYBRID_TIMER_BA2BDD, file);
  Qe_utils_print_timer(env, ABSTRACTION_HYBRID_TIMER_QE, file);
}

void abstraction_hybrid_init_opts(OptsHandler_ptr) {}
void abstraction_hybrid_quit_opts(OptsHandler_ptr) {}
