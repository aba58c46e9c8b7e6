// The anonymised model writer. Expressions are prepared as by the flat
// model writer (flattened in their context, DEFINE chains cut, shared
// sub-expressions named) and only then anonymised, so that the names the
// sharing introduces are anonymised as well. Nothing the model's author
// chose is written as it was: not the property names, not the enumeration
// values, not the input file's path.
#include "checker/core/compile/compileWriteObfuscated.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileWrite_int.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"

namespace {

struct ObWriter {
  CompileWriterCtx ctx;
  NodeAnonymizerBase_ptr anon = nullptr;

  MasterPrinter_ptr printer() const { return MarvoEnv_get_wff_printer(ctx.env); }
  OptsHandler_ptr opts() const { return MarvoEnv_get_opts_handler(ctx.env); }
  void text(const char* t) { std::fputs(t, ctx.out); }
  node_ptr hide(node_ptr e) { return NodeAnonymizerBase_map_expr(anon, e); }
  // Anonymised, then printed.
  void node(node_ptr e) { print_node(printer(), ctx.out, hide(e)); }

  // The two tables are set up only when the daggifier is enabled. Each call can add definitions to
  // ctx.defines, so no call may come after dag_defines has printed them.
  node_ptr share(node_ptr e) { return Compile_convert_to_dag(ctx.env, ctx.st, e, ctx.dag_info, ctx.defines); }
  // A CONTEXT node carries the context in car and the expression in cdr, and names can be resolved
  // only with the two together. Flattening therefore comes first, then the cutting of define
  // chains, and sharing last, on the final shape of the expression. With a Nil context and no
  // forced flattening the node passes on as it is.
  node_ptr prepare_full(node_ptr e) {
    if (e != Nil && node_get_type(e) == CONTEXT && (car(e) != Nil || ctx.force_flattening)) {
      e = Compile_FlattenSexp(ctx.st, cdr(e), car(e));
    }
    return share(compile_get_rid_of_define_chain(&ctx, e));
  }

  // Enumeration values are printed through node, so they get the same replacements as in the
  // expressions. Arrays recurse into their element type: two levels give "array 0..3 of array 0..1
  // of " followed by the innermost type.
  void type(SymbType_ptr t) {
    if (SymbType_get_tag(t) == TAG_ENUM) {
      text("{");
      for (node_ptr l = SymbType_get_enum_type_values(t); l != Nil; l = cdr(l)) {
        node(car(l));
        if (cdr(l) != Nil) text(", ");
      }
      text("}");
    } else if (SymbType_is_array(t)) {
      std::fprintf(ctx.out, "array %d..%d of ", SymbType_get_array_lower_bound(t), SymbType_get_array_upper_bound(t));
      type(SymbType_get_array_subtype(t));
    } else {
      SymbType_print(t, printer(), ctx.out);
    }
  }

  // The outermost variable array an element belongs to, or null.
  node_ptr enclosing_array(node_ptr var) {
    node_ptr array = Nil;
    // Climbs from an element towards its root for as long as the parent is a variable array. For
    // x[1][2] the first step finds x[1], the second finds x, and x is returned, because x itself
    // is no ARRAY node.
    for (node_ptr n = var; n != Nil && node_get_type(n) == ARRAY && SymbTable_is_symbol_variable_array(ctx.st, car(n));
         n = car(n)) {
      array = car(n);
    }
    return array;
  }

  void vars(SymbLayer_ptr layer, unsigned mask) {
    SymbTable_ptr st = ctx.st;
    SymbLayerIter it;
    int previous = -1;
    std::set<node_ptr> arrays;
    for (SymbLayer_gen_iter(layer, &it, mask); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      node_ptr var = SymbLayer_iter_get_symbol(layer, &it);
      if (!SymbTable_is_symbol_var(st, var)) continue;
      const int kind = SymbTable_is_symbol_state_var(st, var) ? 0 : SymbTable_is_symbol_frozen_var(st, var) ? 1 : 2;
      if (kind != previous) text(kind == 0 ? "VAR\n" : kind == 1 ? "FROZENVAR\n" : "IVAR\n");
      previous = kind;
      node_ptr array = enclosing_array(var);
      // The layer lists the elements of an array, but the array is declared as a whole. For x[0],
      // x[1] and x[2] the first element prints the declaration of x with its array type, and the
      // other two are skipped here.
      if (array != Nil && !arrays.insert(array).second) continue;
      node(array != Nil ? array : var);
      text(" : ");
      type(array != Nil ? SymbTable_get_variable_array_type(st, array) : SymbTable_get_var_type(st, var));
      text(";\n");
    }
    text("\n");
  }

  void functions(SymbLayer_ptr layer, std::set<node_ptr>* written) {
    SymbLayerIter it;
    bool any = false;
    for (SymbLayer_gen_iter(layer, &it, STT_FUNCTION); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr fun = SymbLayer_iter_get_symbol(layer, &it);
      any = true;
      // The set is shared by the calls for all layers, so a function found in two of them is
      // declared once. any is already set at this point, so the closing blank line appears even if
      // all functions were skipped.
      if (!written->insert(fun).second) continue;
      NFunction_ptr signature = SymbType_get_nfunction_type(SymbTable_get_function_type(ctx.st, fun));
      text("FUN\n");
      node(fun);
      text(" : ");
      NodeList_ptr args = NFunction_get_args(signature);
      bool first = true;
      // Argument types are joined by stars and followed by the result type: two arguments A and B
      // with result C read "A * B -> C".
      for (ListIter a = NodeList_get_first_iter(args); !ListIter_is_end(a); a = ListIter_get_next(a)) {
        if (!first) text(" * ");
        first = false;
        type(reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(args, a)));
      }
      text(" -> ");
      type(NFunction_get_return_type(signature));
      text(";\n");
    }
    if (any) text("\n");
  }

  // The array define an element a[i] of a DEFINE belongs to, or null.
  node_ptr defined_array_of(node_ptr define) {
    SymbTable_ptr st = ctx.st;
    if (node_get_type(define) != ARRAY) return Nil;
    node_ptr array = car(define);
    node_ptr index = cdr(define);
    // Only a constant index into a known array define qualifies; for anything else the define is
    // written under its own name.
    if (!SymbTable_is_symbol_array_define(st, array) || index == Nil || node_get_type(index) != NUMBER) return Nil;
    int count = 0;
    node_ptr body = SymbTable_get_array_define_body(st, array);
    // A body that is no ARRAY_DEF leaves count at 0, so no index can match.
    if (body != Nil && node_get_type(body) == ARRAY_DEF) {
      for (node_ptr l = car(body); l != Nil; l = cdr(l)) ++count;
    }
    const int i = node_get_int(index);
    // The index must lie within the body. With three entries, a[0] to a[2] give a, while a[3] and
    // a[-1] give Nil.
    return i >= 0 && i < count ? array : Nil;
  }

  void defines(SymbLayer_ptr layer) {
    SymbTable_ptr st = ctx.st;
    SymbLayerIter it;
    std::vector<node_ptr> found;
    for (SymbLayer_gen_iter(layer, &it, STT_DEFINE); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      // The symbols are gathered first, so the walk over the layer is finished before any body is
      // flattened or shared.
      found.push_back(SymbLayer_iter_get_symbol(layer, &it));
    }
    if (found.empty()) return;
    text("DEFINE\n");
    std::set<node_ptr> written_arrays;  // this layer's array defines already written
    for (node_ptr define : found) {
      // Climbs through nested arrays to the outermost one: m[1][0] leads to m[1] and then to m,
      // whose body covers all the elements.
      node_ptr array = defined_array_of(define);
      while (array != Nil && defined_array_of(array) != Nil) array = defined_array_of(array);
      node_ptr context = SymbTable_get_define_context(st, define);
      if (array != Nil) {
        // The first element that leads to an array writes it whole; its other elements add
        // nothing.
        if (!written_arrays.insert(array).second) continue;
        node_ptr body = SymbTable_get_array_define_body(st, array);
        if (context != Nil || ctx.force_flattening) body = Compile_FlattenSexp(st, body, context);
        node(array);
        text(" := ");
        // An array body has its own printer, so it does not pass through node and has to be
        // anonymised explicitly here.
        Compile_print_array_define(ctx.env, ctx.out, hide(body));
      } else {
        node_ptr body = SymbTable_get_define_body(st, define);
        if (context != Nil || ctx.force_flattening) body = Compile_FlattenSexp(st, body, context);
        // Chains are resolved before sharing, so that sharing works on the final body.
        body = CompileFlatten_resolve_define_chains(st, body, Nil);
        node(define);
        text(" := ");
        node(share(body));
      }
      text(";\n");
    }
    text("\n");
  }

  // Goes through the whole symbol table, not just the layers being written. Only plain and dotted
  // names are listed; constants of any other node type are left out. Two constants a and b give
  // "CONSTANTS", then "a, b ;" with replaced names, and with none the section is missing
  // altogether.
  void constants() {
    SymbTable_ptr st = ctx.st;
    SymbTableIter it;
    bool any = false;
    for (SymbTable_gen_iter(st, &it, STT_CONSTANT); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
      node_ptr c = SymbTable_iter_get_symbol(st, &it);
      if (node_get_type(c) != ATOM && node_get_type(c) != DOT) continue;
      text(any ? ", " : "CONSTANTS\n ");
      node(c);
      any = true;
    }
    if (any) text(" ;\n\n");
  }

  void assignments(SymbLayer_ptr layer) {
    NodeMgr_ptr nodes = node_env_node_mgr(ctx.env);
    std::vector<node_ptr> found;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, STT_STATE_VAR | STT_INPUT_VAR | STT_FROZEN_VAR);
         !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      found.push_back(SymbLayer_iter_get_symbol(layer, &it));
    }
    for (node_ptr x : found) {
      // The three possible targets in the order they are printed: init(x), x and next(x). The same
      // nodes serve as lookup keys and as the left sides of the assignments.
      node_ptr keys[3] = {NodeMgr_find_node(nodes, SMALLINIT, x, Nil), x, NodeMgr_find_node(nodes, NEXT, x, Nil)};
      node_ptr values[3];
      bool any = false;
      for (int i = 0; i < 3; ++i) {
        values[i] = compile_get_rid_of_define_chain(&ctx, FlatHierarchy_lookup_assign(ctx.fh, keys[i]));
        any = any || values[i] != Nil;
      }
      // A variable without any assignment prints nothing. One with init and next but no plain
      // assignment gets a single ASSIGN section with two lines.
      if (!any) continue;
      text("ASSIGN\n");
      for (int i = 0; i < 3; ++i) {
        if (values[i] == Nil) continue;
        node(keys[i]);
        text(" := ");
        node(share(values[i]));
        text(";\n");
      }
      text("\n");
    }
    text("\n");
  }

  // Nil is not true here; callers deal with it separately.
  static bool is_true(node_ptr e) { return e != Nil && node_get_type(e) == TRUE; }

  // Prints a conjunction as one section per conjunct, so AND(p, AND(TRUE, q)) under INIT gives two
  // sections, for p and q. The split follows only CONS and AND nodes: a conjunction inside a
  // CONTEXT node is printed whole. A TRUE conjunct prints nothing but still yields true, so the
  // caller adds its blank line; only a constraint made up entirely of Nil yields false.
  bool split_constraint(const char* keyword, node_ptr e) {
    if (e == Nil) return false;
    const int k = node_get_type(e);
    if (k == CONS || k == AND) {
      // The halves are evaluated separately so that the second is printed whatever the first
      // returned.
      const bool left = split_constraint(keyword, car(e));
      const bool right = split_constraint(keyword, cdr(e));
      return left || right;
    }
    if (is_true(e)) return true;
    text(keyword);
    text(" ");
    node(prepare_full(e));
    text("\n\n");
    return true;
  }

  void justice() {
    // Without any compassion constraint the older keyword form FAIRNESS is used for the whole
    // list; otherwise it is JUSTICE.
    const char* keyword = FlatHierarchy_get_compassion(ctx.fh) != Nil ? "JUSTICE\n" : "FAIRNESS\n";
    for (node_ptr l = FlatHierarchy_get_justice(ctx.fh); l != Nil; l = cdr(l)) {
      node_ptr e = car(l);
      if (e == Nil || is_true(e)) continue;
      text(keyword);
      text(" ");
      node(prepare_full(e));
      text("\n\n");
      text("\n");
    }
  }

  void compassion() {
    node_ptr list = FlatHierarchy_get_compassion(ctx.fh);
    // Each element is a pair, printed as two formulas in one pair of parentheses; the final blank
    // line depends on the list being non-empty.
    for (node_ptr l = list; l != Nil; l = cdr(l)) {
      text("COMPASSION\n (");
      node(share(car(car(l))));
      text(", ");
      node(share(cdr(car(l))));
      text(")\n\n");
    }
    if (list != Nil) text("\n");
  }

  // The property name is anonymised like any identifier: it is the
  // author's own word.
  void property_head(node_ptr name) {
    // An unnamed property gets no NAME part; the formula then follows the keyword directly.
    if (name == Nil) return;
    text("NAME ");
    node(name);
    text(" := ");
  }

  // A list node is split like a constraint, while an entry has its formula in car and its name in
  // cdr. TRUE entries print nothing but count as present, so they still bring the caller's blank
  // line.
  bool spec_list(const char* keyword, node_ptr list) {
    if (list == Nil) return false;
    const int k = node_get_type(list);
    if (k == CONS || k == AND) {
      const bool left = spec_list(keyword, car(list));
      const bool right = spec_list(keyword, cdr(list));
      return left || right;
    }
    if (is_true(list)) return true;
    text(keyword);
    text(" ");
    property_head(cdr(list));
    node_ptr e = car(list);
    if (e != Nil && node_get_type(e) == CONTEXT && (car(e) != Nil || ctx.force_flattening)) {
      e = Compile_FlattenSexp(ctx.st, cdr(e), car(e));
    }
    node(share(e));
    text("\n\n");
    return true;
  }

  void psl_list(node_ptr list) {
    if (list == Nil) return;
    const int k = node_get_type(list);
    if (k == CONS || k == AND) {
      psl_list(car(list));
      psl_list(cdr(list));
      return;
    }
    // The entry starts behind comment dashes, as PSL properties are dumped for the reader and not
    // as a section of the model.
    text("-- PSLSPEC\n--   ");
    property_head(cdr(list));
    node(share(car(list)));
    text("\n\n");
  }

  // The shared sub-expression definitions in the order their names were
  // taken ("__expr" and a serial number), each anonymised whole.
  void dag_defines() {
    // The table has no useful order of its own, so the entries are copied out and sorted. An entry
    // holds the definition in car, with the introduced name on its left, and a counter in cdr.
    std::vector<node_ptr> entries;
    assoc_foreach(
        ctx.defines,
        [](void*, void* value, void* arg) -> assoc_retval {
          static_cast<std::vector<node_ptr>*>(arg)->push_back(static_cast<node_ptr>(value));
          return ASSOC_CONTINUE;
        },
        &entries);
    // Takes the number behind the prefix: "__expr12" gives 12, and a name no longer than the
    // prefix gives 0. A dotted name is first reduced to its last part. Comparing numbers matters,
    // because as text "__expr10" would sort before "__expr9".
    auto serial = [](node_ptr entry) {
      node_ptr name = car(car(entry));
      if (name != Nil && node_get_type(name) == DOT) name = cdr(name);
      const char* t = name != Nil && node_get_type(name) == ATOM
                          ? UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(name)))
                          : "";
      const size_t prefix = std::strlen("__expr");
      return std::strlen(t) > prefix ? std::atol(t + prefix) : 0L;
    };
    std::sort(entries.begin(), entries.end(), [&](node_ptr a, node_ptr b) { return serial(a) < serial(b); });
    const bool verbose = opt_verbose_level_gt(opts(), 0);
    NodeMgr_ptr nodes = node_env_node_mgr(ctx.env);
    bool first = true;
    for (node_ptr entry : entries) {
      // The counter leaves out the first occurrence, as the log line below adds 1 to it: a counter
      // of 2 is reported as 3 occurrences. Entries at 0 are not printed.
      if (NODE_TO_INT(cdr(entry)) == 0) continue;
      // The heading waits for the first entry that is really printed, so it is missing if all
      // counters are 0.
      if (first) text("-- Symbols introduced by the dumper:\n");
      first = false;
      text("DEFINE ");
      // The definition record is a fresh node: its parts go through the
      // anonymizer's memo, never its own address, which is reused once freed.
      node_ptr def = car(entry);
      print_node(printer(), ctx.out, NodeMgr_find_node(nodes, node_get_type(def), hide(car(def)), hide(cdr(def))));
      text(" ;\n\n");
      if (verbose) {
        Logger_log(MarvoEnv_get_logger(ctx.env), "-- occurrences: %d\n", NODE_TO_INT(cdr(entry)) + 1);
      }
    }
  }

  void write() {
    SymbTable_ptr st = ctx.st;
    text("-- Obfuscated and flattened FSM model\n-- Dumped layers are: ");
    for (const std::string& name : ctx.layer_names) std::fprintf(ctx.out, "%s ", name.c_str());
    text("\n\n");
    std::fprintf(ctx.out, "%s\n", ctx.fsm_name != nullptr ? ctx.fsm_name : "");

    // Each kind has its own counting function, so that vars is called only for a layer with at
    // least one such variable. The header line is printed regardless, even if the symbol table has
    // no layer of that name.
    struct VarPass {
      const char* header;
      unsigned mask;
      int (*count)(SymbLayer_ptr);
    } passes[] = {{"-- Input variables from layer '%s'\n", STT_INPUT_VAR, SymbLayer_get_input_vars_num},
                  {"-- State variables from layer '%s'\n", STT_STATE_VAR, SymbLayer_get_state_vars_num},
                  {"-- Frozen variables from layer '%s'\n", STT_FROZEN_VAR, SymbLayer_get_frozen_vars_num}};
    for (const VarPass& pass : passes) {
      for (const std::string& name : ctx.layer_names) {
        std::fprintf(ctx.out, pass.header, name.c_str());
        SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
        if (layer != nullptr && pass.count(layer) > 0) vars(layer, pass.mask);
      }
    }
    // Lives outside the loop so that it covers all layers; functions uses it to declare each
    // function once.
    std::set<node_ptr> written_functions;
    for (const std::string& name : ctx.layer_names) {
      std::fprintf(ctx.out, "-- Functions from layer '%s'\n", name.c_str());
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      if (layer != nullptr && SymbLayer_get_functions_num(layer) > 0) functions(layer, &written_functions);
    }
    for (const std::string& name : ctx.layer_names) {
      std::fprintf(ctx.out, "-- Defines from layer '%s'\n", name.c_str());
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      if (layer != nullptr) defines(layer);
    }
    if (!opt_backward_comp(opts())) constants();
    for (const std::string& name : ctx.layer_names) {
      std::fprintf(ctx.out, "-- Assignments from layer '%s'\n", name.c_str());
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      if (layer != nullptr) assignments(layer);
    }

    FlatHierarchy_ptr fh = ctx.fh;
    if (split_constraint("INIT\n", FlatHierarchy_get_init(fh))) text("\n");
    if (split_constraint("INVAR\n", FlatHierarchy_get_invar(fh))) text("\n");
    if (split_constraint("TRANS\n", FlatHierarchy_get_trans(fh))) text("\n");
    if (split_constraint("URGENT\n", FlatHierarchy_get_urgent(fh))) text("\n");
    justice();
    compassion();

    if (spec_list("CTLSPEC\n", FlatHierarchy_get_spec(fh))) text("\n");
    if (spec_list("COMPUTE\n", FlatHierarchy_get_compute(fh))) text("\n");
    if (spec_list("LTLSPEC\n", FlatHierarchy_get_ltlspec(fh))) text("\n");
    if (spec_list("INVARSPEC\n", FlatHierarchy_get_invarspec(fh))) text("\n");
    if (FlatHierarchy_get_pslspec(fh) != Nil) {
      auto streams = MarvoEnv_get_stream_mgr(ctx.env);
      StreamMgr_print_error(streams, "\n********   WARNING   ********\n");
      StreamMgr_print_error(streams,
                            "This version does not support the flattening of PSL properties.\n"
                            "However, for user's convenience all the PSL properties will be dumped\n"
                            "as comments in the output file.\n");
      StreamMgr_print_error(streams, "******** END WARNING ********\n\n");
      text(
          "--- Dumping of PSL properties is not supported by this version of the system.\n"
          "--- However, the PSL properties had been dumped here for user's convenience,\n"
          "--- as the occurred in the original model. \n");
      psl_list(FlatHierarchy_get_pslspec(fh));
    }
    // Must stay the last step: the properties above can still add entries to the table or raise
    // their counters.
    if (ctx.defines != nullptr) dag_defines();
  }
};

// The per-call tables, released on every exit.
class ObWriterTables {
 public:
  // The chain cache is needed in every case, so it is made here; the two sharing tables are made
  // by the caller only if the daggifier is enabled.
  explicit ObWriterTables(CompileWriterCtx* ctx) : ctx_(ctx) { ctx_->chain_cache = new_assoc(); }
  ~ObWriterTables() {
    // This call works on the contents of the tables and therefore comes before they are freed.
    // Clearing the fields afterwards leaves no pointer to a freed table in the context.
    if (ctx_->dag_info != nullptr || ctx_->defines != nullptr) {
      Compile_destroy_dag_info(ctx_->env, ctx_->dag_info, ctx_->defines);
    }
    if (ctx_->dag_info != nullptr) free_assoc(ctx_->dag_info);
    if (ctx_->defines != nullptr) free_assoc(ctx_->defines);
    free_assoc(ctx_->chain_cache);
    ctx_->dag_info = ctx_->defines = ctx_->chain_cache = nullptr;
  }
  // A copy would free the same tables a second time.
  ObWriterTables(const ObWriterTables&) = delete;
  ObWriterTables& operator=(const ObWriterTables&) = delete;

 private:
  // Borrowed: the context has to outlive this object.
  CompileWriterCtx* ctx_;
};

}  // namespace

// Writes the model to out and, if map_file is given, the name map to that file. The return value
// is the status of writing the map and stays 0 when no map is written. The anonymizer belongs to
// the caller.
int Compile_WriteObfuscatedFlattenModel(MarvoEnv_ptr env, std::FILE* out, SymbTable_ptr st, const char** layer_names,
                                        const char* fsm_name, FlatHierarchy_ptr fh, const char* map_file,
                                        bool force_flattening, NodeAnonymizerBase_ptr anonymizer) {
  ObWriter w;
  w.anon = anonymizer;
  w.ctx.env = env;
  w.ctx.st = st;
  w.ctx.out = out;
  w.ctx.force_flattening = force_flattening;
  w.ctx.fsm_name = fsm_name;
  w.ctx.fh = fh;
  // The names are copied, and the array ends at a null entry. A null array is accepted and means
  // no layers.
  for (const char** l = layer_names; l != nullptr && *l != nullptr; ++l) w.ctx.layer_names.emplace_back(*l);
  OptsHandler_ptr opts = w.opts();
  int status = 0;
  {
    // The inner block ends the life of the tables before the function returns, while w still
    // exists; status sits outside so that it survives the block.
    ObWriterTables tables(&w.ctx);
    // This counter is shared between writings, so it starts again at 0 for this one.
    compile_dag_hits = 0;
    if (opt_is_daggifier_enabled(opts)) {
      // The analysis of the hierarchy precedes write, because share consults its result from the
      // first expression on.
      w.ctx.dag_info = compile_create_dag_info_from_hierarchy(&w.ctx);
      w.ctx.defines = new_assoc();
    }
    w.write();
    std::fflush(out);
    // The map is complete only after write, since the names are collected as they are printed. An
    // empty map produces no file.
    if (map_file != nullptr && !NodeAnonymizerBase_is_map_empty(anonymizer)) {
      status = NodeAnonymizerBase_print_map_to_file(anonymizer, map_file);
    }
    // The statistics read ctx.defines, so they have to be printed inside the block, before the
    // tables are freed.
    if (w.ctx.defines != nullptr && opt_get_daggifier_statistics(opts))
      compile_print_dag_statistics(env, w.ctx.defines);
  }
  return status;
}
