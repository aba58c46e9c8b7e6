// The latent variables that stand for the latent events of a fault tree.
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
