// Compilation of parsed scenarios into extended charts, and the scenario
// package's flag.
#include <map>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "hybrid/core/scenario/BrelanScenarioCompile.h"

namespace {

// Turns a parsed list of definitions into one extended chart and keeps an environment flag that
// marks the package as initialised. The definitions are first filed by kind, then built in
// dependency order: sequences, abstractions, charts, and last the extended chart that strings the
// charts together. Each stage finds the results of earlier ones in maps keyed by normalised name,
// so the stages cannot be swapped. One object holds all intermediate results for the length of a
// compilation and gives up ownership only when the finished chart is returned.
constexpr const char* kScenarioInitFlag = "env_brelan_is_scen_init";

// What a compilation has built so far. Unless the extended chart is
// handed out, everything goes when the compilation ends: an error of the
// scenario leaves nothing behind.
class ScenarioCompilation {
 public:
  ScenarioCompilation(MarvoEnv_ptr env, bool flatten) : env_(env), flatten_(flatten) {}
  ~ScenarioCompilation() {
    // The charts hold shares of their sequences: the compilation's own go
    // in any case.
    for (auto& entry : sequences_) BrelanMessageSequence_destroy(entry.second);
    // Once the extended chart exists, its charts are released through it; walking charts_ as well
    // would release them twice.
    if (emsc_ != nullptr) {
      BrelanExtendedMSC_destroy(emsc_);
    } else {
      for (auto& entry : charts_) BrelanMSC_destroy(entry.second);
    }
  }
  ScenarioCompilation(const ScenarioCompilation&) = delete;
  ScenarioCompilation& operator=(const ScenarioCompilation&) = delete;

  // Abstractions and charts look up sequences, and charts also look up abstractions, hence the
  // build order. The lists inside the definitions are used up on the way, so the same definitions
  // cannot be compiled a second time.
  BrelanExtendedMSC_ptr run(node_ptr definitions) {
    sort(definitions);
    for (auto& entry : ms_defs_) build_sequence(entry.second);
    for (auto& entry : abs_defs_) build_abstraction(entry.second);
    for (auto& entry : msc_defs_) build_chart(entry.second);
    build_extended_chart();
    BrelanExtendedMSC_ptr out = emsc_;
    emsc_ = nullptr;
    // With emsc_ now null the destructor would take its other branch and destroy charts that the
    // returned extended chart still uses, so the map has to be empty by then.
    charts_.clear();
    return out;
  }

 private:
  NodeMgr_ptr nodes() const { return MarvoEnv_get_node_mgr(env_); }
  node_ptr normalize(node_ptr n) const { return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env_), n); }
  // The expression in the scope of its process, normalised.
  node_ptr in_context(node_ptr expr, node_ptr context) const {
    // Without flattening the context is ignored and the expression is only normalised.
    if (flatten_) {
      expr =
          Compile_FlattenSexp(MarvoEnv_get_symb_table(env_), expr, CompileFlatten_concat_contexts(env_, Nil, context));
    }
    return normalize(expr);
  }

  // fmt needs one %N when b is Nil and two otherwise, since b decides how many nodes are passed to
  // the printer.
  [[noreturn]] void scenario_error(const char* fmt, node_ptr a, node_ptr b = Nil) const {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
    MasterPrinter_ptr wff = MarvoEnv_get_wff_printer(env_);
    if (b != Nil) {
      StreamMgr_nprint_error(streams, wff, fmt, a, b);
    } else {
      StreamMgr_nprint_error(streams, wff, fmt, a);
    }
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
  }

  // Files each definition under its normalised name. The list holds the
  // last definition first: filing from there, the first in the text is
  // the one kept.
  void sort(node_ptr definitions) {
    bool two_extended = false;
    for (node_ptr l = definitions; l != Nil; l = cdr(l)) {
      node_ptr d = car(l);
      switch (node_get_type(d)) {
        case SCEN_MS:
          ms_defs_[normalize(car(car(d)))] = d;
          break;
        case SCEN_MSC:
          msc_defs_[normalize(car(d))] = d;
          break;
        case SCEN_ESMC:
          // Only noted here and reported after the loop, so every definition has been filed by
          // then.
          two_extended = two_extended || emsc_def_ != Nil;
          emsc_def_ = d;
          break;
        case SCEN_ABSTRACTION:
          abs_defs_[normalize(car(d))] = d;
          break;
        default:
          ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_), "Unkwnow type of scenario %d\n", node_get_type(d));
      }
    }
    if (two_extended) {
      // A mistake of the scenario's author, not of the tool.
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "The scenario contains more than one EXTENDED MSC\n");
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
    }
  }

  void build_sequence(node_ptr d) {
    node_ptr name = car(car(d));
    node_ptr context = cdr(car(d));
    BrelanMessageSequence_ptr ms = BrelanMessageSequence_create(env_, name, context);
    sequences_[BrelanMessageSequence_get_name(ms)] = ms;
    // Source order: invariant 0, event block 0, next-event condition 0,
    // invariant 1, ...
    node_ptr body = reverse_ns(nodes(), cdr(d));
    // This reversed list is a separate one, so d keeps its own and body can be freed at the end.
    node_ptr l = body;
    // Each round consumes three items and stops when at most one is left. Seven items, for
    // example, give two events from items 0 to 2 and 3 to 5, and item 6 becomes the last
    // invariant. A single item gives no event, just that invariant, and an empty body gives
    // neither.
    for (; l != Nil && cdr(l) != Nil; l = cdr(cdr(cdr(l)))) {
      node_ptr invariant = car(car(l));
      node_ptr block = car(cdr(l));
      node_ptr next_condition = car(car(cdr(cdr(l))));
      BrelanMessageSequence_append_event(ms, in_context(invariant, context), normalize(car(car(block))),
                                         in_context(car(cdr(block)), context), in_context(next_condition, context));
    }
    if (l != Nil) BrelanMessageSequence_append_last_invariant(ms, in_context(car(car(l)), context));
    free_list(nodes(), body);
  }

  // The map compares node pointers, so a name must be normalised before the search to match its
  // key. An undeclared name gives null, which callers must check.
  BrelanMessageSequence_ptr sequence(node_ptr name) const {
    auto it = sequences_.find(normalize(name));
    return it != sequences_.end() ? it->second : nullptr;
  }

  void build_abstraction(node_ptr d) {
    BrelanMessageSequence_ptr ms = sequence(car(d));
    if (ms == nullptr) scenario_error("The MS %N needed by an ABSTRACTION was not declared!\n", car(d));
    node_ptr items = reverse(cdr(d));
    // The cells now belong to items and are freed below, so the definition must not keep pointing
    // at them.
    setcdr(d, Nil);
    node_ptr out = Nil;
    for (node_ptr l = items; l != Nil; l = cdr(l)) {
      node_ptr item = car(l);
      node_ptr expr = in_context(cdr(item), BrelanMessageSequence_get_context(ms));
      // Consing onto the front while walking the reversed items restores the order the
      // definition's list had.
      out = NodeMgr_cons(nodes(), NodeMgr_find_node(nodes(), node_get_type(item), normalize(car(item)), expr), out);
    }
    free_list(nodes(), items);
    abstractions_[BrelanMessageSequence_get_name(ms)] = out;
  }

  void build_chart(node_ptr d) {
    node_ptr name = car(d);
    BrelanMSC_ptr msc = BrelanMSC_create(nodes(), normalize(name));
    charts_[normalize(name)] = msc;
    node_ptr names = reverse(cdr(d));
    setcdr(d, Nil);
    for (node_ptr l = names; l != Nil; l = cdr(l)) {
      BrelanMessageSequence_ptr ms = sequence(car(l));
      if (ms == nullptr) {
        free_list(nodes(), names);
        scenario_error("The MS %N needed by the MSC %N was not declared!\n", car(l), name);
      }
      BrelanMSC_add_ms(msc, ms, BrelanMessageSequence_get_context(ms));
      // An abstraction is optional: a sequence without one joins the chart alone. Charts that name
      // the same sequence are given the same abstraction list.
      auto abs = abstractions_.find(BrelanMessageSequence_get_name(ms));
      if (abs != abstractions_.end()) BrelanMSC_add_abs(msc, ms, abs->second);
    }
    free_list(nodes(), names);
  }

  void build_extended_chart() {
    if (emsc_def_ == Nil) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env_), "No EMSC defined in the scenario!\n");
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env_), 1);
    }
    node_ptr name = car(emsc_def_);
    node_ptr body = reverse(cdr(emsc_def_));
    setcdr(emsc_def_, Nil);
    // The charts are looked up first, so that an undeclared one stops the
    // compilation before the extended chart takes any.
    std::vector<std::pair<node_ptr, BrelanMSC_ptr>> steps;
    node_ptr l = body;
    // The body alternates condition and chart, with an optional condition at the end. For c0, M0,
    // c1, M1, c2 the steps are (c0, M0) and (c1, M1), and c2 is the final condition; without c2
    // the final condition is Nil. These conditions are only normalised, even when flattening was
    // asked for, as no process context applies to them.
    for (; l != Nil && cdr(l) != Nil; l = cdr(cdr(l))) {
      auto it = charts_.find(normalize(car(cdr(l))));
      if (it == charts_.end()) {
        // Read before body is freed, because l points into it.
        node_ptr missing = car(cdr(l));
        free_list(nodes(), body);
        scenario_error("The MSC %N needed by the EMSC %N was not declared!\n", missing, name);
      }
      steps.emplace_back(normalize(car(l)), it->second);
    }
    node_ptr final_condition = l != Nil ? normalize(car(l)) : Nil;
    free_list(nodes(), body);
    emsc_ = BrelanExtendedMSC_create(normalize(name));
    for (auto& [condition, msc] : steps) BrelanExtendedMSC_append_msc(emsc_, condition, msc);
    BrelanExtendedMSC_append_final_condition(emsc_, final_condition);
    // Charts no extended chart names go now; the others with it.
    for (auto& entry : charts_) {
      // Destroyed charts stay in charts_ as dangling entries until run clears the map, so nothing
      // in between may use them. The destructor passes them by because emsc_ is already set.
      bool used = false;
      for (auto& step : steps) used = used || step.second == entry.second;
      if (!used) BrelanMSC_destroy(entry.second);
    }
  }

  MarvoEnv_ptr env_;
  bool flatten_;
  // Iteration follows pointer order, not source order; this is harmless because definitions of one
  // kind never look each other up.
  std::map<node_ptr, node_ptr> ms_defs_, msc_defs_, abs_defs_;
  node_ptr emsc_def_ = Nil;
  std::map<node_ptr, BrelanMessageSequence_ptr> sequences_;
  std::map<node_ptr, node_ptr> abstractions_;
  std::map<node_ptr, BrelanMSC_ptr> charts_;
  BrelanExtendedMSC_ptr emsc_ = nullptr;
};

}  // namespace

// The presence of the flag is what counts, not its value, and repeated calls to init or quit
// change nothing.
void BrelanScenario_init(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_flag(env, kScenarioInitFlag)) MarvoEnv_set_flag(env, kScenarioInitFlag, true);
}

void BrelanScenario_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_has_flag(env, kScenarioInitFlag)) MarvoEnv_remove_flag(env, kScenarioInitFlag);
}

bool BrelanScenario_is_init(MarvoEnv_ptr env) { return MarvoEnv_has_flag(env, kScenarioInitFlag); }

// The caller owns the returned chart; the compilation object releases its remaining holdings on
// return.
BrelanExtendedMSC_ptr brelan_scenario_compile(node_ptr definitions, EnvObject_ptr model, bool flatten) {
  ScenarioCompilation compilation(EnvObject_get_environment(model), flatten);
  return compilation.run(definitions);
}
