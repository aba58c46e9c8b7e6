// Fault-tree output with exact probabilities: the ADD of each node in a
// private manager, its probability by Shannon expansion in rationals, and
// the probability formula as MATLAB and Python scripts.
#include "safety/core/sa/ft/ftProb.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "kit/Assert.h"
#include "safety/core/sa/ft/ftOutput.h"
#include "safety/core/sa/saOpt.h"

namespace {

// The range test relies on the gate types being numbered without a gap from FT_TYPE_AND to
// FT_TYPE_NULL. A gate type outside that range would end in the unreachable-code report of
// sa_prob_mgr_ft_to_add.
bool prob_is_gate(std::uint32_t type) { return type >= FT_TYPE_AND && type <= FT_TYPE_NULL; }

// The name of a symbolic variable: "PROB_" and the expression text with
// every character that is not a letter or a digit made "_", then the
// suffix. Texts that differ only there get a number, so that no two events
// share a variable.
node_ptr make_symbol(SaProbMgr* mgr, const std::string& text, const char* suffix) {
  std::string base = "PROB_";
  for (const char c : text) {
    // The plain range tests do not depend on the locale, and each byte of a multi-byte character
    // becomes its own "_".
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    base += keep ? c : '_';
  }
  base += suffix;
  std::string name = base;
  // insert reports whether the name was still free, so the loop ends with a name that is new and
  // already recorded. Texts "a.b" and "a_b" give PROB_a_b and PROB_a_b_2.
  for (int n = 2; !mgr->symbols.insert(name).second; ++n) name = base + "_" + std::to_string(n);
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(mgr->env), ATOM,
                           reinterpret_cast<node_ptr>(UStringMgr_find_string(mgr->strings, name.c_str())), Nil);
}

// The ADD of a basic event, making its event number (and its symbolic
// variables) at its first appearance.
add_handle event_add(SaProbMgr* mgr, FaultTree_ptr node) {
  // Constant leaves get no event number and no entry in events; they map straight to the constant
  // diagrams.
  if (ft_is_true_leaf(node)) return add_true(mgr->dd);
  if (ft_is_false_leaf(node)) return add_false(mgr->dd);
  string_ptr expr = UStringMgr_find_string(mgr->strings, node->expr.c_str());
  const bool latent = ft_is_latent(node);
  // Events are identified by expression, not by tree node. Two leaves with the same expression
  // share one number and thus one ADD variable, which keeps a repeated event from being counted as
  // two independent ones.
  auto it = mgr->event_of.find(expr);
  int k = 0;
  if (it == mgr->event_of.end()) {
    // Each event owns two neighbouring entries of events: event 1 has entries 0 and 1, event 3 has
    // 4 and 5. The first is its failure probability, the second its latent one.
    k = static_cast<int>(mgr->events.size() / 2) + 1;
    mgr->event_of.emplace(expr, k);
    double p = VESTREL_get_probability_from_history(mgr->task, expr);
    if (VESTREL_get_fm_struct_from_history(mgr->task, expr) == nullptr) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(mgr->env),
                            "Error: the VESTREL task gives no probability to event \"%s\" (expression \"%s\")\n",
                            node->name.c_str(), node->expr.c_str());
      // The walk goes on with 0 in place of the probability, so that the entries stay in step and
      // further unknown events are reported too. The flag makes sa_prob_mgr_ft_to_add return false
      // in the end.
      mgr->unknown_event = true;
      p = 0.0;
    }
    mgr->events.push_back(p);
    // A negative entry means that no latent leaf of this event has been met yet; sym_vars holds
    // Nil at the same position.
    mgr->events.push_back(latent ? ft_get_latent_prob(node) : -1.0);
    if (mgr->exprs != nullptr) {
      mgr->sym_vars.push_back(make_symbol(mgr, node->expr, ""));
      mgr->sym_vars.push_back(latent ? make_symbol(mgr, node->expr, "_LATENT") : Nil);
    }
  } else {
    k = it->second;
    const std::size_t latent_entry = 2 * static_cast<std::size_t>(k) - 1;
    // The event was first met as a plain leaf, so its latent half is filled in now. Once set, the
    // latent probability is not replaced by that of a later leaf.
    if (latent && mgr->events[latent_entry] < 0) {
      mgr->events[latent_entry] = ft_get_latent_prob(node);
      if (mgr->exprs != nullptr) mgr->sym_vars[latent_entry] = make_symbol(mgr, node->expr, "_LATENT");
    }
  }
  // The index is always the entry plus 2: for event 3 the plain variable is 6 (entry 4) and the
  // latent one 7 (entry 5). The valuation relies on this to find the probability. The caller takes
  // over the reference.
  return add_new_var_with_index(mgr->dd, latent ? 2 * k + 1 : 2 * k);
}

// The index is 1-based, and the node must have been valued before. The reference lasts only until
// values grows.
const mpq_class& value_at(SaProbMgr* mgr, add_handle a) { return mgr->values[mgr->value_of.at(a) - 1]; }

}  // namespace

SaProbMgr* sa_prob_mgr_create(MarvoEnv_ptr env, VestrelTask_ptr task, bool symbolic) {
  auto* mgr = new SaProbMgr{};
  mgr->env = env;
  mgr->strings = MarvoEnv_get_string_mgr(env);
  mgr->task = task;
  mgr->dd = DDMgr_create(env);
  // A non-null exprs is also the sign for the other functions that symbolic variables and formulas
  // are kept.
  mgr->exprs = symbolic ? ExprMgr_create(env) : nullptr;
  mgr->values.reserve(2);
  // The constant leaves are valued first: FALSE is 0, TRUE is 1.
  add_handle f = add_false(mgr->dd);
  add_handle t = add_true(mgr->dd);
  mgr->values.emplace_back(0);
  mgr->value_of[f] = 1;
  mgr->values.emplace_back(1);
  mgr->value_of[t] = 2;
  if (symbolic) {
    mgr->sym_of[f] = ExprMgr_number(mgr->exprs, 0);
    mgr->sym_of[t] = ExprMgr_number(mgr->exprs, 1);
  }
  // The leaves are kept by the manager itself; these references go back.
  add_free(mgr->dd, f);
  add_free(mgr->dd, t);
  return mgr;
}

// add_of holds the manager's only lasting references, so the zero-reference check can pass once
// they are given back. exprs may be null here, either because no formulas were asked for or
// because Sa_print_ft took it over.
void sa_prob_mgr_destroy(SaProbMgr* mgr) {
  for (auto& [node, a] : mgr->add_of) add_free(mgr->dd, a);
  mgr->add_of.clear();
  mgr->node_of.clear();
  mgr->value_of.clear();
  mgr->sym_of.clear();
  TELD_ASSERT(dd_checkzeroref(mgr->dd) == 0);
  DDMgr_destroy(mgr->dd);
  if (mgr->exprs != nullptr) ExprMgr_destroy(mgr->exprs);
  delete mgr;
}

// Fills add_of for the tree and all nodes below it, which the probability functions need
// beforehand. The result is false if any event was unknown to the task, but the walk is completed
// even then.
bool sa_prob_mgr_ft_to_add(SaProbMgr* mgr, FaultTree_ptr tree) {
  DDMgr_ptr dd = mgr->dd;
  // Post-order with an explicit stack: a gate is met again once its
  // children have their diagrams.
  std::vector<FaultTree_ptr> stack{tree};
  while (!stack.empty()) {
    FaultTree_ptr node = stack.back();
    if (mgr->add_of.count(node) != 0) {
      stack.pop_back();
      continue;
    }
    if (node->type == FT_TYPE_BASIC) {
      add_handle a = event_add(mgr, node);
      mgr->add_of[node] = a;
      mgr->node_of[a] = node;
      stack.pop_back();
      continue;
    }
    if (!prob_is_gate(node->type)) error_unreachable_code();
    const int size = node->children != nullptr ? ft_list_get_size(node->children) : 0;
    bool ready = true;
    // Children are pushed from last to first, so the first child is finished first. Event numbers,
    // and with them the ADD variable order, follow the leaves from left to right.
    for (int i = size - 1; i >= 0; --i) {
      FaultTree_ptr child = ft_list_get(node->children, i);
      if (mgr->add_of.count(child) == 0) {
        stack.push_back(child);
        ready = false;
      }
    }
    if (!ready) continue;
    // The order of a priority AND is not modelled: it is an AND here.
    const bool is_or = node->type == FT_TYPE_OR;
    // The start value is the neutral element of the operation. A gate without children is thus
    // FALSE if it is an OR and TRUE otherwise, and a gate with one child equals that child.
    add_handle a = is_or ? add_false(dd) : add_true(dd);
    for (int i = 0; i < size; ++i) {
      add_handle child = mgr->add_of.at(ft_list_get(node->children, i));
      if (is_or) {
        add_or_accumulate(dd, &a, child);
      } else {
        add_and_accumulate(dd, &a, child);
      }
    }
    mgr->add_of[node] = a;
    // Nodes with the same function have the same diagram, so node_of keeps the one completed last.
    mgr->node_of[a] = node;
    stack.pop_back();
  }
  return !mgr->unknown_event;
}

// The node must have its diagram from sa_prob_mgr_ft_to_add. Values stay in value_of between
// calls, so computing one gate after another only adds the diagram nodes not yet seen.
double sa_prob_mgr_add_to_probability(SaProbMgr* mgr, FaultTree_ptr node, bool symbolic, node_ptr* formula) {
  DDMgr_ptr dd = mgr->dd;
  add_handle root = mgr->add_of.at(node);
  symbolic = symbolic && mgr->exprs != nullptr;
  // When a formula is wanted, a diagram node counts as finished only if it has one as well. Nodes
  // valued earlier without a formula are visited again for it.
  auto done = [&](add_handle a) { return mgr->value_of.count(a) != 0 && (!symbolic || mgr->sym_of.count(a) != 0); };
  // Every ADD node is valued once, by Shannon expansion on its variable.
  sa_add_post_order(dd, root, mgr->work, done, [&](add_handle a, add_handle t, add_handle e) {
    TELD_ASSERT(!add_isleaf(a));
    const std::size_t entry = static_cast<std::size_t>(add_index(dd, a)) - 2;
    // On such a second visit the value is already there and must not be pushed again.
    if (mgr->value_of.count(a) == 0) {
      const mpq_class p(mgr->events[entry]);
      // Expansion handles shared events correctly: for (a AND b) OR (a AND c), each event at 0.5,
      // node c gets 0.5, node b gets 0.5 * 1 + 0.5 * 0.5 = 0.75 and node a gets 0.5 * 0.75 =
      // 0.375. Adding up the two products would give 0.5.
      mgr->values.push_back(p * value_at(mgr, t) + (1 - p) * value_at(mgr, e));
      mgr->value_of[a] = static_cast<int>(mgr->values.size());
    }
    if (symbolic) {
      ExprMgr_ptr x = mgr->exprs;
      node_ptr f = mgr->sym_vars[entry];
      // The same expansion is built as an expression, f * then + (1 - f) * else, from the formulas
      // of the children.
      node_ptr then_part = ExprMgr_times(x, f, mgr->sym_of.at(t));
      node_ptr else_part = ExprMgr_times(x, ExprMgr_minus(x, ExprMgr_number(x, 1), f), mgr->sym_of.at(e));
      mgr->sym_of[a] = ExprMgr_plus(x, then_part, else_part);
    }
  });
  // Rounding to double happens only here; the stored rationals stay exact for the nodes above.
  const double p = value_at(mgr, root).get_d();
  ft_set_prob(node, p);
  if (formula != nullptr) *formula = symbolic ? mgr->sym_of.at(root) : Nil;
  return p;
}

// Works only after sa_prob_mgr_add_to_probability has valued the node; at() throws otherwise. The
// value is returned as a copy and so outlives the manager.
mpq_class sa_prob_mgr_exact(SaProbMgr* mgr, FaultTree_ptr node) { return value_at(mgr, mgr->add_of.at(node)); }

int sa_prob_mgr_add_size(SaProbMgr* mgr, FaultTree_ptr node) { return add_size(mgr->dd, mgr->add_of.at(node)); }

// ---- Printing ------------------------------------------------------------------

int Sa_print_ft_probability(MarvoEnv_ptr env, double probability) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  int digits = 2;
  if (OptsHandler_is_option_registered(opts, SA_OPT_PRINT_PROBABILITY_DIGITS)) {
    digits = OptsHandler_get_int_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS);
  }
  // The option's check keeps the digits between 0 and its cap.
  if (digits < 0 || digits > SA_PROBABILITY_DIGITS_MAX) digits = 2;
  char format[64];
  // The first formatting builds the second format: with 3 digits it is "%.3e", which prints
  // 0.00125 as 1.250e-03.
  SNPRINTF_CHECK(std::snprintf(format, sizeof(format), "\nProbability = %%.%de\n", digits), sizeof(format));
  char text[128];
  SNPRINTF_CHECK(std::snprintf(text, sizeof(text), format, probability), sizeof(text));
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "%s", text);
  return 0;
}

// Writes the formula as a sequence of assignments, one per distinct subexpression, so that shared
// parts are computed once and no line nests deeply. Language 0 is MATLAB, any other value Python.
void sa_prob_dump_ft_symbolic_probability(SaSymbolicProbability* record, int language, std::FILE* file) {
  const bool matlab = language == 0;
  const char* indent = "    ";
  const char* end = matlab ? ";" : "";
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(record->env);
  if (matlab) {
    std::fprintf(file, "function prob = %s(", "fault_probability");
  } else {
    std::fprintf(file, "def %s(", "fault_probability");
  }
  for (std::size_t i = 0; i < record->vars.size(); ++i) {
    if (i > 0) std::fputs(", ", file);
    print_node(printer, file, record->vars[i]);
    // Python parameters carry defaults, which lets the script call the function without arguments.
    // "%e" writes them with six decimals.
    if (!matlab) std::fprintf(file, "=%e", record->defaults[i]);
  }
  std::fputs(matlab ? ")\n" : "):\n", file);

  // The formula's nodes in post-order, left operand first, each once,
  // numbered as they are completed.
  std::unordered_map<node_ptr, int> number;
  std::vector<std::pair<node_ptr, bool>> stack{{record->formula, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (number.count(n) != 0) continue;
    const int kind = node_get_type(n);
    const bool binary = kind == PLUS || kind == MINUS || kind == TIMES;
    // An operator goes back on the stack marked as expanded, below its operands, so they are
    // numbered before it returns. For p + p * q the lines are EXPR_1 = p, EXPR_2 = q, EXPR_3 =
    // EXPR_1 * EXPR_2 and EXPR_4 = EXPR_1 + EXPR_3.
    if (!expanded && (binary || kind == UMINUS)) {
      stack.push_back({n, true});
      if (binary) stack.push_back({cdr(n), false});
      stack.push_back({car(n), false});
      continue;
    }
    const int k = static_cast<int>(number.size()) + 1;
    switch (kind) {
      case ATOM:
      case NUMBER:
        std::fprintf(file, "%sEXPR_%d = ", indent, k);
        print_node(printer, file, n);
        std::fprintf(file, "%s\n", end);
        break;
      case PLUS:
      case MINUS:
      case TIMES: {
        const char* op = kind == PLUS ? "+" : kind == MINUS ? "-" : "*";
        std::fprintf(file, "%sEXPR_%d = EXPR_%d %s EXPR_%d%s\n", indent, k, number.at(car(n)), op, number.at(cdr(n)),
                     end);
        break;
      }
      case UMINUS:
        std::fprintf(file, "%sEXPR_%d = - EXPR_%d%s\n", indent, k, number.at(car(n)), end);
        break;
      default:
        error_unreachable_code();
    }
    number[n] = k;
  }
  std::fprintf(file, "%sprob = EXPR_%d%s\n", indent, number.at(record->formula), end);
  if (!matlab) {
    std::fprintf(file, "%sreturn prob\n", indent);
    // The doubled percent signs and the escaped backslash survive fprintf as "%e", "% p" and "\n"
    // in the Python text.
    std::fprintf(file,
                 "\nif __name__ == '__main__':\n%sp = %s()\n%sprint(\"Default probability of TLE is: %%e\\n\" %% p)\n",
                 indent, "fault_probability", indent);
  }
}

// The two scripts are independent: a failure on the first sets the status to 1 and the second is
// still tried.
int sa_print_ft_other_formats(SaSymbolicProbability* record, const char* prefix, bool replace) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(record->env);
  const char* pre = prefix != nullptr ? prefix : "";
  int status = 0;
  for (int language : {0, 1}) {
    char name[FT_FILE_NAME_BUFFER];
    SNPRINTF_CHECK(std::snprintf(name, sizeof(name), "%sfault_probability%s", pre, language == 0 ? ".m" : ".py"),
                   sizeof(name));
    std::FILE* file = ft_open_output_file(name, replace);
    if (file == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\": %s\n", name, std::strerror(errno));
      status = 1;
      continue;
    }
    sa_prob_dump_ft_symbolic_probability(record, language, file);
    // The error flag has to be read before fclose, after which the stream is gone. fclose can
    // still fail on its own, so both results count.
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written) {
      StreamMgr_print_error(streams, "Unable to write file \"%s\"\n", name);
      status = 1;
    }
  }
  return status;
}

int Sa_print_ft(MarvoEnv_ptr env, VestrelTask_ptr task, FaultTree_ptr tree, void* context, const char* prefix,
                bool with_prob, bool top_only, bool symbolic, const char* xml_path, bool replace) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  int status = 0;
  auto write_files = [&](bool probabilities) {
    // An explicit XML path asks for that document alone; the gate and event tables are written
    // only without one.
    if (xml_path == nullptr && fault_tree2FTPlus(env, context, prefix, tree, probabilities, replace) != 0) status = 1;
    if (fault_tree2xml(prefix, tree, probabilities, xml_path, replace) != 0) {
      // errno is saved first because building the name and printing may change it.
      const int why = errno;
      const std::string name =
          xml_path != nullptr ? std::string(xml_path) : std::string(prefix != nullptr ? prefix : "") + "ft.xml";
      StreamMgr_print_error(streams, "Unable to write the fault tree XML file \"%s\": %s\n", name.c_str(),
                            std::strerror(why));
      status = 1;
    }
  };
  // Without a tree there is no probability to compute.
  if (!with_prob || tree == nullptr) {
    write_files(false);
    // A request for probabilities without a tree counts as a failure, whatever became of the
    // files.
    return with_prob ? 1 : status;
  }
  StreamMgr_print_output(streams, "\nComputing probability ... ");
  StreamMgr_flush_streams(streams);
  SaProbMgr* mgr = sa_prob_mgr_create(env, task, symbolic);
  SaSymbolicProbability record{env, mgr->exprs, {}, {}, Nil};
  const bool known = sa_prob_mgr_ft_to_add(mgr, tree);
  double probability = -1.0;
  if (known) {
    probability = sa_prob_mgr_add_to_probability(mgr, tree, symbolic, &record.formula);
    if (!top_only) {
      // These calls change values and tree nodes but add nothing to add_of, so the iteration stays
      // valid. Only the top needs a formula, hence false here.
      for (auto& [node, a] : mgr->add_of) {
        if (node != tree) sa_prob_mgr_add_to_probability(mgr, node, false, nullptr);
      }
    }
    if (symbolic) {
      // sym_vars and events run in parallel, so entry i gives both the parameter and its default.
      // Nil marks an event that has no latent variable and is left out.
      for (std::size_t i = 0; i < mgr->sym_vars.size(); ++i) {
        if (mgr->sym_vars[i] == Nil) continue;
        record.vars.push_back(mgr->sym_vars[i]);
        record.defaults.push_back(mgr->events[i]);
      }
    }
  }
  // The private expression manager outlives the manager for the scripts.
  ExprMgr_ptr exprs = mgr->exprs;
  // With the pointer cleared, sa_prob_mgr_destroy leaves the expression manager alone.
  // record.formula and record.vars are still needed for the scripts, so it is destroyed only at
  // the end.
  mgr->exprs = nullptr;
  sa_prob_mgr_destroy(mgr);
  if (!known) {
    // No event may go without its probability: nothing is computed.
    StreamMgr_print_output(streams, "failed\n");
    status = 1;
  } else {
    StreamMgr_print_output(streams, "done!\n");
    Sa_print_ft_probability(env, probability);
  }
  // The files are written even if an event was unknown; the status is already 1 then, and the
  // scripts are skipped because there is no formula.
  write_files(true);
  if (known && symbolic && sa_print_ft_other_formats(&record, prefix, replace) != 0) status = 1;
  if (exprs != nullptr) ExprMgr_destroy(exprs);
  return status;
}
