// Ordering groups from ordering files and from the static order heuristic.
#include "checker/core/enc/enc_utils.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <memory>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/pne/PredicateExtractor.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/enc.h"
#include "checker/core/enc/enc_utils_int.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/ord/ParserOrd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "kit/InputFile.h"

namespace {

// Builds ordering groups for the BDD variables, either from a list of names or from clusters of
// related variables. An ordering file is parsed to a name list, which
// enc_utils_create_vars_ord_groups turns into groups; the static heuristic lists the table's
// variables by kind, then empties that list cluster by cluster. Both paths replace a scalar
// variable by the bits that BoolEnc_get_var_bits gives, so only boolean variables and bits enter a
// group. Groups are created in the order the variables are to have.
struct ParserOrdDeleter {
  void operator()(ParserOrd_ptr p) const { ParserOrd_destroy(p); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Copies the elements, so that a caller may remove from the list, or destroy it, while it goes
// through them.
std::vector<node_ptr> node_list_items(NodeList_ptr list) {
  std::vector<node_ptr> items;
  ListIter it;
  NODE_LIST_FOREACH(list, it) items.push_back(static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
  return items;
}

// The variables of the kinds in mask, in the table's order. The iteration
// ends at the last of them, as the table counts them: a circuit declares
// its hundred thousand definitions after its variables.
void append_vars(SymbTable_ptr st, unsigned int mask, NodeList_ptr out) {
  int left = ((mask & STT_INPUT_VAR) != 0 ? SymbTable_get_input_vars_num(st) : 0) +
             ((mask & STT_STATE_VAR) != 0 ? SymbTable_get_state_vars_num(st) : 0) +
             ((mask & STT_FROZEN_VAR) != 0 ? SymbTable_get_frozen_vars_num(st) : 0);
  SymbTableIter iter;
  SymbTable_gen_iter(st, &iter, mask);
  while (left > 0 && !SymbTable_iter_is_end(st, &iter)) {
    NodeList_append(out, SymbTable_iter_get_symbol(st, &iter));
    // With three variables counted, the third append brings left to 0 and the iterator is not
    // moved again, which spares a search through the rest of the table.
    if (--left > 0) SymbTable_iter_next(st, &iter);
  }
}

}  // namespace

OrdGroups_ptr enc_utils_create_vars_ord_groups(BoolEnc_ptr bool_enc, NodeList_ptr names) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
  OrdGroups_ptr groups = OrdGroups_create();

  for (node_ptr name : node_list_items(names)) {
    if (!SymbTable_is_symbol_var(st, name)) {
      ErrorMgr_warning_variable_not_declared(errmgr, name);
      continue;
    }
    if (SymbTable_is_symbol_bool_var(st, name)) {
      if (OrdGroups_get_var_group(groups, name) < 0) {
        OrdGroups_add_variable(groups, name, OrdGroups_create_group(groups));
      } else {
        ErrorMgr_warning_var_appear_twice_in_order_file(errmgr, name);
      }
      continue;
    }

    NodeList_ptr bit_list = BoolEnc_get_var_bits(bool_enc, name);
    const std::vector<node_ptr> bits = node_list_items(bit_list);
    NodeList_destroy(bit_list);
    bool some_grouped = false;
    // True when a bit was placed earlier, as by the list (bit 1 of x, x): the remaining bits of x
    // then get a group each instead of a common one.
    for (node_ptr bit : bits) some_grouped = some_grouped || OrdGroups_get_var_group(groups, bit) >= 0;

    // A bit listed on its own takes its place where it is listed.
    auto takes_group = [&](node_ptr bit) {
      // For the list (x, bit 1 of x), with x of three bits, the group of x takes bits 2 and 0
      // while bit 1 waits for its own entry.
      return !NodeList_belongs_to(names, bit) && OrdGroups_get_var_group(groups, bit) < 0;
    };
    if (!some_grouped) {
      const int group = OrdGroups_create_group(groups);
      for (node_ptr bit : bits) {
        if (takes_group(bit)) OrdGroups_add_variable(groups, bit, group);
      }
    } else {
      for (node_ptr bit : bits) {
        const int group = OrdGroups_create_group(groups);
        if (takes_group(bit)) OrdGroups_add_variable(groups, bit, group);
      }
    }
  }
  return groups;
}

OrdGroups_ptr enc_utils_parse_ordering_file(MarvoEnv_ptr env, const char* file_name, BoolEnc_ptr bool_enc) {
  if (file_name == nullptr || file_name[0] == '\0') return OrdGroups_create();

  // Both are released on every path, a fatal report of the parser included.
  std::unique_ptr<ParserOrd_TAG, ParserOrdDeleter> parser(ParserOrd_create(env));
  std::string why;
  std::unique_ptr<std::FILE, FileCloser> file(teld::fopen_input_file(file_name, &why));
  // The report is fatal and does not return, which the use of file below relies on.
  if (file == nullptr) ErrorMgr_error_input_file(MarvoEnv_get_error_mgr(env), file_name, errno, why.c_str());
  // A syntax error has been reported by the parser, and its list keeps
  // only the names read before: the groups are built from those.
  (void)ParserOrd_parse_from_file(parser.get(), file.get());
  // The names are read while the parser is alive: both locals are released after the groups are
  // built.
  return enc_utils_create_vars_ord_groups(bool_enc, ParserOrd_get_vars_list(parser.get()));
}

// Each pass of the main loop takes the first variable left in work, brings the other members of
// its cluster up to it, and gives each of their bits a group. The order type thus decides where a
// cluster stands, and a member late in the table moves forward with it.
void enc_utils_static_order_groups_from_clusters(BoolEnc_ptr bool_enc, int vars_order_type,
                                                 const EncVarClusterFn& cluster_of, OrdGroups_ptr groups) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(SymbTable_get_environment(st));

  NodeList_ptr work = NodeList_create();
  bool interleave = false;
  // The _BI codes differ from their plain forms just in setting interleave. Frozen variables go
  // with the state variables.
  switch (vars_order_type) {
    case VARS_ORD_INPUTS_BEFORE_BI:
      interleave = true;
      [[fallthrough]];
    case VARS_ORD_INPUTS_BEFORE:
      append_vars(st, STT_INPUT_VAR, work);
      append_vars(st, STT_STATE_VAR | STT_FROZEN_VAR, work);
      break;
    case VARS_ORD_INPUTS_AFTER_BI:
      interleave = true;
      [[fallthrough]];
    case VARS_ORD_INPUTS_AFTER:
      append_vars(st, STT_STATE_VAR | STT_FROZEN_VAR, work);
      append_vars(st, STT_INPUT_VAR, work);
      break;
    case VARS_ORD_TOPOLOGICAL_BI:
      interleave = true;
      [[fallthrough]];
    case VARS_ORD_TOPOLOGICAL:
      append_vars(st, STT_VAR, work);
      break;
    default:
      NodeList_destroy(work);
      error_unreachable_code();
  }
  // Bits are placed through the variables they belong to.
  for (node_ptr var : node_list_items(work)) {
    if (node_get_type(var) == BIT) NodeList_remove_elem_at(work, NodeList_search(work, nullptr, var));
  }

  while (!NodeList_is_empty(work)) {
    std::vector<node_ptr> cluster_vars;
    Set_t cluster = cluster_of(static_cast<node_ptr>(NodeList_get_elem_at(work, NodeList_get_first_iter(work))));
    if (cluster != nullptr) {
      // The scan can stop once k members are found. Members placed with an earlier cluster are
      // gone from work, so fewer may turn up, and the scan then runs to the end of the list.
      const int k = Set_GiveCardinality(cluster);
      ListIter it = NodeList_get_first_iter(work);
      while (!ListIter_is_end(it) && static_cast<int>(cluster_vars.size()) < k) {
        // The successor is fetched first because the removal below takes the current cell out of
        // the list.
        ListIter next = ListIter_get_next(it);
        auto var = static_cast<node_ptr>(NodeList_get_elem_at(work, it));
        if (Set_IsMember(cluster, var)) {
          cluster_vars.push_back(var);
          NodeList_remove_elem_at(work, it);
        }
        it = next;
      }
    }
    // A cluster that misses its own variable must not stall the walk.
    if (cluster_vars.empty()) {
      cluster_vars.push_back(static_cast<node_ptr>(NodeList_remove_elem_at(work, NodeList_get_first_iter(work))));
    }

    NodeList_ptr result = NodeList_create();
    // Each cluster starts with markers of its own, so bits interleave within a cluster and not
    // across clusters. For x and y of two bits and a boolean b, in that order, interleaving gives
    // b, x1, y1, x0, y0; otherwise the result is x1, x0, y1, y0, b.
    node_ptr markers = Nil;
    auto add = [&](node_ptr name) {
      if (interleave) {
        Enc_append_bit_to_sorted_list(st, result, name, &markers);
      } else {
        NodeList_append(result, name);
      }
    };
    for (node_ptr var : cluster_vars) {
      // A variable that is neither boolean nor booleanizable adds nothing and so ends up in no
      // group.
      if (SymbTable_is_symbol_bool_var(st, var)) {
        add(var);
      } else if (Compile_is_expr_booleanizable(st, var, false, nullptr)) {
        NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, var);
        for (node_ptr bit : node_list_items(bits)) add(bit);
        NodeList_destroy(bits);
      }
    }
    // The markers point at cells of result, so they are of use only until that list is complete.
    free_list(nodes, markers);
    for (node_ptr name : node_list_items(result)) {
      OrdGroups_add_variable(groups, name, OrdGroups_create_group(groups));
    }
    NodeList_destroy(result);
  }
  NodeList_destroy(work);
}

void enc_utils_static_order_groups(FlatHierarchy_ptr hierarchy, BoolEnc_ptr bool_enc, OrdGroups_ptr groups) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(bool_enc));
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(SymbTable_get_environment(st));
  // A model that compares no values (a circuit's) has no predicate, so each
  // variable is a cluster of its own: the walk over every definition of it
  // would find only that.
  if (FlatHierarchy_get_symb_table(hierarchy) == st && FlatHierarchy_is_boolean_only(hierarchy)) {
    // A null cluster makes each variable its own: the walk falls back to taking the first one
    // left.
    enc_utils_static_order_groups_from_clusters(
        bool_enc, get_vars_order_type(opts), [](node_ptr) -> Set_t { return nullptr; }, groups);
    return;
  }
  MasterCompilePredicateExtractor_ptr extractor = MasterCompilePredicateExtractor_create(st, true);
  MasterCompilePredicateExtractor_compute_preds_from_hierarchy(extractor, hierarchy);
  enc_utils_static_order_groups_from_clusters(
      bool_enc, get_vars_order_type(opts),
      [extractor](node_ptr var) { return MasterCompilePredicateExtractor_get_var_cluster(extractor, var); }, groups);
  // The clusters belong to the extractor, so it is destroyed only after the walk that reads them.
  MasterCompilePredicateExtractor_destroy(extractor);
}
