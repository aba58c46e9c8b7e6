// Message sequences, charts and extended charts: what they hold, their
// text (read back by the scenario reader), and their release when a
// sequence or a chart is named twice.
#include <cstdio>
#include <string>

#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/MasterNormalizer.h"
#include "hybrid/core/scenario/BrelanScenario.h"
#include "scenario_fixture.h"

namespace {

class ScenarioModelTest : public ScenarioTest {
 protected:
  node_ptr atom(const char* name) { return sym_intern(env, name); }
  // The normalised expression of a text (read as the invariant of a
  // one-stretch sequence).
  node_ptr e(const std::string& text) {
    node_ptr n = invariant(text);
    EXPECT_NE(n, Nil) << text << ": " << err_text();
    return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
  }
  template <typename Print>
  std::string text_of(Print print) {
    return scenario_text_of(print);
  }
  std::string print_ms(BrelanMessageSequence_ptr ms) {
    return text_of([&](std::FILE* f) { BrelanMessageSequence_print(ms, MarvoEnv_get_wff_printer(env), f); });
  }
  // A sequence of the events named, each "e" with condition e_ok, next
  // condition e_done and the invariants inv0, inv1, ...
  BrelanMessageSequence_ptr sequence(const char* name, const char* context, const std::vector<std::string>& events) {
    BrelanMessageSequence_ptr ms = BrelanMessageSequence_create(env, atom(name), atom(context));
    int i = 0;
    for (const std::string& ev : events) {
      BrelanMessageSequence_append_event(ms, e("inv" + std::to_string(i++)), atom(ev.c_str()), e(ev + "_ok"),
                                         e(ev + "_done"));
    }
    BrelanMessageSequence_append_last_invariant(ms, e("inv" + std::to_string(i)));
    return ms;
  }
};

TEST_F(ScenarioModelTest, ASequenceHoldsItsEventsAndOneInvariantMore) {
  BrelanMessageSequence_ptr ms = BrelanMessageSequence_create(env, atom("s"), atom("p"));
  EXPECT_EQ(BrelanMessageSequence_get_length(ms), 0);
  BrelanMessageSequence_append_last_invariant(ms, e("x > 0"));
  EXPECT_EQ(print_ms(ms), "MS NAME s{\n\tINVAR x > 0\n} IN p;\n");
  BrelanMessageSequence_destroy(ms);

  ms = sequence("s", "p", {"a", "b"});
  EXPECT_EQ(BrelanMessageSequence_get_length(ms), 2);
  EXPECT_EQ(BrelanMessageSequence_get_invariant_i(ms, 2), e("inv2")) << "the last invariant is index 2";
  EXPECT_EQ(BrelanMessageSequence_get_event_i(ms, 1), atom("b"));
  EXPECT_EQ(BrelanMessageSequence_get_name(ms), atom("s"));
  // The setters store at an index and leave the length alone.
  BrelanMessageSequence_set_evt_cond(ms, e("TRUE"), 0);
  BrelanMessageSequence_set_invariant(ms, e("FALSE"), 5);
  EXPECT_EQ(BrelanMessageSequence_get_length(ms), 2);
  EXPECT_EQ(BrelanMessageSequence_get_invariant_i(ms, 5), e("FALSE"));
  BrelanMessageSequence_set_invariant(ms, e("inv2"), 5);
  const std::string text = print_ms(ms);
  EXPECT_EQ(text,
            "MS NAME s{\n"
            "\tINVAR inv0;\n\t{EVENT := a;\n\tEVENT_CONDITION := TRUE};\n\tNEXT_EVENT_CONDITION a_done;\n"
            "\tINVAR inv1;\n\t{EVENT := b;\n\tEVENT_CONDITION := b_ok};\n\tNEXT_EVENT_CONDITION b_done;\n"
            "\tINVAR inv2\n} IN p;\n");
  BrelanMessageSequence_destroy(ms);
  // The text reads back: one sequence of two events.
  ASSERT_EQ(read_string(text), 0) << err_text();
  EXPECT_EQ(sexp(car(car(BrelanScenarioParser_get_parsed()))), "[s . p]");
  EXPECT_EQ(llength(cdr(car(BrelanScenarioParser_get_parsed()))), 7);
}

TEST_F(ScenarioModelTest, AChartBindsSequencesToProcessesAndKeepsTheLatest) {
  BrelanMSC_ptr empty = BrelanMSC_create(nodes, atom("none"));
  EXPECT_EQ(BrelanMSC_get_max_length(empty), 0);
  BrelanMSC_destroy(empty);

  BrelanMSC_ptr msc = BrelanMSC_create(nodes, atom("m"));
  BrelanMessageSequence_ptr s = sequence("s", "p", {"a", "b", "c"});
  BrelanMessageSequence_ptr t = sequence("t", "q", {"a", "b", "c", "d", "e"});
  BrelanMessageSequence_ptr u = sequence("u", "p", {});
  BrelanMSC_add_ms(msc, s, atom("p"));
  BrelanMSC_add_ms(msc, t, atom("q"));
  EXPECT_EQ(BrelanMSC_get_max_length(msc), 5);
  node_ptr p = NodeMgr_find_node(nodes, DOT, Nil, atom("p"));
  EXPECT_EQ(BrelanMSC_get_ms(msc, p), s);
  EXPECT_EQ(BrelanMSC_get_ms(msc, atom("p")), nullptr) << "process names are top-level dotted names";
  // A second sequence of p replaces the first for get_ms; both keep p.
  BrelanMSC_add_ms(msc, u, atom("p"));
  EXPECT_EQ(BrelanMSC_get_ms(msc, p), u);
  EXPECT_EQ(BrelanMSC_get_proc_name_for_ms(msc, s), p);
  EXPECT_EQ(BrelanMSC_get_proc_name_for_ms(msc, u), p);
  EXPECT_EQ(BrelanMSC_lookup_name_for_ms(msc, s), Nil);
  EXPECT_EQ(BrelanMSC_lookup_name_for_ms(msc, u), p);
  BrelanMSC_add_abs(msc, t, e("x"));
  EXPECT_EQ(BrelanMSC_get_abs(msc, t), e("x"));
  EXPECT_EQ(BrelanMSC_get_abs(msc, u), Nil);
  Olist_ptr list = BrelanMSC_get_ms_list(msc);
  EXPECT_EQ(Olist_get_size(list), 2);
  Olist_destroy(list);
  const std::string text = text_of([&](std::FILE* f) { BrelanMSC_print(msc, MarvoEnv_get_wff_printer(env), f); });
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "MSC NAME m { u&& t };\n");
  // The chart holds what it was given: the creator's shares go now, the
  // chart releases the three sequences (s too) once.
  BrelanMessageSequence_destroy(s);
  BrelanMessageSequence_destroy(t);
  BrelanMessageSequence_destroy(u);
  EXPECT_EQ(BrelanMessageSequence_get_length(t), 5);
  BrelanMSC_destroy(msc);
  ASSERT_EQ(read_string(text), 0) << err_text();
  EXPECT_EQ(llength(BrelanScenarioParser_get_parsed()), 3);
}

TEST_F(ScenarioModelTest, AnExtendedChartPrintsItsConditionsAndChartsAndReleasesEachOnce) {
  BrelanExtendedMSC_ptr emsc = BrelanExtendedMSC_create(atom("e"));
  BrelanMSC_ptr m0 = BrelanMSC_create(nodes, atom("m0"));
  BrelanMSC_ptr m1 = BrelanMSC_create(nodes, atom("m1"));
  // One sequence in both charts, and m0 named twice.
  BrelanMessageSequence_ptr s = sequence("s", "p", {"go"});
  BrelanMSC_add_ms(m0, s, atom("p"));
  BrelanMSC_add_ms(m1, s, atom("p"));
  BrelanMessageSequence_destroy(s);
  BrelanExtendedMSC_append_msc(emsc, e("c0"), m0);
  BrelanExtendedMSC_append_msc(emsc, e("c1"), m1);
  BrelanExtendedMSC_append_final_condition(emsc, e("c2"));
  EXPECT_EQ(BrelanExtendedMSC_get_length(emsc), 2);
  EXPECT_EQ(BrelanExtendedMSC_get_msc_i(emsc, 1), m1);
  EXPECT_EQ(BrelanExtendedMSC_get_global_condition_i(emsc, 2), e("c2"));
  const std::string text =
      text_of([&](std::FILE* f) { BrelanExtendedMSC_print(emsc, MarvoEnv_get_wff_printer(env), f); });
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "ESMC NAME e{c0;m0;c1;m1;c2};\n");
  EXPECT_NE(text.find("MSC NAME m0 { s };\nMS NAME s{"), std::string::npos) << text;
  EXPECT_NE(text.find("MSC NAME m1 { s };\nMS NAME s{"), std::string::npos) << text;
  BrelanExtendedMSC_append_msc(emsc, e("c2"), m0);
  BrelanExtendedMSC_append_final_condition(emsc, e("c3"));
  BrelanExtendedMSC_destroy(emsc);
  // Read back: the extended chart, two charts and the sequence twice.
  ASSERT_EQ(read_string(text), 0) << err_text();
  EXPECT_EQ(llength(BrelanScenarioParser_get_parsed()), 5);
}

}  // namespace
