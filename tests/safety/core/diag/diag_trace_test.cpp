// The twin-plant trace plugin: its order of symbols against a reference
// sort on generated name lists, and its text for a two-copy trace.
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceOpt.h"
#include "safety/core/diag/TraceDiag.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diag_fixture.h"
#include "teld_test_capture.h"

// Checks the plugin along two paths: name lists run through the plugin's symbol sort, and whole
// traces printed by its action and compared as text. One helper turns names into nodes, sorts them
// and turns the result back into strings, so each expectation is a plain list of names. The other
// helper looks the plugin up in the environment's trace manager and captures what it writes. Both
// work on the environment that the base fixture sets up, and symbols of a trace resolve only after
// the two-copy model has been flattened.
class DiagTraceTest : public DiagTest {
 protected:
  // The sort returns a list of its own, so both the input list and the sorted one are destroyed
  // here. The texts are taken out before that.
  std::vector<std::string> sorted_texts(const std::vector<std::string>& names) {
    NodeList_ptr list = NodeList_create();
    for (const std::string& n : names) NodeList_append(list, qualified(n));
    NodeList_ptr sorted = sort_symblist(env, list);
    std::vector<std::string> texts;
    for (ListIter it = NodeList_get_first_iter(sorted); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      texts.push_back(show(static_cast<node_ptr>(NodeList_get_elem_at(sorted, it))));
    }
    NodeList_destroy(list);
    NodeList_destroy(sorted);
    return texts;
  }

  // What the plugin prints for the trace with the options.
  std::string print(Trace_ptr trace, bool defines, int from = 0, int to = 0) {
    // With from and to left at 0 the whole trace is printed. The plugin writes to the stream held
    // in the options, so the capture's file must be set there before the action runs.
    TeldCapture printed;
    TraceOpt_ptr opts = TraceOpt_create(streams);
    TraceOpt_set_output_stream(opts, printed.file());
    TraceOpt_set_show_defines(opts, defines);
    TraceOpt_set_from_here(opts, from);
    TraceOpt_set_to_here(opts, to);
    TracePlugin_ptr plugin =
        TraceMgr_get_plugin_at_index(MarvoEnv_get_trace_mgr(env), Diag_get_trace_plugin_index(env));
    EXPECT_EQ(TracePlugin_action(plugin, trace, opts), 0);
    TraceOpt_destroy(opts);
    return printed.text();
  }
};

TEST_F(DiagTraceTest, Comparator) {
  const struct {
    const char* a;
    const char* b;
    bool before;
  } cases[] = {{"twin_L.b", "twin_R.a.b", false},
               {"twin_L.a.b", "twin_L.a.b", true},
               {"twin_L.a.b", "twin_R.a.b", true},
               {"twin_R.a.b", "twin_L.a.b", true},
               {"twin_L.a.b", "a.b", false},
               {"a.b", "b.a", true},
               {"b.a", "a.b", false},
               {"twin_R.i3", "twin_L.i3", true},
               {"twin_L.i30", "twin_R.i3", false},
               {"twin_L.i30", "twin_L.i3", false},
               {"twin_L.i3", "twin_L.i30", true},
               {"a", "a.b", true}};
  for (const auto& c : cases)
    EXPECT_EQ(qs_less_equal(env, qualified(c.a), qualified(c.b)), c.before) << c.a << " " << c.b;
}

// The untagged names come out first here, then the tagged ones by the rest of the name: a.b, i3,
// i30. Within a pair the left copy leads, which the comparator does not decide.
TEST_F(DiagTraceTest, SortOfTheMixedList) {
  EXPECT_EQ(sorted_texts({"b.a", "twin_L.i3", "twin_R.a.b", "twin_L.i30", "twin_L.a.b", "twin_R.i3", "a.b", "a.a.b"}),
            (std::vector<std::string>{"a.a.b", "a.b", "b.a", "twin_L.a.b", "twin_R.a.b", "twin_L.i3", "twin_R.i3",
                                      "twin_L.i30"}));
  EXPECT_EQ(sorted_texts({}), std::vector<std::string>{});
  EXPECT_EQ(sorted_texts({"twin_R.q"}), std::vector<std::string>{"twin_R.q"});
  // The smallest case of the tie: the pair arrives right copy first and must still be swapped.
  EXPECT_EQ(sorted_texts({"twin_R.q", "twin_L.q"}), (std::vector<std::string>{"twin_L.q", "twin_R.q"}));
}

// Lists of distinct names, all tagged or all untagged (where the order is
// a total one), in random, sorted and reversed order: the reference sorts
// by the text without tag, the left copy first.
TEST_F(DiagTraceTest, SortAgainstReference) {
  // A fixed seed repeats the same lists from run to run, so a failing round can be reproduced.
  std::mt19937 rng(288);
  const std::vector<std::string> parts = {"a", "b", "ab", "a_1", "z", "m.n", "i3", "i30", "x.y.z"};
  for (int round = 0; round < 60; ++round) {
    const bool tagged = round % 2 == 0;
    // The set drops repeated names, so a round may sort fewer than the n names drawn, where n lies
    // between 2 and 41.
    std::set<std::string> chosen;
    const int n = 2 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
      std::string name = parts[rng() % parts.size()] + "." + parts[rng() % parts.size()];
      if (tagged) name = (rng() % 2 == 0 ? "twin_L." : "twin_R.") + name;
      chosen.insert(name);
    }
    std::vector<std::string> names(chosen.begin(), chosen.end());
    auto key = [&](const std::string& s) {
      // The tag with its dot is seven characters long: twin_L.a.b gives the key (a.b, twin_L). An
      // untagged name is its own key with an empty second part.
      return tagged ? std::make_pair(s.substr(7), s.substr(0, 6)) : std::make_pair(s, std::string());
    };
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end(), [&](const std::string& x, const std::string& y) {
      const auto kx = key(x), ky = key(y);
      // Names are compared byte by byte, and only equal texts fall through to the tag, where
      // twin_L is less than twin_R.
      const int c = std::strcmp(kx.first.c_str(), ky.first.c_str());
      return c != 0 ? c < 0 : kx.second < ky.second;
    });
    // The set yields its names in sorted order, so they are shuffled first. The sorted and
    // reversed lists then cover the orders a random one is unlikely to hit.
    std::shuffle(names.begin(), names.end(), rng);
    EXPECT_EQ(sorted_texts(names), expected);
    EXPECT_EQ(sorted_texts(expected), expected);
    std::vector<std::string> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(sorted_texts(reversed), expected);
  }
  // A long sorted list, the worst case of the pivot choice.
  std::vector<std::string> longest;
  // Padding to three digits makes text order agree with number order: 7 becomes v007 and sorts
  // before v010. The count must stay at 1000 or below, since a fourth digit would make the
  // unsigned padding length wrap around.
  for (int i = 0; i < 300; ++i)
    longest.push_back("v" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i));
  EXPECT_EQ(sorted_texts(longest), longest);
}

// The index pins the order of registration: one more plugin registered ahead of this one would
// shift it.
TEST_F(DiagTraceTest, PluginIsRegisteredAfterTheCoreOnes) {
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  const int index = Diag_get_trace_plugin_index(env);
  EXPECT_EQ(index, 8);
  EXPECT_STREQ(TracePlugin_get_desc(TraceMgr_get_plugin_at_index(traces, index)),
               "DIAG TRACE - prints twin plant traces");
}

TEST_F(DiagTraceTest, TwoCopyTrace) {
  ASSERT_TRUE(flatten_twin()) << problems;
  // The symbols are listed out of order on purpose, so the order in the printed text can only come
  // from the plugin.
  NodeList_ptr symbols = NodeList_create();
  for (const char* s : {"twin_R.x", "twin_L.s", "twin_R.i", "twin_L.x", "twin_R.s", "twin_L.i", "twin_L.p", "twin_R.p",
                        "twin_L.d", "twin_R.d", "twin_L.di", "twin_L.fault", "twin_R.fault"}) {
    NodeList_append(symbols, qualified(s));
  }
  Trace_ptr t = Trace_create(st, "diag", TRACE_TYPE_CNTEXAMPLE, symbols, true);
  // A new trace already has its first step, and only the later ones are appended. Step k is
  // printed as state k, with s equal to k on the left and 3 - k on the right.
  for (int k = 0; k < 3; ++k) {
    TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
    Trace_step_put_value(t, step, qualified("twin_L.x"), k == 1 ? T() : F());
    Trace_step_put_value(t, step, qualified("twin_R.x"), k == 2 ? T() : F());
    Trace_step_put_value(t, step, qualified("twin_L.s"), num(k));
    Trace_step_put_value(t, step, qualified("twin_R.s"), num(3 - k));
    Trace_step_put_value(t, step, qualified("twin_L.p"), T());
    Trace_step_put_value(t, step, qualified("twin_R.p"), T());
    Trace_step_put_value(t, step, qualified("twin_L.fault"), T());
    Trace_step_put_value(t, step, qualified("twin_R.fault"), F());
    // Inputs belong to the transition into a step, so the first step has none. Those put at k = 1
    // are printed just ahead of state 1.
    if (k > 0) {
      Trace_step_put_value(t, step, qualified("twin_L.i"), k == 1 ? T() : F());
      Trace_step_put_value(t, step, qualified("twin_R.i"), T());
    }
  }
  Trace_freeze(t);
  // Steps are counted from 1 here but states from 0, so 2 means the step k = 1 and the loop line
  // appears before state 1. The last state differs from that one (twin_L.s is 2 against 1), so the
  // mark is forced.
  Trace_step_force_loopback(t, Trace_ith_iter(t, 2));
  // Without the defines, d and di are left out although they are among the symbols. Values that
  // did not change, such as fault, are repeated in every state.
  EXPECT_EQ(print(t, false),
            "  --On input:\n"
            "  ''Goes to state 0:\n"
            "    twin_L.fault = TRUE\n    twin_R.fault = FALSE\n"
            "    twin_L.p = TRUE\n    twin_R.p = TRUE\n    twin_L.s = 0\n    twin_R.s = 3\n"
            "    twin_L.x = FALSE\n    twin_R.x = FALSE\n"
            "  --On input:\n"
            "    twin_L.i = TRUE\n    twin_R.i = TRUE\n"
            "  -- Loop starts here\n"
            "  ''Goes to state 1:\n"
            "    twin_L.fault = TRUE\n    twin_R.fault = FALSE\n"
            "    twin_L.p = TRUE\n    twin_R.p = TRUE\n    twin_L.s = 1\n    twin_R.s = 2\n"
            "    twin_L.x = TRUE\n    twin_R.x = FALSE\n"
            "  --On input:\n"
            "    twin_L.i = FALSE\n    twin_R.i = TRUE\n"
            "  ''Goes to state 2:\n"
            "    twin_L.fault = TRUE\n    twin_R.fault = FALSE\n"
            "    twin_L.p = TRUE\n    twin_R.p = TRUE\n    twin_L.s = 2\n    twin_R.s = 1\n"
            "    twin_L.x = FALSE\n    twin_R.x = TRUE\n");
  // From the second state to the second, with the defines: the slice's
  // header names its state, and the defines join the sections.
  EXPECT_EQ(print(t, true, 2, 2),
            "  --On input:\n"
            "    twin_L.i = TRUE\n    twin_R.i = TRUE\n"
            "  -- Loop starts here\n"
            "  --State 1:\n"
            "    twin_L.d = TRUE\n    twin_R.d = FALSE\n    twin_L.fault = TRUE\n    twin_R.fault = FALSE\n"
            "    twin_L.p = TRUE\n    twin_R.p = TRUE\n    twin_L.s = 1\n    twin_R.s = 2\n"
            "    twin_L.x = TRUE\n    twin_R.x = FALSE\n");
  // The define over an input is evaluated at one step and kept with the
  // next, where it is printed first.
  const std::string whole = print(t, true);
  EXPECT_NE(whole.find("    twin_R.x = FALSE\n    twin_L.di = FALSE\n  --On input:\n"), std::string::npos) << whole;
  Trace_destroy(t);
  NodeList_destroy(symbols);

  // No input in the language: every step says so.
  NodeList_ptr states = NodeList_create();
  NodeList_append(states, qualified("twin_L.x"));
  Trace_ptr u = Trace_create(st, "u", TRACE_TYPE_CNTEXAMPLE, states, true);
  Trace_step_put_value(u, Trace_first_iter(u), qualified("twin_L.x"), T());
  // This differs from the first step of the trace above: there the language has inputs without
  // values yet, and the header stands alone without the unchanged line.
  EXPECT_EQ(print(u, false), "  --On input:\n  <Unchanged>\n  ''Goes to state 0:\n    twin_L.x = TRUE\n");
  Trace_destroy(u);
  NodeList_destroy(states);
}
