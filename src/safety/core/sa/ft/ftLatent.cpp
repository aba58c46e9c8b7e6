// Latent-fault expansion: every AND gate over latent inputs becomes an OR
// over its cases, each latent input being either still latent or an
// ordinary failure in a case.
#include <string>
#include <unordered_set>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "kit/Assert.h"
#include "safety/core/sa/ft/ft.h"

namespace {

int count_latent_children(FaultTree_ptr gate) {
  if (gate->children == nullptr) return 0;
  int latent = 0;
  const int size = ft_list_get_size(gate->children);
  for (int i = 0; i < size; ++i) latent += ft_is_latent(ft_list_get(gate->children, i)) ? 1 : 0;
  return latent;
}

// Refuses a tree whose expansion would pass the case cap, before anything
// is built: an AND gate with k latent inputs makes up to 2^k cases.
void check_case_cap(MarvoEnv_ptr env, FaultTree_ptr node, std::unordered_set<FaultTree_ptr>& seen) {
  if (!seen.insert(node).second) return;
  if (node->type == FT_TYPE_AND) {
    const int latent = count_latent_children(node);
    if (latent > FT_LATENT_MAX_INPUTS) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env),
                      "The AND gate \"%s\" of the fault tree has %d latent inputs: at most %d can be split into "
                      "latent cases\n",
                      node->name.c_str(), latent, FT_LATENT_MAX_INPUTS);
    }
  }
  // Only OR gates lead to further AND gates; other nodes are copied whole or
  // refused by the expansion itself.
  if (node->type != FT_TYPE_OR || node->children == nullptr) return;
  const int size = ft_list_get_size(node->children);
  for (int i = 0; i < size; ++i) check_case_cap(env, ft_list_get(node->children, i), seen);
}

FaultTree_ptr expand(MarvoEnv_ptr env, FaultTree_ptr tree) {
  switch (tree->type) {
    case FT_TYPE_OR: {
      FaultTree_ptr gate = ft_make_or(env, tree->name.c_str(), tree->desc.c_str(), ft_list_init());
      if (tree->children != nullptr) {
        const int size = ft_list_get_size(tree->children);
        for (int i = 0; i < size; ++i) ft_add_child(gate, expand(env, ft_list_get(tree->children, i)));
      }
      return gate;
    }
    case FT_TYPE_AND: {
      // check_case_cap walked the same OR-reachable gates first.
      TELD_ASSERT(count_latent_children(tree) <= FT_LATENT_MAX_INPUTS);
      if (count_latent_children(tree) == 0) return ft_copy(env, tree);
      ft_list_ptr cases = ft_list_init();
      ft_mk_latent_aux(env, tree->name.c_str(), tree->desc.c_str(), tree->children, 0, ft_list_get_size(tree->children),
                       true, &cases);
      return ft_make_or(env, tree->name.c_str(), tree->desc.c_str(), cases);
    }
    case FT_TYPE_NULL: {
      FaultTree_ptr copy = ft_copy(env, tree);
      make_leaves_not_latent(&copy);
      return copy;
    }
    default:
      error_unreachable_code();
  }
}

// One complete case: a fresh AND gate over copies of the inputs, each
// latent or not as its mark says at this point of the enumeration.
void make_case(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children, int count, ft_list_ptr out) {
  ft_list_ptr inputs = ft_list_init();
  std::string mask;
  bool any_latent = false;
  for (int i = 0; i < count; ++i) {
    FaultTree_ptr child = ft_list_get(children, i);
    const bool latent = ft_is_latent(child);
    FaultTree_ptr input = nullptr;
    if (child->type == FT_TYPE_BASIC) {
      const std::string in_name = latent ? child->name + "L" : child->name;
      const std::string in_desc = latent ? child->desc + " LATENT" : child->desc;
      input = ft_make_leaf(env, in_name.c_str(), in_desc.c_str(), child->expr.c_str(), child->value.c_str());
      ft_set_prob(input, child->prob);
      if (latent) ft_set_latent_prob(input, child->latent_prob);
    } else if (child->type == FT_TYPE_NULL) {
      input = ft_copy(env, child);
      make_leaves_not_latent(&input);
    } else {
      error_unreachable_code();
    }
    mask += latent ? '1' : '0';
    any_latent = any_latent || latent;
    ft_list_cons(input, inputs);
  }
  TELD_ASSERT(ft_list_get_size(inputs) == count && static_cast<int>(mask.size()) == count);
  const std::string case_name =
      any_latent ? std::string(name) + " LATENT case " + mask : std::string(name) + " NON-LATENT case";
  ft_list_cons(ft_make_and(env, case_name.c_str(), desc, inputs), out);
}

}  // namespace

FaultTree_ptr ft_mk_latent(MarvoEnv_ptr env, FaultTree_ptr tree) {
  std::unordered_set<FaultTree_ptr> seen;
  check_case_cap(env, tree, seen);
  return expand(env, tree);
}

void ft_mk_latent_aux(MarvoEnv_ptr env, const char* name, const char* desc, ft_list_ptr children, int pos, int count,
                      bool all_latent, ft_list_ptr* out) {
  // Each call decides one more input; the marks of the inputs before pos
  // are this case's.
  TELD_ASSERT(0 <= pos && pos <= count && count == ft_list_get_size(children));
  if (pos == count) {
    // The case in which every input stays latent is not a failure anyone
    // would notice, and is not represented.
    if (!all_latent) make_case(env, name, desc, children, count, *out);
    return;
  }
  FaultTree_ptr child = ft_list_get(children, pos);
  if (!ft_is_latent(child)) {
    ft_mk_latent_aux(env, name, desc, children, pos + 1, count, false, out);
    return;
  }
  // The input's own mark tells make_case which way it goes in this case;
  // it is put back before returning.
  const double latent_prob = ft_get_latent_prob(child);
  ft_mk_latent_aux(env, name, desc, children, pos + 1, count, all_latent, out);
  ft_set_latent_prob(child, -1.0);
  ft_mk_latent_aux(env, name, desc, children, pos + 1, count, false, out);
  ft_set_latent_prob(child, latent_prob);
}

void make_leaves_not_latent(FaultTree_ptr* node) {
  FaultTree_ptr n = *node;
  if (n == nullptr) return;
  if (n->type == FT_TYPE_BASIC) {
    if (n->latent) ft_set_latent_prob(n, -1.0);
    return;
  }
  if (n->type < FT_TYPE_AND || n->type > FT_TYPE_NULL) error_unreachable_code();
  if (n->children == nullptr) return;
  const int size = ft_list_get_size(n->children);
  for (int i = 0; i < size; ++i) {
    FaultTree_ptr child = ft_list_get(n->children, i);
    make_leaves_not_latent(&child);
  }
}
