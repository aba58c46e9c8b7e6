// The common-cause master module: a counter and a forcing variable per mode
// in one sub-module per cause, and the connection of the sub-modules to the
// fault modules of the selected instances through parameters.
#include "safety/core/fault_ext/FeCommonCause.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"
#include "safety/core/fault_ext/FeGenerate.h"
#include "safety/core/fault_ext/FeUtils.h"

namespace {

const char* text_of(string_ptr s) { return UStringMgr_get_string_text(s); }

std::string printed(MarvoEnv_ptr env, node_ptr n) { return FeUtils_printed(env, n); }

// The module types of the hierarchy, to pick module names not yet taken.
void collect_module_names(MarvoEnv_ptr env, HrcNode_ptr node, std::set<std::string>& names) {
  // A node without a name adds nothing, but its children are still visited.
  if (HrcNode_get_name(node) != Nil) names.insert(printed(env, HrcNode_get_name(node)));
  Slist_ptr children = HrcNode_get_child_hrc_nodes(node);
  for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it)) {
    collect_module_names(env, static_cast<HrcNode_ptr>(Siter_element(it)), names);
  }
}

// Tries the wanted name first, then "_1", "_2" and so on: with "CC#a" and "CC#a_1" taken, the
// result is "CC#a_2". The choice is entered in taken, so later calls cannot pick it again.
std::string fresh_module_name(std::set<std::string>& taken, const std::string& wanted) {
  std::string name = wanted;
  for (int i = 1; taken.count(name) != 0; ++i) name = wanted + "_" + std::to_string(i);
  taken.insert(name);
  return name;
}

// A parameter of a cause's sub-module: its name, the identifier it stands
// for in each fault module, and the mode.
struct ParamEntry {
  node_ptr name;
  node_ptr fm_id;
  // Points into the CCinfo held by the maps, so the maps must outlive the entry.
  const CCmode* mode;
};

// Bundles the managers with short names for the expression constructors used below. It owns none
// of them and lives for one call of Fe_construct_master_cc_hrc.
class MasterBuilder {
 public:
  MarvoEnv_ptr env;
  FeMaps_ptr maps;
  hash_ptr per_module;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  SymbTable_ptr st;

  node_ptr atom(const std::string& text) { return sym_intern(env, text.c_str()); }
  node_ptr pair(node_ptr a, node_ptr b) { return Fe_node_hrc_pair(nodes, a, b); }
  node_ptr conj(node_ptr a, node_ptr b) { return ExprMgr_and(exprs, a, b); }
  node_ptr next(node_ptr a) { return ExprMgr_next(exprs, a, st); }
  node_ptr number(int n) { return ExprMgr_number(exprs, n); }
  node_ptr dot(node_ptr context, node_ptr name) { return CompileFlatten_concat_contexts(env, context, name); }

  // The position of every extended node in its module's list.
  int instance_number(HrcNode_ptr node, Olist_ptr list) {
    int i = 0;
    for (HrcNode_ptr member : Olist_range<HrcNode_ptr>(list)) {
      if (member == node) return i;
      ++i;
    }
    // Reached when the node is not in the list.
    return -1;
  }
};

// What a cause refers to that the library does not have; the semantic
// check reports these, the builder refuses them.
std::string missing_reference(FeMaps_ptr maps, const CCinfo* cc) {
  // Stops at the first gap and describes it; an empty string means that each module, slice and
  // mode of the cause was found. The builder later chains the same lookups without null tests and
  // depends on this result.
  for (const CCmodule& module : cc->modules) {
    NCinfo* nc = FeMaps_get_nc_info(maps, text_of(module.name));
    if (nc == nullptr) return "the module \"" + std::string(text_of(module.name)) + "\" is not extended";
    for (const CCmode& mode : module.modes) {
      FMinfo* fm = FeMaps_get_FM_info(maps, nc, text_of(mode.slice));
      if (fm == nullptr) {
        return "the module \"" + std::string(text_of(module.name)) + "\" has no slice \"" + text_of(mode.slice) + "\"";
      }
      if (FMinfo_get_fm_info(fm, mode.mode) == nullptr) {
        return "the slice \"" + std::string(text_of(mode.slice)) + "\" has no mode \"" + text_of(mode.mode) + "\"";
      }
    }
  }
  return "";
}

}  // namespace

// Lowers just the first letter it meets, not the whole name: "MasterCC" becomes "_masterCC" with
// lower_case set and "_MasterCC" without.
node_ptr fe_get_module_instance_name(MarvoEnv_ptr env, const char* name, bool lower_case) {
  std::string text = name;
  if (lower_case) {
    for (char& c : text) {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        break;
      }
    }
  }
  return sym_intern(env, ("_" + text).c_str());
}

// The caller owns the returned list but not the nodes in it. Without patterns each node is taken;
// with patterns a node needs one match on its printed instance path, and a record flagged as
// having patterns but holding none selects nothing. The order of nodes is kept.
Olist_ptr Fe_cc_get_module_instances(MarvoEnv_ptr env, const CCmodule* module, Olist_ptr nodes) {
  Olist_ptr selected = Olist_create();
  for (HrcNode_ptr node : Olist_range<HrcNode_ptr>(nodes)) {
    bool take = !module->has_patterns;
    if (!take) {
      const std::string path = printed(env, HrcNode_get_flattened_instance_name(node));
      for (const std::string& pattern : module->patterns) {
        take = take || Fe_portable_fnmatch(pattern.c_str(), path.c_str(), 0) == 0;
      }
    }
    if (take) Olist_append(selected, node);
  }
  return selected;
}

// Callback for emptying the component table. It frees the instance records, their list and the
// component, in that order since each is reached through the next; the nodes and the CCinfo they
// refer to belong elsewhere and stay.
assoc_retval fe_utils_clear_hash_cc_comp_info(void*, void* value, void*) {
  if (value == nullptr) return ASSOC_DELETE;
  auto* component = static_cast<FeCcComponent*>(value);
  for (FeCcInstance* e : Olist_range<FeCcInstance*>(component->instances)) {
    delete e;
  }
  Olist_destroy(component->instances);
  delete component;
  return ASSOC_DELETE;
}

bool Fe_construct_master_cc_hrc(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr maps, hash_ptr per_module,
                                hash_ptr cc_components, hash_ptr cc_modes) {
  // The causes are checked before anything is built, so a failure leaves the hierarchy and both
  // output tables as they were.
  for (string_ptr cause : Olist_range<string_ptr>(FeMaps_get_ccs(maps))) {
    const CCinfo* cc = FeMaps_get_cc_info(maps, text_of(cause));
    const std::string missing = cc != nullptr ? missing_reference(maps, cc) : "it is unknown";
    if (!missing.empty()) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Fault extension error: common cause \"%s\": %s\n",
                            text_of(cause), missing.c_str());
      return false;
    }
  }

  MasterBuilder b{
      env, maps, per_module, MarvoEnv_get_node_mgr(env), MarvoEnv_get_expr_mgr(env), HrcNode_get_symbol_table(root)};
  std::set<std::string> taken;
  // Must run before the first fresh name is chosen; otherwise a new module could take the name of
  // an existing module type.
  collect_module_names(env, root, taken);

  // The master stays owned here until it is linked under root at the end. Sub-modules are linked
  // to it right after creation, so they are released along with it if it is dropped earlier.
  teld::Owned<HrcNode_destroy_recur> master(HrcNode_create(env));
  HrcNode_set_symbol_table(master.get(), b.st);
  HrcNode_set_name(master.get(), b.atom(fresh_module_name(taken, "MasterCC#")));
  node_ptr master_name = fe_get_module_instance_name(env, "MasterCC", true);
  HrcNode_set_instance_name(master.get(), master_name);
  node_ptr master_path = b.dot(HrcNode_get_flattened_instance_name(root), master_name);

  // The sub-modules share these two atoms as local names; the instance path in front tells one
  // cause's variable from another's.
  node_ptr cc_var = b.atom("cc");
  node_ptr counter = b.atom("counter");
  node_ptr boolean = NodeMgr_find_node(b.nodes, BOOLEAN, Nil, Nil);
  std::set<node_ptr> master_params;  // the master's formal parameters so far

  for (string_ptr cause_name : Olist_range<string_ptr>(FeMaps_get_ccs(maps))) {
    const CCinfo* cc = FeMaps_get_cc_info(maps, text_of(cause_name));
    const std::string c = text_of(cause_name);

    HrcNode_ptr sub = HrcNode_create(env);
    HrcNode_set_symbol_table(sub, b.st);
    HrcNode_set_name(sub, b.atom(fresh_module_name(taken, "CC#" + c)));
    HrcNode_link_nodes(master.get(), sub);

    // The cause, once occurred, stays.
    HrcNode_add_state_variable(sub, b.pair(cc_var, boolean));
    // The cause starts as not occurred. Nothing in the sub-module obliges it to occur, so it may
    // do so at any later step or not at all.
    HrcNode_add_init_expr(sub, ExprMgr_not(b.exprs, cc_var));
    HrcNode_add_trans_expr(sub, ExprMgr_implies(b.exprs, cc_var, b.next(cc_var)));

    // The counter runs from the cause up to the largest bound and stops
    // there. A cause without modes still gets a counter of one value.
    int high = 0;
    for (const CCmodule& m : cc->modules) {
      for (const CCmode& mode : m.modes) high = std::max(high, static_cast<int>(mode.high));
    }
    // The largest bound sets the range for the whole cause: modes with bounds 2 and 5 share one
    // counter over 0..5, and each compares it with its own bound further down.
    node_ptr h = b.number(high);
    node_ptr below = ExprMgr_lt(b.exprs, counter, h);
    HrcNode_add_state_variable(sub, b.pair(counter, NodeMgr_find_node(b.nodes, TWODOTS, b.number(0), h)));
    HrcNode_add_init_expr(sub, ExprMgr_equal(b.exprs, counter, b.number(0), b.st));
    // This and the next two constraints split on the cause and the bound, so exactly one applies
    // and the next value is fixed in each state. With a largest bound of 2, the counter is still 0
    // in the first state where the cause holds, then 1, then 2, and stays at 2.
    HrcNode_add_trans_expr(sub, ExprMgr_implies(b.exprs, b.conj(cc_var, below),
                                                ExprMgr_equal(b.exprs, b.next(counter),
                                                              ExprMgr_plus(b.exprs, counter, b.number(1)), b.st)));
    HrcNode_add_trans_expr(sub, ExprMgr_implies(b.exprs, b.conj(cc_var, ExprMgr_not(b.exprs, below)),
                                                ExprMgr_equal(b.exprs, b.next(counter), counter, b.st)));
    HrcNode_add_trans_expr(sub, ExprMgr_implies(b.exprs, ExprMgr_not(b.exprs, cc_var),
                                                ExprMgr_equal(b.exprs, b.next(counter), b.number(0), b.st)));

    // The records of each module are numbered when the module has more
    // than one in this cause.
    std::map<string_ptr, int> records_of;
    // For a module recorded twice in the cause the suffixes are "_0" and "_1"; a module recorded
    // once gets none.
    for (const CCmodule& m : cc->modules) ++records_of[m.name];
    std::map<string_ptr, int> seen_of;
    std::vector<node_ptr> params;  // the sub-module's parameters in order
    std::set<node_ptr> known;      // the same, for lookups
    // Indexed like cc->modules, so that the instance loop below finds the parameters belonging to
    // each record.
    std::vector<std::vector<std::pair<ParamEntry, ParamEntry>>> remembered(cc->modules.size());
    std::map<const CCmode*, node_ptr> variable_of;  // the forcing variable of each mode record
    for (std::size_t r = 0; r < cc->modules.size(); ++r) {
      const CCmodule& m = cc->modules[r];
      const std::string M = text_of(m.name);
      const int k = seen_of[m.name]++;
      const std::string suffix = records_of[m.name] > 1 ? "_" + std::to_string(k) : "";
      NCinfo* nc = FeMaps_get_nc_info(maps, M.c_str());
      std::map<string_ptr, std::vector<node_ptr>> by_slice;
      std::vector<string_ptr> slices;
      for (const CCmode& mode : m.modes) {
        FaultModeInfo* fmode = FMinfo_get_fm_info(FeMaps_get_FM_info(maps, nc, text_of(mode.slice)), mode.mode);
        node_ptr v = b.atom("fm#" + M + "#" + text_of(mode.slice) + "__" + text_of(mode.mode) + suffix);
        HrcNode_add_state_variable(sub, b.pair(v, boolean));
        // Slices are listed in order of first use because by_slice is sorted by pointer, which
        // would let the order of the constraints vary between runs.
        if (by_slice[mode.slice].empty()) slices.push_back(mode.slice);
        by_slice[mode.slice].push_back(v);
        node_ptr cando_id = Fe_get_fm_fault_cando_predicate(fmode, env, FeMaps_get_ustring_mgr(maps));
        node_ptr mode_id = Fe_get_fm_mode_predicate(fmode, env, FeMaps_get_ustring_mgr(maps));
        node_ptr ca = b.atom(M + "_" + printed(env, cando_id) + suffix);
        node_ptr mp = b.atom(M + "_" + printed(env, mode_id) + suffix);
        // A mode listed again in the same record meets its parameter names already known, so the
        // pair is declared once.
        if (known.insert(ca).second) {
          params.push_back(ca);
          params.push_back(mp);
          known.insert(mp);
          remembered[r].push_back({ParamEntry{ca, cando_id, &mode}, ParamEntry{mp, mode_id, &mode}});
        }
        variable_of[&mode] = v;
        // The forced mode happens as soon as some instance can enter it;
        // it cannot be forced before the cause and must be by the bound.
        HrcNode_add_trans_expr(sub, ExprMgr_implies(b.exprs, b.conj(v, ca), b.next(mp)));
        // Once forced, a mode stays forced, so the variable can rise at most once.
        HrcNode_add_trans_expr(sub, ExprMgr_implies(b.exprs, v, b.next(v)));
        HrcNode_add_invar_expr(sub, ExprMgr_implies(b.exprs, ExprMgr_not(b.exprs, cc_var), ExprMgr_not(b.exprs, v)));
        // Sets the deadline: with a bound of 2 the variable may rise in any state from the
        // occurrence on, but must be true when the counter reaches 2. With a bound of 0 it is true
        // in the very state where the cause first holds.
        HrcNode_add_invar_expr(
            sub,
            ExprMgr_implies(
                b.exprs, b.conj(cc_var, ExprMgr_not(b.exprs, ExprMgr_lt(b.exprs, counter, b.number(mode.high)))), v));
      }
      // At most one mode of a slice is forced per step.
      for (string_ptr s : slices) {
        const std::vector<node_ptr>& vars = by_slice[s];
        // A slice with a single variable cannot have two rising together, so it needs no
        // constraint.
        if (vars.size() < 2) continue;
        node_ptr sum = Nil;
        for (node_ptr v : vars) {
          // Counts 1 when the variable is false now and true next, otherwise 0. Two variables
          // rising together sum to 2 and break the limit, while one that is already true adds 0
          // and does not prevent another from rising later.
          node_ptr rises =
              ExprMgr_ite(b.exprs, b.conj(ExprMgr_not(b.exprs, v), b.next(v)), b.number(1), b.number(0), b.st);
          sum = sum == Nil ? rises : ExprMgr_plus(b.exprs, sum, rises);
        }
        HrcNode_add_trans_expr(sub, ExprMgr_lt(b.exprs, sum, b.number(2)));
      }
    }
    for (node_ptr p : params) {
      HrcNode_add_formal_parameter(sub, b.pair(p, Nil));
      // The actual parameter is a name in the master made of the cause and the formal name: for
      // cause "Fire" and formal "Pump_x" it is "FirePump_x". The DEFINEs added at the end of the
      // instance loop give these names their meaning, so both places must build them alike.
      HrcNode_add_actual_parameter(sub, b.pair(b.atom(c + printed(env, p)), Nil));
    }
    node_ptr sub_name = fe_get_module_instance_name(env, c.c_str(), false);
    HrcNode_set_instance_name(sub, sub_name);
    node_ptr sub_path = b.dot(master_path, sub_name);

    auto* component = static_cast<FeCcComponent*>(find_assoc(cc_components, cause_name));
    if (component == nullptr) {
      // The table holds the component from here on; fe_utils_clear_hash_cc_comp_info frees it.
      component = new FeCcComponent{cc, sub_path, b.dot(sub_path, cc_var), Olist_create()};
      insert_assoc(cc_components, cause_name, component);
    }

    for (std::size_t r = 0; r < cc->modules.size(); ++r) {
      const CCmodule& m = cc->modules[r];
      auto* all = static_cast<Olist_ptr>(find_assoc(per_module, m.name));
      // An empty list for a module without an entry in per_module. Nothing is then selected, so
      // the loop that uses the null list does not run.
      teld::Owned<Olist_destroy> none(Olist_create());
      teld::Owned<Olist_destroy> selected(Fe_cc_get_module_instances(env, &m, all != nullptr ? all : none.get()));
      for (auto& [ca, mp] : remembered[r]) {
        // Both disjunctions start from false, so a record that selects no instance still gets its
        // two DEFINEs, with the meaning that no instance can enter or be in the mode.
        node_ptr any_can = ExprMgr_false(b.exprs);
        node_ptr any_in = ExprMgr_false(b.exprs);
        for (HrcNode_ptr node : Olist_range<HrcNode_ptr>(selected.get())) {
          // The position is taken in the module's full list, not in the selection, so an instance
          // has the same number whatever patterns picked it. If instances 0 and 2 are selected,
          // the names end in "_0" and "_2".
          const int i = b.instance_number(node, all);
          node_ptr p = HrcNode_get_flattened_instance_name(node);
          node_ptr caK = b.atom(printed(env, ca.name) + "_" + std::to_string(i));
          node_ptr mpK = b.atom(printed(env, mp.name) + "_" + std::to_string(i));
          any_can = ExprMgr_or(b.exprs, any_can, caK);
          any_in = ExprMgr_or(b.exprs, any_in, mpK);
          node_ptr slice = b.atom(text_of(ca.mode->slice));
          node_ptr pred = b.dot(b.dot(p, slice), mp.fm_id);
          // The predicate as the fault-mode predicates are looked up; a
          // name that does not read back as an identifier keeps its node.
          node_ptr key = FeUtils_string_to_id_node(env, printed(env, pred).c_str());
          if (key == Nil) key = pred;
          // The record keeps pointers into the cause's modules and modes, so the CCinfo must not
          // change or go away while the component is in use.
          Olist_append(component->instances,
                       new FeCcInstance{p, &m, ca.mode, b.dot(sub_path, variable_of[ca.mode]), key});
          auto* causes = static_cast<Set_t>(find_assoc(cc_modes, key));
          // Several causes can reach the same mode of the same instance, so the set already stored
          // is extended; the result goes back into the table because adding a member yields a new
          // set value.
          causes = Set_AddMember(causes != nullptr ? causes : Set_MakeEmpty(), cause_name);
          insert_assoc(cc_modes, key, causes);
          if (master_params.insert(caK).second) {
            master_params.insert(mpK);
            // Formal and actual parameters are added side by side, first the "can enter" one and
            // then the "is in" one, because they are matched by position.
            HrcNode_add_formal_parameter(master.get(), b.pair(caK, Nil));
            // A mode that no local transition enters has no "cando_"
            // DEFINE in the fault module: no instance can be made to enter it.
            HrcNode_ptr fault_module = HrcNode_find_hrc_node_by_instance_name(node, slice);
            const bool defined = fault_module != nullptr && HrcNode_find_define(fault_module, ca.fm_id) != Nil;
            HrcNode_add_actual_parameter(
                master.get(), b.pair(defined ? b.dot(b.dot(p, slice), ca.fm_id) : ExprMgr_false(b.exprs), Nil));
            HrcNode_add_formal_parameter(master.get(), b.pair(mpK, Nil));
            HrcNode_add_actual_parameter(master.get(), b.pair(pred, Nil));
            // An instance that can enter the mode enters it when the cause
            // forces it.
            HrcNode_add_trans_expr(
                master.get(),
                ExprMgr_implies(b.exprs, b.conj(caK, b.next(b.atom(c + printed(env, mp.name)))), b.next(mpK)));
          }
        }
        // One DEFINE per record and parameter, over the selected instances. With instances 0 and 2
        // selected it reads as the name ending in "_0" or the name ending in "_2"; the sub-module
        // thus sees whether some instance can enter the mode, not which one.
        HrcNode_add_define(master.get(), b.pair(b.atom(c + printed(env, ca.name)), any_can));
        HrcNode_add_define(master.get(), b.pair(b.atom(c + printed(env, mp.name)), any_in));
      }
    }
  }
  // Linking comes last, when the master is complete; release hands it over to the hierarchy, so
  // the local owner no longer destroys it.
  HrcNode_link_nodes(root, master.release());
  return true;
}
