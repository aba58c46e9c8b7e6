// The latent variables that stand for the latent events of a fault tree,
// and the history map of a task filled from the history variables its
// fault modes name.
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "safety/core/sa/vestrel/vestrel.h"

namespace {

// The prefix of the fresh name of a latent variable: the expression text
// with every character that cannot stand in an identifier made "_", so that
// the name prints and reads back as one identifier.
std::string latent_prefix(const char* expr) {
  std::string prefix = "__latent_";
  for (const char* p = expr; *p != '\0'; ++p) {
    const char c = *p;
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    prefix += keep ? c : '_';
  }
  return prefix + "_";
}

BoolEnc_ptr bool_enc_of(BddEnc_ptr enc) { return BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc)); }

}  // namespace

void VESTREL_ft_set_latent_leaves_recur(FaultTree_ptr tree, VestrelTask_ptr task, std::vector<node_ptr>* new_vars) {
  VestrelLatentInfo& info = task->latent;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(info.enc));
  // A node shared by several gates is visited once: its expression, once
  // replaced, names a latent variable and must not be replaced again.
  std::unordered_set<FaultTree_ptr> seen{tree};
  std::vector<FaultTree_ptr> work{tree};
  while (!work.empty()) {
    FaultTree_ptr node = work.back();
    work.pop_back();
    if (node->type < FT_TYPE_BASIC || node->type > FT_TYPE_NULL) error_unreachable_code();
    if (node->type != FT_TYPE_BASIC) {
      const int size = node->children != nullptr ? ft_list_get_size(node->children) : 0;
      // Pushed last to first, so that children are visited in list order.
      for (int i = size - 1; i >= 0; --i) {
        FaultTree_ptr child = ft_list_get(node->children, i);
        if (seen.insert(child).second) work.push_back(child);
      }
      continue;
    }
    if (!ft_is_latent(node)) continue;
    string_ptr expr = UStringMgr_find_string(info.strings, node->expr.c_str());
    node_ptr var = nullptr;
    auto it = info.expr_map.find(expr);
    if (it != info.expr_map.end()) {
      var = it->second;
    } else {
      var = SymbTable_get_fresh_symbol_name(st, latent_prefix(node->expr.c_str()).c_str());
      info.expr_map[expr] = var;
      info.var_map[var] = expr;
      new_vars->push_back(var);
    }
    node->expr = sa_printed(task->env, var);
  }
}

void VESTREL_init_ft_latent_info(VestrelTask_ptr task, BddEnc_ptr enc, FaultTree_ptr tree) {
  if (task->latent.active) VESTREL_deinit_ft_latent_info(task);
  VestrelLatentInfo& info = task->latent;
  info.active = true;
  info.strings = MarvoEnv_get_string_mgr(task->env);
  info.enc = enc;
  info.layer = nullptr;
  std::vector<node_ptr> new_vars;
  if (tree != nullptr) VESTREL_ft_set_latent_leaves_recur(tree, task, &new_vars);
  if (new_vars.empty()) return;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  info.layer = SymbTable_create_layer(st, VESTREL_LATENT_LAYER, SYMB_LAYER_POS_BOTTOM);
  SymbTable_layer_add_to_class(st, VESTREL_LATENT_LAYER, nullptr);
  for (node_ptr var : new_vars) {
    SymbLayer_declare_state_var(info.layer, var, SymbType_create(task->env, TAG_BOOLEAN, Nil));
  }
  BaseEnc_commit_layer(BASE_ENC(bool_enc_of(enc)), VESTREL_LATENT_LAYER);
  BaseEnc_commit_layer(BASE_ENC(enc), VESTREL_LATENT_LAYER);
}

void VESTREL_deinit_ft_latent_info(VestrelTask_ptr task) {
  VestrelLatentInfo& info = task->latent;
  if (info.layer != nullptr) {
    BaseEnc_remove_layer(BASE_ENC(info.enc), VESTREL_LATENT_LAYER);
    BaseEnc_remove_layer(BASE_ENC(bool_enc_of(info.enc)), VESTREL_LATENT_LAYER);
    SymbTable_remove_layer(BaseEnc_get_symb_table(BASE_ENC(info.enc)), info.layer);
  }
  info.layer = nullptr;
  info.enc = nullptr;
  info.expr_map.clear();
  info.var_map.clear();
  info.active = false;
}

// ---- The history map -------------------------------------------------------------

namespace {

// The declared name of an identifier text, or null after a message when
// the text does not parse as one.
node_ptr parse_identifier(MarvoEnv_ptr env, const char* text) {
  node_ptr tree = Nil;
  bool parsed = false;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                   [&] { parsed = Parser_ReadIdentifierExprFromString(env, text, &tree) == 0; });
  if (!parsed || tree == Nil || car(tree) == Nil) return Nil;
  return CompileFlatten_concat_contexts(env, Nil, car(tree));
}

}  // namespace

void VESTREL_add_history_vars(MarvoEnv_ptr env, int) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  VestrelTask_ptr task = VESTREL_get_task_info(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  if (task == nullptr || task->history_entered) return;
  bool failed = false;
  auto fail = [&](const char* format, const char* what) {
    StreamMgr_print_error(streams, format, what);
    failed = true;
  };
  for (VestrelFaultMode* fm : task->fault_modes) {
    const char* fm_name = UStringMgr_get_string_text(fm->name);
    if (fm->nominal_value != "FALSE") {
      fail("\nError: fault variable \"%s\" must have a FALSE default value\n", fm_name);
      continue;
    }
    if (fm->history.empty()) {
      // Making a history variable is the history monitor's work: a module
      // flattened into a layer of its own and composed with the model's
      // machines.
      fail(
          "\nError: fault mode \"%s\" names no history variable, and the history monitor that would make one is "
          "not available\n",
          fm_name);
      continue;
    }
    const char* history_text = UStringMgr_get_string_text(fm->history.front().name);
    // A fault mode the task names by its history variable alone stands for
    // that variable.
    if (fm->name != fm->history.front().name) {
      node_ptr fault = parse_identifier(env, fm_name);
      if (fault == Nil) {
        fail("\nError: Parsing of fault variable failed: \"%s\"\n", fm_name);
        continue;
      }
      if (!SymbTable_is_symbol_declared(st, fault)) {
        fail("\nError: Fault variable not found: \"%s\"\n", fm_name);
        continue;
      }
      if (!SymbTable_is_symbol_bool_var(st, fault)) {
        fail("Error: Fault variable is not boolean: %s\n", fm_name);
        continue;
      }
    }
    node_ptr history = parse_identifier(env, history_text);
    if (history == Nil || !SymbTable_is_symbol_declared(st, history)) {
      fail("History variable not found: %s\n", history_text);
      continue;
    }
    if (!SymbTable_is_symbol_state_var(st, history) || !SymbTable_is_symbol_bool_var(st, history)) {
      fail("History variable not a state boolean var: %s\n", history_text);
      continue;
    }
    task->history_map[fm->history.front().name] = fm->name;
  }
  if (failed) {
    StreamMgr_print_error(streams, "%s: an error occured, aborting the processing\n", "VESTREL_add_history_vars");
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  task->history_entered = true;
}

bool VESTREL_history_vars_added(MarvoEnv_ptr env, int) {
  VestrelTask_ptr task = VESTREL_get_task_info(env);
  return task != nullptr && task->history_entered;
}
