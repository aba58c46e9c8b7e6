// Localisation of a module hierarchy to a set of symbols, and the check
// that runs it over the subsets of a model's variables.
//
// Every declaration, assignment, constraint and property of the source
// hierarchy is indexed once by the flattened symbols it mentions; a work
// list of symbols then pulls in what each needs, until nothing new comes,
// and the new hierarchy keeps, per instance and in source order, the
// entries that were pulled in.
#include "extension/core/compile/TavoxHrcLocalize.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/hrc/HrcNode_private.h"
#include "checker/core/hrc/hrcPrefixUtils.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/ord/ParserOrd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/compile/TavoxSymbTable.h"
#include "kit/OutputFile.h"
#include "kit/Owned.h"

namespace {

// The lists of a node that localisation looks at, with whether the node
// owns their cells (a kept cell is then copied, the new node owning its
// copy).
struct ListKind {
  int list;
  bool owned;
};
constexpr ListKind kDeclarations[] = {
    {HRC_STATE_VARS, true}, {HRC_INPUT_VARS, true},    {HRC_FROZEN_VARS, true},
    {HRC_DEFINES, true},    {HRC_ARRAY_DEFINES, true},
};
constexpr int kAssignments[] = {HRC_INIT_ASSIGNS, HRC_INVAR_ASSIGNS, HRC_NEXT_ASSIGNS};
// Constraints by the kind of their section, then properties.
constexpr int kConstraintKinds[] = {INIT, TRANS, INVAR, COMPASSION, JUSTICE};
constexpr int kPropertyLists[] = {HRC_CTL_PROPS, HRC_LTL_PROPS, HRC_PSL_PROPS, HRC_INVAR_PROPS, HRC_COMPUTE_PROPS};

enum class SymbolKind { Variable, Define, Parameter };

// One assignment, constraint or property: a source cell of a node's list,
// the symbols whose localisation selects it, and the symbols it reads.
struct Element {
  HrcNode_ptr node;
  int list;
  node_ptr cell;
  std::vector<node_ptr> mentions;
  std::vector<node_ptr> reads;
};

struct Declaration {
  HrcNode_ptr node;
  int list;
  node_ptr cell;
};

class Localizer {
 public:
  Localizer(HrcNode_ptr top, bool close_cone)
      : env_(EnvObject_get_environment(ENV_OBJECT(top))),
        nodes_(MarvoEnv_get_node_mgr(env_)),
        st_(HrcNode_get_symbol_table(top)),
        close_cone_(close_cone),
        top_(top),
        resolver_(ResolveSymbol_create()) {
    index_node(top_, Nil);
  }
  ~Localizer() { ResolveSymbol_destroy(resolver_); }
  Localizer(const Localizer&) = delete;
  Localizer& operator=(const Localizer&) = delete;

  // The requested symbols: instance names stand for everything declared at
  // or below the instance, array elements for their arrays.
  void request(node_ptr symbol) {
    node_ptr name = base_of(normalize(symbol));
    if (instances_.count(name) != 0) {
      for (const auto& [declared, where] : declarations_) {
        if (hrc_prefix_utils_is_subprefix(name, declared)) push(declared, true);
      }
      for (const auto& [formal, where] : formals_) {
        if (hrc_prefix_utils_is_subprefix(name, formal)) push(formal, true);
      }
      return;
    }
    kind_of(name);  // an unknown name is reported here
    push(name, true);
  }

  // Runs the work list to its end and builds the new hierarchy.
  HrcNode_ptr run() {
    while (!work_.empty()) {
      auto [symbol, full] = work_.front();
      work_.pop_front();
      process(symbol, full);
    }
    if (needed_.empty()) return nullptr;
    return build();
  }

 private:
  // ------------------------------------------------------------ indexing

  void index_node(HrcNode_ptr node, node_ptr context) {
    order_.push_back(node);
    context_[node] = context;
    if (context != Nil) instances_[context] = node;
    // The formal parameters of an instance are names in its own context.
    int position = 0;
    for (node_ptr formal : Olist_range<node_ptr>(HrcNode_get_formal_parameters_iter(node))) {
      formals_[flatten_name(context, car(formal))] = {node, position++};
    }
    for (const ListKind& kind : kDeclarations) {
      for (node_ptr cell : Olist_range<node_ptr>(Olist_first(node->lists[kind.list]))) {
        declarations_[flatten_name(context, car(cell))] = {node, kind.list, cell};
      }
    }
    for (int list : kAssignments) {
      for (node_ptr cell : Olist_range<node_ptr>(Olist_first(node->lists[list]))) {
        Element e{node, list, cell, symbols(car(cell), context), {}};
        e.reads = e.mentions;
        append(e.reads, symbols(cdr(cell), context));
        add_element(std::move(e));
      }
    }
    for (int kind : kConstraintKinds) {
      const int list = constraint_list(kind);
      for (node_ptr cell : Olist_range<node_ptr>(Olist_first(node->lists[list]))) {
        Element e{node, list, cell, {}, {}};
        if (kind == COMPASSION) {
          e.mentions = symbols(car(cell), context);
          append(e.mentions, symbols(cdr(cell), context));
        } else {
          e.mentions = symbols(cell, context);
        }
        e.reads = e.mentions;
        add_element(std::move(e));
      }
    }
    for (int list : kPropertyLists) {
      for (node_ptr cell : Olist_range<node_ptr>(Olist_first(node->lists[list]))) {
        Element e{node, list, cell, symbols(car(cell), context), {}};
        e.reads = e.mentions;
        add_element(std::move(e));
      }
    }
    // The children in the order they were declared.
    for (HrcNode_ptr child : children_of(node)) {
      index_node(child, flatten_name(context, HrcNode_get_instance_name(child)));
    }
  }

  void add_element(Element e) {
    const int at = (int)elements_.size();
    for (node_ptr s : e.mentions) mentioned_by_[s].push_back(at);
    elements_.push_back(std::move(e));
  }

  int constraint_list(int kind) {
    switch (kind) {
      case INIT:
        return HRC_INIT_EXPRS;
      case TRANS:
        return HRC_TRANS_EXPRS;
      case INVAR:
        return HRC_INVAR_EXPRS;
      case COMPASSION:
        return HRC_COMPASSION;
      case JUSTICE:
        return HRC_JUSTICE;
      default:
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "Undefined constraint type %d\n\"", kind);
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "\"\n");
        ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
    }
  }

  // ------------------------------------------------------------ symbols

  // The flattened symbols an expression depends on, in the order first
  // met: names resolved in the context, defines with the symbols of their
  // bodies, parameters with those of their actual parameters.
  std::vector<node_ptr> symbols(node_ptr expr, node_ptr context) {
    std::vector<node_ptr> out;
    std::unordered_set<node_ptr> seen;
    collect(normalize(expr), context, out, seen);
    return out;
  }

  void collect(node_ptr e, node_ptr context, std::vector<node_ptr>& out, std::unordered_set<node_ptr>& seen) {
    if (e == Nil) return;
    // The same expression in the same context gives the same symbols.
    node_ptr key = NodeMgr_find_node(nodes_, CONTEXT, context, e);
    if (!seen.insert(key).second) return;
    switch (node_get_type(e)) {
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case TRUE:
      case FALSE:
      case FAILURE:
      case BOOLEAN:
      case SELF:
        return;
      case CONTEXT:
        collect(cdr(e), CompileFlatten_concat_contexts(env_, context, car(e)), out, seen);
        return;
      case ARRAY:
        // An element stands for its whole array: its base and its index.
        collect(car(e), context, out, seen);
        collect(cdr(e), context, out, seen);
        return;
      case ATOM:
      case DOT: {
        node_ptr name = ResolveSymbol_resolve(resolver_, st_, e, context);
        if (ResolveSymbol_is_constant(resolver_)) return;
        if (!ResolveSymbol_is_defined(resolver_)) undefined(NodeMgr_find_node(nodes_, DOT, context, e));
        name = normalize(name);
        out.push_back(name);
        if (SymbTable_is_symbol_parameter(st_, name)) {
          collect(normalize(SymbTable_get_actual_parameter(st_, name)),
                  SymbTable_get_actual_parameter_context(st_, name), out, seen);
        } else if (SymbTable_is_symbol_define(st_, name)) {
          for (node_ptr s : define_symbols(name)) {
            if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
          }
        } else if (SymbTable_is_symbol_array_define(st_, name)) {
          collect(normalize(SymbTable_get_array_define_body(st_, name)), SymbTable_get_array_define_context(st_, name),
                  out, seen);
        }
        return;
      }
      default:
        collect(car(e), context, out, seen);
        collect(cdr(e), context, out, seen);
    }
  }

  const std::vector<node_ptr>& define_symbols(node_ptr define) {
    auto hit = define_symbols_.find(define);
    if (hit != define_symbols_.end()) return hit->second;
    std::vector<node_ptr> s =
        symbols(SymbTable_get_define_body(st_, define), SymbTable_get_define_context(st_, define));
    return define_symbols_.emplace(define, std::move(s)).first->second;
  }

  SymbolKind kind_of(node_ptr name) {
    if (SymbTable_is_symbol_var(st_, name) || SymbTable_is_symbol_variable_array(st_, name)) {
      return SymbolKind::Variable;
    }
    if (SymbTable_is_symbol_define(st_, name) || SymbTable_is_symbol_array_define(st_, name)) {
      return SymbolKind::Define;
    }
    if (SymbTable_is_symbol_parameter(st_, name)) return SymbolKind::Parameter;
    undefined(name);
  }

  [[noreturn]] void undefined(node_ptr name) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
    StreamMgr_print_error(streams, "HrcLocalization: Undefined symbol \"");
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env_), "%N", name);
    StreamMgr_print_error(streams, "\"\n");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
  }

  // ------------------------------------------------------------ closure

  void push(node_ptr symbol, bool full) { work_.emplace_back(symbol, full); }

  // A symbol found as a dependency: defines are always localised; variables
  // only with the close-cone flag, else declared; parameters keep their
  // actual parameter in the instance's parent.
  void depend(node_ptr symbol) {
    switch (kind_of(symbol)) {
      case SymbolKind::Variable:
        push(symbol, close_cone_);
        break;
      case SymbolKind::Define:
        push(symbol, true);
        break;
      case SymbolKind::Parameter:
        push(symbol, false);
        break;
    }
  }

  void process(node_ptr symbol, bool full) {
    if (declared_.insert(symbol).second) declare(symbol);
    if (!full || !localised_.insert(symbol).second) return;
    auto selected = mentioned_by_.find(symbol);
    if (selected == mentioned_by_.end()) return;
    // A copy: choosing an element may not reach this map, but stays safe
    // if it did.
    const std::vector<int> indices = selected->second;
    for (int i : indices) {
      const Element& e = elements_[i];
      if (!chosen_[e.node].insert(e.cell).second) continue;
      need(e.node);
      for (node_ptr s : e.reads) depend(s);
    }
  }

  void declare(node_ptr symbol) {
    auto formal = formals_.find(symbol);
    if (formal != formals_.end()) {
      auto [instance, position] = formal->second;
      need(instance);
      if (!kept_formals_[instance].insert(position).second) return;
      // The actual parameter, in the context of the instance's parent.
      node_ptr actual = Nil;
      int at = 0;
      for (node_ptr cell : Olist_range<node_ptr>(HrcNode_get_actual_parameters_iter(instance))) {
        if (at++ == position) actual = car(cell);
      }
      for (node_ptr s : symbols(actual, context_[HrcNode_get_parent(instance)])) depend(s);
      return;
    }
    auto where = declarations_.find(symbol);
    if (where == declarations_.end()) return;  // declared by no module of the tree (processes)
    const Declaration& d = where->second;
    need(d.node);
    chosen_[d.node].insert(d.cell);
    if (d.list == HRC_DEFINES || d.list == HRC_ARRAY_DEFINES) {
      node_ptr body = cdr(d.cell);
      for (node_ptr s : symbols(body, context_[d.node])) {
        if (s != symbol) depend(s);
      }
    }
  }

  // The node and its ancestors get new nodes, so that the new nodes form a
  // chain up to the top.
  void need(HrcNode_ptr node) {
    for (HrcNode_ptr n = node; n != nullptr && needed_.insert(n).second; n = HrcNode_get_parent(n)) {
    }
  }

  // ------------------------------------------------------------ building

  HrcNode_ptr build() {
    std::unordered_map<HrcNode_ptr, HrcNode_ptr> made;
    // Owned by the result from the first node on: a report on the way
    // leaves nothing behind.
    teld::Owned<HrcNode_destroy_recur> result;
    for (HrcNode_ptr source : order_) {
      if (needed_.count(source) == 0) continue;
      HrcNode_ptr copy = build_node(source);
      made[source] = copy;
      if (source == top_) {
        result.reset(copy);
      } else {
        HrcNode_link_nodes(made.at(HrcNode_get_parent(source)), copy);
      }
    }
    HrcNode_ptr top = result.get();
    // The top declares every constant of the table that is a name.
    Olist_ptr constants = Olist_create();
    SymbTableIter it;
    for (SymbTable_gen_iter(st_, &it, STT_CONSTANT); !SymbTable_iter_is_end(st_, &it); SymbTable_iter_next(st_, &it)) {
      node_ptr c = SymbTable_iter_get_symbol(st_, &it);
      if (node_get_type(c) == ATOM || node_get_type(c) == DOT) Olist_append(constants, c);
    }
    HrcNode_replace_constants(top, constants);
    return result.release();
  }

  HrcNode_ptr build_node(HrcNode_ptr source) {
    // The name first: two instances that would share it are reported, and
    // nothing is made yet then.
    node_ptr module_name = hrc_prefix_utils_assign_module_name(source, context_[source]);
    HrcNode_ptr copy = HrcNode_create(env_);
    HrcNode_set_name(copy, module_name);
    HrcNode_set_instance_name(copy, HrcNode_get_instance_name(source));
    HrcNode_set_symbol_table(copy, st_);
    HrcNode_set_lineno(copy, HrcNode_get_lineno(source));
    for (node_ptr c : Olist_range<node_ptr>(HrcNode_get_constants_iter(source))) {
      HrcNode_add_constants(copy, NodeMgr_cons(nodes_, c, Nil));
    }
    // Formal and actual parameters pair by position.
    const std::unordered_set<int>& kept = kept_formals_[source];
    int position = 0;
    for (node_ptr cell : Olist_range<node_ptr>(HrcNode_get_formal_parameters_iter(source))) {
      if (kept.count(position++) != 0) HrcNode_add_formal_parameter(copy, copy_cell(cell));
    }
    position = 0;
    for (node_ptr cell : Olist_range<node_ptr>(HrcNode_get_actual_parameters_iter(source))) {
      if (kept.count(position++) != 0) HrcNode_add_actual_parameter(copy, copy_cell(cell));
    }
    const std::unordered_set<node_ptr>& chosen = chosen_[source];
    auto keep = [&](int list, bool owned, auto add) {
      for (node_ptr cell : Olist_range<node_ptr>(Olist_first(source->lists[list]))) {
        if (chosen.count(cell) != 0) add(copy, owned ? copy_cell(cell) : cell);
      }
    };
    keep(HRC_STATE_VARS, true, HrcNode_add_state_variable);
    keep(HRC_INPUT_VARS, true, HrcNode_add_input_variable);
    keep(HRC_FROZEN_VARS, true, HrcNode_add_frozen_variable);
    keep(HRC_DEFINES, true, HrcNode_add_define);
    keep(HRC_ARRAY_DEFINES, true, HrcNode_add_array_define);
    keep(HRC_INIT_ASSIGNS, true, HrcNode_add_init_assign_expr);
    keep(HRC_INVAR_ASSIGNS, true, HrcNode_add_invar_assign_expr);
    keep(HRC_NEXT_ASSIGNS, true, HrcNode_add_next_assign_expr);
    keep(HRC_INIT_EXPRS, false, HrcNode_add_init_expr);
    keep(HRC_INVAR_EXPRS, false, HrcNode_add_invar_expr);
    keep(HRC_TRANS_EXPRS, false, HrcNode_add_trans_expr);
    keep(HRC_JUSTICE, false, HrcNode_add_justice_expr);
    keep(HRC_COMPASSION, true, HrcNode_add_compassion_expr);
    keep(HRC_CTL_PROPS, false, HrcNode_add_ctl_property_expr);
    keep(HRC_LTL_PROPS, false, HrcNode_add_ltl_property_expr);
    keep(HRC_PSL_PROPS, false, HrcNode_add_psl_property_expr);
    keep(HRC_INVAR_PROPS, false, HrcNode_add_invar_property_expr);
    keep(HRC_COMPUTE_PROPS, false, HrcNode_add_compute_property_expr);
    return copy;
  }

  node_ptr copy_cell(node_ptr cell) {
    return NodeMgr_new_lined_node(nodes_, node_get_type(cell), car(cell), cdr(cell), node_get_lineno(cell));
  }

  // ------------------------------------------------------------ helpers

  static std::vector<HrcNode_ptr> children_of(HrcNode_ptr node) {
    std::vector<HrcNode_ptr> out;
    Siter it;
    SLIST_FOREACH(HrcNode_get_child_hrc_nodes(node), it) out.push_back(static_cast<HrcNode_ptr>(Siter_element(it)));
    std::reverse(out.begin(), out.end());  // the list holds the last added first
    return out;
  }

  node_ptr normalize(node_ptr n) { return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env_), n); }
  node_ptr flatten_name(node_ptr context, node_ptr name) {
    return normalize(CompileFlatten_concat_contexts(env_, context, name));
  }
  static node_ptr base_of(node_ptr name) {
    while (name != Nil && node_get_type(name) == ARRAY) name = car(name);
    return name;
  }
  static void append(std::vector<node_ptr>& into, const std::vector<node_ptr>& more) {
    for (node_ptr s : more) {
      if (std::find(into.begin(), into.end(), s) == into.end()) into.push_back(s);
    }
  }

  MarvoEnv_ptr env_;
  NodeMgr_ptr nodes_;
  SymbTable_ptr st_;
  bool close_cone_;
  HrcNode_ptr top_;
  ResolveSymbol_ptr resolver_;

  std::vector<HrcNode_ptr> order_;  // pre-order, children in declaration order
  std::unordered_map<HrcNode_ptr, node_ptr> context_;
  std::unordered_map<node_ptr, HrcNode_ptr> instances_;
  std::unordered_map<node_ptr, Declaration> declarations_;
  std::unordered_map<node_ptr, std::pair<HrcNode_ptr, int>> formals_;
  std::vector<Element> elements_;
  std::unordered_map<node_ptr, std::vector<int>> mentioned_by_;
  std::unordered_map<node_ptr, std::vector<node_ptr>> define_symbols_;

  std::deque<std::pair<node_ptr, bool>> work_;
  std::unordered_set<node_ptr> declared_;
  std::unordered_set<node_ptr> localised_;
  std::unordered_set<HrcNode_ptr> needed_;
  std::unordered_map<HrcNode_ptr, std::unordered_set<node_ptr>> chosen_;
  std::unordered_map<HrcNode_ptr, std::unordered_set<int>> kept_formals_;
};

// All subsets of size k of the elements, each in the elements' order.
std::vector<std::vector<node_ptr>> find_combinations_rec(const std::vector<node_ptr>& elements, size_t k,
                                                         size_t from = 0) {
  if (k == 0) return {{}};
  std::vector<std::vector<node_ptr>> out;
  for (size_t i = from; i + k <= elements.size(); ++i) {
    for (std::vector<node_ptr>& rest : find_combinations_rec(elements, k - 1, i + 1)) {
      rest.insert(rest.begin(), elements[i]);
      out.push_back(std::move(rest));
    }
  }
  return out;
}

}  // namespace

HrcNode_ptr hrc_localize_localize_hierarchy(HrcNode_ptr hierarchy, Set_t symbols, bool close_cone) {
  if (hierarchy == nullptr || Set_IsEmpty(symbols)) return nullptr;
  Localizer localizer(hierarchy, close_cone);
  for (Set_Iterator_t it = Set_GetFirstIter(symbols); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    localizer.request(static_cast<node_ptr>(Set_GetMember(symbols, it)));
  }
  return localizer.run();
}

HrcNode_ptr Hrc_localize_hierarchy_with_vars_file(MarvoEnv_ptr env, HrcNode_ptr hierarchy, std::FILE* file,
                                                  bool close_cone) {
  teld::Owned<ParserOrd_destroy> parser(ParserOrd_create(env));
  if (ParserOrd_parse_from_file(parser.get(), file) != 0) return nullptr;
  NodeList_ptr names = ParserOrd_get_vars_list(parser.get());
  Set_t symbols = Set_MakeEmpty();
  for (ListIter it = NodeList_get_first_iter(names); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    symbols = Set_AddMember(symbols, NodeList_get_elem_at(names, it));
  }
  struct Release {
    Set_t set;
    ~Release() { Set_ReleaseSet(set); }
  } release{symbols};
  return hrc_localize_localize_hierarchy(hierarchy, symbols, close_cone);
}

int Hrc_Localize_test_hrc_localization(MarvoEnv_ptr env, bool on_powerset, const char* file_name) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  HrcNode_ptr hierarchy = MarvoEnv_get_hrc_hierarchy(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  // Each step over a table of its own, destroyed on every way out.
  struct Table {
    SymbTable_ptr st;
    explicit Table(MarvoEnv_ptr env) : st(TavoxSymbTable_create(env)) {}
    ~Table() { TavoxSymbTable_destroy(st); }
  };

  if (on_powerset) {
    StreamMgr_print_error(streams, "Localization on powerset:\n");
    std::vector<node_ptr> vars;
    SymbLayer_ptr layer = SymbTable_get_layer(st, "model");
    if (layer != nullptr) {
      SymbLayerIter it;
      for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it);
           SymbLayer_iter_next(layer, &it)) {
        vars.push_back(SymbLayer_iter_get_symbol(layer, &it));
      }
    }
    // Every subset is one localisation and one machine: the count doubles
    // with each variable.
    if (vars.size() > HRC_LOCALIZE_POWERSET_MAX_VARS) {
      StreamMgr_print_error(streams, "The model has %d variables: the power set is checked up to %d\n",
                            (int)vars.size(), HRC_LOCALIZE_POWERSET_MAX_VARS);
      return 1;
    }
    for (size_t k = 1; k <= vars.size(); ++k) {
      for (const std::vector<node_ptr>& subset : find_combinations_rec(vars, k)) {
        StreamMgr_print_error(streams, "Testing localizer on subset ");
        Set_t symbols = Set_MakeEmpty();
        for (size_t i = 0; i < subset.size(); ++i) {
          StreamMgr_nprint_error(streams, printer, i == 0 ? "%N" : ", %N", subset[i]);
          symbols = Set_AddMember(symbols, subset[i]);
        }
        StreamMgr_print_error(streams, ": ");
        struct Release {
          Set_t set;
          ~Release() { Set_ReleaseSet(set); }
        } release{symbols};
        teld::Owned<HrcNode_destroy_recur> local(hrc_localize_localize_hierarchy(hierarchy, symbols, true));
        Table table(env);
        SexpFsm_destroy(HrcToSexpFsm(env, local.get(), table.st, nullptr));
        StreamMgr_print_error(streams, "OK\n");
      }
    }
  } else {
    {
      StreamMgr_print_error(streams, "Step 1 (FH creation): ");
      Table table(env);
      FlatHierarchy_destroy(HrcToFlatHierarchy(env, hierarchy, table.st, nullptr));
      StreamMgr_print_error(streams, "OK\n");
    }
    {
      StreamMgr_print_error(streams, "Step 2 (SEXPFSM creation): ");
      Table table(env);
      SexpFsm_destroy(HrcToSexpFsm(env, hierarchy, table.st, nullptr));
      StreamMgr_print_error(streams, "OK\n");
    }
    {
      StreamMgr_print_error(streams, "Step 3 (ST population): ");
      Table table(env);
      teld::Owned<HrcFlattener_destroy> flattener(HrcFlattener_create(env, hierarchy, table.st, nullptr));
      HrcFlattener_populate_symbol_table(flattener.get());
      StreamMgr_print_error(streams, "OK\n");
    }
    {
      StreamMgr_print_error(streams, "Step 4 (FH dumping): ");
      Table table(env);
      teld::Owned<HrcFlattener_destroy> flattener(HrcFlattener_create(env, hierarchy, table.st, nullptr));
      HrcFlattener_flatten_hierarchy(flattener.get());
      teld::Owned<FlatHierarchy_destroy> flat(HrcFlattener_get_flat_hierarchy(flattener.get()));
      std::FILE* out = StreamMgr_get_error_stream(streams);
      // The model is moved into place only when whole.
      teld::OutputBatch batch;
      if (file_name != nullptr) {
        teld::OutputOpen why;
        out = batch.open(file_name, teld::OutputMode::kReplace, {}, &why);
        if (out == nullptr) {
          StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", file_name, why.error.c_str());
          StreamMgr_print_error(streams, "cannot open file %s\n", file_name);
          return 1;
        }
      }
      HrcFlattener_write_flatten_model(flattener.get(), out);
      if (file_name != nullptr && !batch.commit()) {
        StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", file_name,
                              batch.failure().c_str());
        return 1;
      }
      StreamMgr_print_error(streams, "OK\n");
    }
  }
  StreamMgr_print_error(streams, "OK\n");
  return 0;
}
