// The probability manager of the layered fault tree and the fault trees of
// ordered cut-set arrays.
#include "safety/core/sa/ft/ftLayered.h"

#include <cstdio>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "kit/Assert.h"
#include "safety/core/sa/ft/ftProb.h"
#include "safety/core/sa/saOpt.h"

namespace {

// Copies the printed text so that the buffer from sprint_node can be released here with MMfree; a
// null result becomes an empty string.
std::string printed(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string s = text != nullptr ? text : "";
  MMfree(text);
  return s;
}

// The literal without its negations.
node_ptr strip_not(node_ptr literal) {
  while (literal != Nil && node_get_type(literal) == NOT) literal = car(literal);
  // Nested negations are all removed, so NOT NOT x yields x, and a literal that is Nil comes back
  // as Nil.
  return literal;
}

// The task knows a fault by the printed text of its variable, so the literal is stripped, printed
// and interned before the lookup. A literal and its negation therefore get the same number.
int fault_number(const SaCutOrder* order, node_ptr literal) {
  const std::string text = printed(order->env, strip_not(literal));
  return VESTREL_get_number_from_history(order->task,
                                         UStringMgr_find_string(MarvoEnv_get_string_mgr(order->env), text.c_str()));
}

}  // namespace

SaLayeredProbMgr* sa_layered_prob_mgr_create(MarvoEnv_ptr env, const std::vector<node_ptr>& vars,
                                             const std::vector<double>& probs, const std::vector<node_ptr>& at_least,
                                             const std::unordered_map<node_ptr, node_ptr>& latent_of) {
  // The two arrays are parallel: the loop below reads probs[i] for vars[i].
  TELD_ASSERT(vars.size() == probs.size());
  auto* mgr = new SaLayeredProbMgr{};
  mgr->env = env;
  mgr->dd = DDMgr_create(env);
  // The constants are valued first: FALSE is value 1 (0), TRUE value 2 (1).
  mgr->values.emplace_back(0);
  mgr->values.emplace_back(1);
  add_handle f = add_false(mgr->dd);
  add_handle t = add_true(mgr->dd);
  mgr->value_of[f] = 1;
  mgr->value_of[t] = 2;
  // The reference held by f passes to cutsets, and the other two accumulators take one of their
  // own through add_dup. t serves only as a key of value_of, so its reference goes back at once.
  // The destructor gives back exactly these three.
  mgr->cutsets = f;
  mgr->latent_cutsets = add_dup(f);
  mgr->spare = add_dup(f);
  add_free(mgr->dd, t);
  mgr->vars = vars;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    // ADD variable indices start at 2, while probs starts at 0: vars[0] gets index 2 and entry 0,
    // vars[3] gets index 5 and entry 3. Every lookup by index must subtract 2.
    mgr->index_of[vars[i]] = static_cast<int>(i) + 2;
    mgr->probs.emplace_back(probs[i]);
  }
  mgr->at_least = at_least;
  mgr->latent_of = latent_of;
  // Walking vars on the outside gives latent_params the order of vars; walking latent_of alone
  // would give the arbitrary order of a hash map.
  for (node_ptr v : vars) {
    for (const auto& [failure, param] : latent_of) {
      if (param != v) continue;
      mgr->latent_params.push_back(v);
      mgr->failure_of[v] = failure;
    }
  }
  mgr->lower = 0.0;
  mgr->upper = 1.0;
  mgr->layer = 0;
  // No cut set has been found yet, so cutsets is FALSE and the lower bound 0 already matches it.
  mgr->lower_up_to_date = true;
  return mgr;
}

// Each reference the manager holds is given back first: the three accumulators, the memo of
// expressions and the valued roots. The assertion then fails if a reference taken elsewhere on
// this manager was not released.
void sa_layered_prob_mgr_destroy(SaLayeredProbMgr* mgr) {
  DDMgr_ptr dd = mgr->dd;
  add_free(dd, mgr->cutsets);
  add_free(dd, mgr->latent_cutsets);
  add_free(dd, mgr->spare);
  for (auto& [expr, a] : mgr->add_of) add_free(dd, a);
  for (add_handle a : mgr->valued) add_free(dd, a);
  mgr->value_of.clear();
  TELD_ASSERT(dd_checkzeroref(dd) == 0);
  DDMgr_destroy(dd);
  delete mgr;
}

// A node stays on the stack until both its operands are in add_of, and is then combined from them.
// The returned diagram belongs to add_of, so a caller that wants to keep it past the manager's
// life or free it must take its own reference.
add_handle prob_mgr_node_to_add(SaLayeredProbMgr* mgr, node_ptr expr) {
  DDMgr_ptr dd = mgr->dd;
  // Post-order with an explicit stack: sorting networks nest deeply.
  mgr->work.clear();
  std::vector<node_ptr> stack{expr};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    // An operand shared by several parents can be pushed more than once; later copies find the
    // memo filled and are dropped.
    if (mgr->add_of.count(n) != 0) {
      stack.pop_back();
      continue;
    }
    const auto index = mgr->index_of.find(n);
    add_handle a = nullptr;
    // Variables are recognised before the node type is looked at, so an expression listed in vars
    // is one ADD variable whatever its type.
    if (index != mgr->index_of.end()) {
      a = add_new_var_with_index(dd, index->second);
    } else if (node_get_type(n) == TRUE) {
      a = add_true(dd);
    } else if (node_get_type(n) == FALSE) {
      a = add_false(dd);
    } else if (node_get_type(n) == OR || node_get_type(n) == AND) {
      const bool left = mgr->add_of.count(car(n)) != 0;
      const bool right = mgr->add_of.count(cdr(n)) != 0;
      if (!left || !right) {
        // The right operand is pushed first, which leaves the left one on top to be finished
        // first.
        if (!right) stack.push_back(cdr(n));
        if (!left) stack.push_back(car(n));
        continue;
      }
      a = node_get_type(n) == OR ? add_or(dd, mgr->add_of.at(car(n)), mgr->add_of.at(cdr(n)))
                                 : add_and(dd, mgr->add_of.at(car(n)), mgr->add_of.at(cdr(n)));
    } else {
      error_unreachable_code_msg("prob_mgr_node_to_add");
    }
    mgr->add_of[n] = a;
    stack.pop_back();
  }
  return mgr->add_of.at(expr);
}

// The result is a reference into the values vector. A later call that values new nodes may make
// the vector grow and move, so the result must be used or copied before that call.
const mpq_class& prob_mgr_get_probability(SaLayeredProbMgr* mgr, add_handle root) {
  DDMgr_ptr dd = mgr->dd;
  auto done = [&](add_handle a) { return mgr->value_of.count(a) != 0; };
  if (!done(root)) {
    // The values name the diagram's nodes, which must therefore stay.
    mgr->valued.push_back(add_dup(root));
    sa_add_post_order(dd, root, mgr->work, done, [&](add_handle a, add_handle t, add_handle e) {
      const std::size_t entry = static_cast<std::size_t>(add_index(dd, a)) - 2;
      TELD_ASSERT(entry < mgr->probs.size());
      const mpq_class& p = mgr->probs[entry];
      // Shannon expansion on the node's variable, with both children already valued. For x OR y
      // with probabilities 0.5 and 0.25, the node of y gets 0.25 * 1 + 0.75 * 0 = 0.25 and the
      // node of x gets 0.5 * 1 + 0.5 * 0.25 = 0.625.
      mgr->values.push_back(p * mgr->values[mgr->value_of.at(t) - 1] + (1 - p) * mgr->values[mgr->value_of.at(e) - 1]);
      // The size after the push is the 1-based index of the new value, so the first node that is
      // not a constant gets 3.
      mgr->value_of[a] = static_cast<int>(mgr->values.size());
    });
  }
  return mgr->values[mgr->value_of.at(root) - 1];
}

// The flag saves a new valuation while cutsets is unchanged. Code that changes cutsets must clear
// lower_up_to_date, or the old bound stays in force.
void prob_mgr_update_lower_bound(SaLayeredProbMgr* mgr) {
  if (mgr->lower_up_to_date) return;
  mgr->lower = prob_mgr_get_probability(mgr, mgr->cutsets).get_d();
  mgr->lower_up_to_date = true;
}

double prob_mgr_variable_probability(SaLayeredProbMgr* mgr, node_ptr var) {
  const auto index = mgr->index_of.find(var);
  return index == mgr->index_of.end() ? -1.0 : mgr->probs[static_cast<std::size_t>(index->second) - 2].get_d();
}

// Prints the stored bounds as they are; prob_mgr_update_lower_bound has to run first if cut sets
// were added.
void prob_mgr_print_cur_bounds(SaLayeredProbMgr* mgr, OStream_ptr out) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(mgr->env);
  int digits = 2;
  if (OptsHandler_is_option_registered(opts, SA_OPT_PRINT_PROBABILITY_DIGITS)) {
    digits = OptsHandler_get_int_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS);
  }
  if (digits < 0 || digits > SA_PROBABILITY_DIGITS_MAX) digits = 2;
  char format[64];
  // The format is itself formatted: "%%" leaves a percent sign and "%d" puts in the digits, so 2
  // digits give "%.2e" and a bound of 1 prints as 1.00e+00.
  SNPRINTF_CHECK(std::snprintf(format, sizeof(format), "\nProbability %%.%de <= p <= %%.%de\n\n", digits, digits),
                 sizeof(format));
  OStream_printf(out, format, mgr->lower, mgr->upper);
  OStream_flush(out);
}

// ---- Cut-set arrays ------------------------------------------------------------------

int cut_cmp(node_ptr a, node_ptr b, const SaCutOrder* order) { return fault_number(order, a) - fault_number(order, b); }

// Size decides before any fault number: a set with the single fault 9 comes before one with faults
// 1 and 2. Equal sizes are compared position by position, so two sets with the same faults are
// equal only if their literals are stored in the same order. Faults 3, 9 against 3, 7 give 9 - 7 =
// 2, placing the first set later.
int cutset_cmp(const SaCutSet& a, const SaCutSet& b, const SaCutOrder* order) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int c = cut_cmp(a[i], b[i], order);
    if (c != 0) return c;
  }
  return 0;
}

FaultTree_ptr cutsets_to_fault_tree(MarvoEnv_ptr env, VestrelTask_ptr task, const std::vector<SaCutSet>& cutsets,
                                    int count, node_ptr tle, SaLayeredProbMgr* mgr) {
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  ft_list_ptr gates = ft_list_init();
  bool always = false;
  int made = 0;
  for (int i = 0; i < count && i < static_cast<int>(cutsets.size()); ++i) {
    ft_list_ptr events = ft_list_init();
    int size = 0;
    mpq_class product(1);
    for (node_ptr literal : cutsets[static_cast<std::size_t>(i)]) {
      node_ptr var = strip_not(literal);
      // TRUE adds no condition to the cut set, so it yields no event and does not count towards
      // size.
      if (node_get_type(var) == TRUE) continue;
      const std::string text = printed(env, var);
      string_ptr history = UStringMgr_find_string(strings, text.c_str());
      string_ptr fm = VESTREL_get_name_from_history(task, history);
      const int n = VESTREL_get_number_from_history(task, history);
      const std::string event = std::string("E").append(std::to_string(n));
      const char* fm_text = fm != nullptr ? UStringMgr_get_string_text(fm) : "";
      VestrelCommonCause* cc = VESTREL_get_ccinfo_from_fm(task, fm);
      FaultTree_ptr node = nullptr;
      if (cc != nullptr) {
        std::string members;
        for (const VestrelCcMode& m : cc->modes) {
          if (!members.empty()) members += ", ";
          members += m.name != nullptr ? UStringMgr_get_string_text(m.name) : "";
        }
        // The counter of the task makes the gate name differ between uses of the same event: for
        // fault number 5 and a counter value of 3, gate "E5_3" stands over leaf "E5". The leaf
        // lists all modes of the common cause, separated by commas.
        const std::string gate = event + "_" + std::to_string(VESTREL_increment_cc_event_counter(task));
        const std::string desc =
            std::string("Fail due to CC: ") + (cc->name != nullptr ? UStringMgr_get_string_text(cc->name) : "");
        FaultTree_ptr leaf = ft_make_leaf(env, event.c_str(), members.c_str(), text.c_str(), "TRUE");
        node = ft_make_ng(env, gate.c_str(), desc.c_str(), ft_list_cons(leaf, ft_list_init()));
      } else {
        node = ft_make_leaf(env, event.c_str(), fm_text, text.c_str(), "TRUE");
        if (VESTREL_is_fault_latent(task, history))
          ft_set_latent_prob(node, VESTREL_get_latent_probability(task, history));
      }
      // The variable has to be known to the manager, since the -1 returned for others would enter
      // the product. The product is kept as a rational and rounded once, when the gate gets it.
      if (mgr != nullptr) {
        const double p = prob_mgr_variable_probability(mgr, var);
        ft_set_prob(node, p);
        product *= mpq_class(p);
      }
      events = ft_list_cons(node, events);
      ++size;
    }
    // Without a single event the cut set holds unconditionally. No gate takes over the empty list,
    // so it is destroyed here, and the top event gets a TRUE leaf below.
    if (size == 0) {
      ft_list_destroy(events);
      always = true;
      continue;
    }
    // Only gates really made are counted: if the second of three cut sets is just TRUE, the others
    // become fault_cfg_1 and fault_cfg_2.
    const std::string name = "fault_cfg_" + std::to_string(++made);
    FaultTree_ptr gate =
        size == 1 ? ft_make_ng(env, name.c_str(), "", events) : ft_make_and(env, name.c_str(), "", events);
    if (mgr != nullptr && !always) ft_set_prob(gate, product.get_d());
    gates = ft_list_cons(gate, gates);
  }
  const std::string desc = printed(env, tle);
  FaultTree_ptr top = nullptr;
  if (always) {
    top = ft_make_ng(env, "Top_Level_Event", desc.c_str(), ft_list_cons(ft_make_true_leaf(env), gates));
  } else if (ft_list_is_empty(gates)) {
    ft_list_destroy(gates);
    top = ft_make_ng(env, "Top_Level_Event", desc.c_str(), ft_list_cons(ft_make_false_leaf(env), ft_list_init()));
  } else {
    top = ft_make_or(env, "Top_Level_Event", desc.c_str(), gates);
  }
  // The top takes the lower bound as last computed, so the caller brings it up to date before
  // building the tree.
  if (mgr != nullptr) ft_set_prob(top, mgr->lower);
  return top;
}

void generate_fault_tree(MarvoEnv_ptr env, OptsHandler_ptr opts, VestrelTask_ptr task,
                         const std::vector<SaCutSet>& cutsets, node_ptr tle, bool with_prob, SaLayeredProbMgr* mgr,
                         bool order, StreamMgr_ptr streams, FaultTree_ptr* out) {
  FaultTree_ptr tree =
      cutsets_to_fault_tree(env, task, cutsets, static_cast<int>(cutsets.size()), tle, with_prob ? mgr : nullptr);
  const bool verbose = get_verbose_level(opts) > 1;
  if (order) {
    if (verbose) {
      StreamMgr_print_error(streams, "\nOrdering fault tree ...");
      StreamMgr_flush_streams(streams);
    }
    ft_order(tree);
    if (verbose) StreamMgr_print_error(streams, "done!\n");
  }
  if (verbose) StreamMgr_print_error(streams, "\nSplitting cases for latent failures ...");
  // ft_mk_latent builds a separate tree from the one already ordered, so the unsplit tree is
  // destroyed and only the new one is handed to the caller.
  if (VESTREL_some_latent_faults(task)) {
    FaultTree_ptr split = ft_mk_latent(env, tree);
    ft_destroy_tree(tree);
    tree = split;
  }
  if (verbose) StreamMgr_print_error(streams, "done!\n");
  *out = tree;
}
