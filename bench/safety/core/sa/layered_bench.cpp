// The layered parametric fault tree against the one-shot computation on
// k-out-of-n voting (k = 2: the event once any two of n failures, each of
// probability 0.01, have happened; C(n, 2) minimal cut sets), timed in one
// run. Layered: cut sets reported as the region search finds them, with
// the probability interval kept up to date and the final tree; one-shot:
// the region first, its cut sets after. Each run checks the number of cut
// sets, and the layered one reports the width of the last interval printed
// per layer and the final lower bound, which must equal the binomial tail.
#include <benchmark/benchmark.h>

#include <gmpxx.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/tavox.h"
#include "fault_model.h"
#include "safety/core/sa/ft/ft.h"
#include "safety/core/sa/saLayeredFaultTree.h"
#include "safety/core/sa/saOpt.h"
#include "safety/core/sa/vestrel/vestrel.h"

namespace {

struct LayeredModel : FaultModel {
  Olist_ptr vars = nullptr;
  Prop_ptr prop = nullptr;
  std::string listing_path;

  explicit LayeredModel(int n) : FaultModel(true, n) {
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
    Tavox_Init(env);
    Zolt_init_zolt_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(Zolt_get_zolt_encoding(env)), "model");
    std::string task = "<vestrel><fmlist>";
    for (int i = 0; i < n; ++i) {
      task.append("<fm name=\"").append(failure(i)).append("\" nominal_value=\"FALSE\" history=\"");
      task.append(failure(i)).append("\" probability=\"0.01\"/>");
    }
    task.append("</fmlist></vestrel>");
    char name[] = "/tmp/teld_bench_layered_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, task.data(), task.size()) != static_cast<ssize_t>(task.size())) std::abort();
    close(fd);
    set_sa_vestrel_task_file(opts, name);
    if (VESTREL_read_task_file(env) != 0 || CheckModelBuilt(env, 7, false, true, false, false) != 0) std::abort();
    unlink(name);
    OptsHandler_set_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS, "6");
    vars = Olist_create();
    for (int i = 0; i < n; ++i) {
      node_ptr atom = NodeMgr_find_node(
          MarvoEnv_get_node_mgr(env), ATOM,
          reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), failure(i).c_str())), Nil);
      Olist_append(vars, Compile_FlattenSexp(st, atom, Nil));
    }
    prop = Prop_create_partial(env, event, Prop_Ltl);
    Prop_set_scalar_sexp_fsm(prop, sexp);
    char listing[] = "/tmp/teld_bench_layered_out_XXXXXX";
    const int lfd = mkstemp(listing);
    if (lfd < 0) std::abort();
    close(lfd);
    listing_path = listing;
  }
  ~LayeredModel() {
    Prop_destroy(prop);
    Olist_destroy(vars);
    unlink(listing_path.c_str());
    Zolt_quit_encodings(env);
    Tavox_Quit(env);
  }
  // One computation; the listing goes to the listing file.
  FaultTree_ptr compute(bool layered) {
    std::FILE* out = std::fopen(listing_path.c_str(), "w");
    FaultTree_ptr tree = nullptr;
    ComputeFaultTreeParam(env, prop, vars, layered, false, false, layered, false, false, -1, out, "", true, layered,
                          false, false, false, &tree);
    std::fclose(out);
    return tree;
  }
  std::string listing() const {
    std::ifstream in(listing_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

int cut_sets(const std::string& text) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(") -------------------------\n", at)) != std::string::npos; ++at) ++n;
  return n;
}

void run(benchmark::State& state, bool layered) {
  const int n = static_cast<int>(state.range(0));
  LayeredModel model(n);
  std::string text;
  double top = -1.0;
  for (auto _ : state) {
    FaultTree_ptr tree = model.compute(layered);
    state.PauseTiming();
    text = model.listing();
    if (tree != nullptr) {
      top = ft_get_prob(tree);
      ft_destroy_tree(tree);
    }
    state.ResumeTiming();
  }
  if (cut_sets(text) != n * (n - 1) / 2) state.SkipWithError("wrong number of minimal cut sets");
  state.counters["cut_sets"] = cut_sets(text);
  if (!layered) return;
  // The binomial tail: at least two of n.
  const mpq_class p(0.01);
  mpq_class none(1), one(0);
  for (int i = 0; i < n; ++i) none *= 1 - p;
  one = n * p;
  for (int i = 0; i < n - 1; ++i) one *= 1 - p;
  const double exact = mpq_class(1 - none - one).get_d();
  if (std::abs(top - exact) > 1e-12 * exact) state.SkipWithError("final lower bound is not the probability");
  const std::regex interval("Probability ([0-9.e+-]+) <= p <= ([0-9.e+-]+)");
  int i = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), interval); it != std::sregex_iterator(); ++it, ++i) {
    state.counters["width_" + std::to_string(i)] = std::stod((*it)[2]) - std::stod((*it)[1]);
  }
  state.counters["probability"] = top;
}

void BM_Layered(benchmark::State& state) { run(state, true); }
void BM_OneShot(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_Layered)->DenseRange(4, 16, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneShot)->DenseRange(4, 16, 2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
