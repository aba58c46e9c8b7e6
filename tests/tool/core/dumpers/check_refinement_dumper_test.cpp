// The refinement report over hand-built results: the text of a component
// whose contract c is refined by s1.a and s2.b, its XML form parsed back
// and validated, the summary lines, verdicts without traces, the
// counterexample printed by the XML-with-text format, and the default
// trace plugin of before brought back at the end.
#include "checker/core/opt/opt.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/dumpers/CheckRefinementDumper.h"
#include "tool/core/dumpers/dumpers_fixture.h"

namespace {

// Contract c is refined by two members, which gives three obligations: one implementation and two
// environments. Contract e has no refinement, so the report also passes over an unrefined contract
// of the same component. A serves as the component without any refinement.
const char* const kArchitecture =
    "COMPONENT C system\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G (i -> o);\n"
    "  CONTRACT e assume : TRUE; guarantee : F o;\n"
    "REFINEMENT\n"
    "  SUB s1 : A;\n"
    "  SUB s2 : B;\n"
    "  CONNECTION s1.i := i;\n"
    "  CONNECTION s2.i := s1.o;\n"
    "  CONNECTION o := s2.o;\n"
    "  CONTRACT c REFINEDBY s1.a, s2.b;\n"
    "COMPONENT A\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (i -> o);\n"
    "COMPONENT B\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT b assume : TRUE; guarantee : G (i -> o);\n";

class CheckRefinementDumperTest : public DumpersTest {
 protected:
  void SetUp() override {
    DumpersTest::SetUp();
    spec = w.compile(kArchitecture);
    // A fatal failure in SetUp skips the test body but still runs TearDown, which is why TearDown
    // asks whether spec is null.
    ASSERT_NE(spec, nullptr) << w.errors();
    top = TeldSpec_get_component(spec, w.atom("C"));
    leaf = TeldSpec_get_component(spec, w.atom("A"));
    ASSERT_NE(top, nullptr);
    contract = TeldComponent_get_contract(top, w.atom("c"));
    ASSERT_NE(contract, nullptr);
    refinement = TeldComponent_get_contract_refinement(top, contract);
    // The subcontracts as the checker names them: one contract per member
    // of the refinement, with the member as its id.
    Set_Iterator_t it;
    SET_FOREACH(refinement, it) {
      TeldContract_ptr sub = TeldContract_create(w.env);
      // The id is the set member itself, so it prints as s1.a or s2.b, the name the report shows
      // for the environment obligation.
      TeldContract_set_id(sub, static_cast<node_ptr>(Set_GetMember(refinement, it)));
      subs.push_back(sub);
    }
    // decide and the tests index subs by 0 and 1, so another number of members must stop the test
    // here.
    ASSERT_EQ(subs.size(), 2u);
    result = CheckRefinementResult_create(spec);
  }
  void TearDown() override {
    CheckRefinementResult_destroy(result);
    // The stand-alone subcontracts were created in SetUp and belong to the fixture. They go after
    // the result that was filled with them and before the specification.
    for (TeldContract_ptr sub : subs) TeldContract_destroy(sub);
    if (spec != nullptr) TeldSpec_destroy(spec);
    DumpersTest::TearDown();
  }

  // Stores the verdicts of c's three obligations (implementation, then
  // the environment of each member); a NOT OK refers to a new trace.
  void decide(CrrVerdict implementation, CrrVerdict first, CrrVerdict second) {
    // Opens the summary to which the verdicts below are added one by one. A result on which this
    // was not called prints no summary line.
    CheckRefinementResult_begin_summary(result);
    const CrrVerdict verdicts[] = {implementation, first, second};
    // k = 0 stores the implementation, with no subcontract and proof type 1. k = 1 and 2 store the
    // environments of subs[0] and subs[1] with proof type 2. report has to ask with the same keys,
    // or the dumper finds no verdict.
    for (int k = 0; k < 3; ++k) {
      // The trace has to be stored before the value is added, because a NOT OK takes up the trace
      // that is there at that moment. With the verdicts OK, NOT OK, OK this makes one trace,
      // number 1.
      if (verdicts[k] == CRR_VERDICT_NOT_OK) sample();
      CheckRefinementResult_set_res_summary(result, verdicts[k]);
      CheckRefinementResult_add_value(result, verdicts[k], top, contract, k == 0 ? nullptr : subs[k - 1],
                                      k == 0 ? 1 : 2, false);
    }
  }

  // The report of the stored verdicts as the checker prints it: the
  // component, c with its obligations, e (not refined), the footers. What
  // the shell's output received; the document goes to path.
  std::string report(int format, const std::filesystem::path& path = {}) {
    TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, format);
    if (!path.empty()) TeldOutputMgr_set_output_filename(output, path.c_str());
    CheckRefinementDumper_ptr dumper = CheckRefinementDumper_create(w.env, output, result);
    // The order of the calls is the protocol of the dumper: the component, then a contract with
    // its refinement, then for each obligation the proof type followed by its value.
    std::string text = shell_output([&] {
      TeldOutputMgr_begin(output);
      CheckRefinementDumper_begin(dumper);
      CheckRefinementDumper_print_component(dumper, top);
      CheckRefinementDumper_print_refinedby(dumper, top, contract, refinement);
      CheckRefinementDumper_print_proof_type(dumper, contract, 1);
      CheckRefinementDumper_print_value(dumper, top, contract, nullptr, 1);
      for (TeldContract_ptr sub : subs) {
        CheckRefinementDumper_print_proof_type(dumper, sub, 2);
        CheckRefinementDumper_print_value(dumper, top, contract, sub, 2);
      }
      CheckRefinementDumper_print_footer(dumper);
      // The empty set marks e as not refined. At the verbosity used here this prints nothing, as
      // the expected text shows.
      CheckRefinementDumper_print_refinedby(dumper, top, TeldComponent_get_contract(top, w.atom("e")), Set_MakeEmpty());
      CheckRefinementDumper_print_footer(dumper);
      CheckRefinementDumper_end(dumper);
      EXPECT_TRUE(TeldOutputMgr_end(output));
    });
    CheckRefinementDumper_destroy(dumper);
    TeldOutputMgr_destroy(output);
    // Reading the errors here also empties them. A test that expects an error therefore drives the
    // dumper itself instead of calling report.
    EXPECT_EQ(w.errors(), "");
    return text;
  }

  TeldSpec_ptr spec = nullptr;
  TeldComponent_ptr top = nullptr;
  TeldComponent_ptr leaf = nullptr;
  TeldContract_ptr contract = nullptr;
  Set_t refinement = nullptr;
  std::vector<TeldContract_ptr> subs;
  CheckRefinementResult_ptr result = nullptr;
};

// Each verdict stands on the line of its obligation, and the one that failed names its trace.
// XmlWithTextPrintsTheCounterexampleBeforeTheVerdict expects the same text from the XML format
// once counterexamples are off.
const char* const kReportText =
    "\n"
    "Checking refinement of component: C\n"
    "  Checking \"CONTRACT c REFINEDBY s1.a, s2.b;\"\n"
    "    Checking the correct implementation of \"c\"... [OK]\n"
    "    Checking the correct environment of \"s1.a\"... [NOT OK, and trace 1 is a ctx]\n"
    "    Checking the correct environment of \"s2.b\"... [OK]\n"
    "\n"
    "Summary: some checks failed.\n";

// The stored trace goes into the NOT OK verdict's element, as teld_show_traces
// 1 would print it.
const std::string kReportOutline = std::string(
                                       "TeldOutput schemaLocation=TeldOutput.xsd\n"
                                       "  TeldResult checkType=teld_check_refinement timestamp=\n"
                                       "    Component type=C\n"
                                       "      Contract name=c\n"
                                       "        CheckResult proofType=implementation contractName=c\n"
                                       "          Value value=OK\n"
                                       "        CheckResult proofType=environment contractName=s1.a\n") +
                                   dumpers_sample_outline(10) +
                                   "          Value value=NOT_OK\n"
                                   "        CheckResult proofType=environment contractName=s2.b\n"
                                   "          Value value=OK\n";

TEST_F(CheckRefinementDumperTest, StoredResultPrintsTheSameInTextAndXml) {
  decide(CRR_VERDICT_OK, CRR_VERDICT_NOT_OK, CRR_VERDICT_OK);
  EXPECT_EQ(report(TELD_OUTPUT_TEXT), kReportText);
  // XML alone: not even the summary reaches the shell's output.
  const std::filesystem::path path = dir / "refinement.xml";
  // The same stored result is printed again in the other format, so reporting must not use up the
  // verdicts.
  EXPECT_EQ(report(TELD_OUTPUT_XML_NO_TEXT, path), "");
  EXPECT_EQ(validate(path), "");
  EXPECT_EQ(outline(teld_read_file(path)), kReportOutline);
  // On standard output when no file is named.
  std::string shell;
  // Two captures are nested: the inner one, inside report, takes the shell's output and stays
  // empty, and the outer one takes the standard output of the process, where the document goes.
  const std::string document = process_output([&] { shell = report(TELD_OUTPUT_XML_NO_TEXT); });
  EXPECT_EQ(shell, "");
  EXPECT_EQ(outline(document), kReportOutline);
}

TEST_F(CheckRefinementDumperTest, VerdictLinesAndSummaries) {
  const struct {
    CrrVerdict verdicts[3];
    const char* lines[3];
    const char* summary;
  } cases[] = {
      {{CRR_VERDICT_OK, CRR_VERDICT_OK, CRR_VERDICT_OK}, {"[OK]", "[OK]", "[OK]"}, "Summary: everything is OK.\n"},
      {{CRR_VERDICT_OK, CRR_VERDICT_BOUND_OK, CRR_VERDICT_OK},
       {"[OK]", "[BOUND OK]", "[OK]"},
       "Summary: everything is OK, but some checks are limited by the bound.\n"},
      {{CRR_VERDICT_UNKNOWN, CRR_VERDICT_BOUND_OK, CRR_VERDICT_INCONSISTENT},
       {"[UNKNOWN]", "[BOUND OK]", "[INCONSISTENT]"},
       "Summary: no checks failed found, but some checks are unknown.\n"},
  };
  // The verdicts of a result add up, so each row starts from a fresh one. None of the rows has a
  // NOT OK, so no trace is stored on the way.
  for (const auto& c : cases) {
    CheckRefinementResult_destroy(result);
    result = CheckRefinementResult_create(spec);
    decide(c.verdicts[0], c.verdicts[1], c.verdicts[2]);
    const std::string text = report(TELD_OUTPUT_TEXT);
    std::size_t at = 0;
    for (const char* line : c.lines) {
      at = text.find(std::string("... ") + line + "\n", at);
      EXPECT_NE(at, std::string::npos) << line << text;
    }
    // One character more than the summary is compared, to include the line end of the blank line
    // in front of it.
    EXPECT_EQ(text.substr(text.size() - std::string(c.summary).size() - 1), std::string("\n") + c.summary) << text;
  }
  // An unset summary prints none.
  CheckRefinementResult_destroy(result);
  // The verdicts are stored without begin_summary this time. They are complete, so the report runs
  // through, and just the closing line is absent.
  result = CheckRefinementResult_create(spec);
  CheckRefinementResult_add_value(result, CRR_VERDICT_OK, top, contract, nullptr, 1, false);
  CheckRefinementResult_add_value(result, CRR_VERDICT_OK, top, contract, subs[0], 2, false);
  CheckRefinementResult_add_value(result, CRR_VERDICT_OK, top, contract, subs[1], 2, false);
  EXPECT_EQ(report(TELD_OUTPUT_TEXT).find("Summary"), std::string::npos);
}

TEST_F(CheckRefinementDumperTest, NotOkWithoutTraceHasNoTraceNumber) {
  CheckRefinementResult_begin_summary(result);
  CheckRefinementResult_add_value(result, CRR_VERDICT_OK, top, contract, nullptr, 1, false);
  // The final true marks the NOT OK as having no trace. The other calls pass false, which lets
  // such a verdict refer to a stored one.
  CheckRefinementResult_add_value(result, CRR_VERDICT_NOT_OK, top, contract, subs[0], 2, true);
  CheckRefinementResult_add_value(result, CRR_VERDICT_OK, top, contract, subs[1], 2, false);
  CheckRefinementResult_set_res_summary(result, CRR_VERDICT_NOT_OK);
  // The XML format with text is used with counterexamples on, the setting in which a trace would
  // be printed if the verdict had one.
  const std::string text = report(TELD_OUTPUT_XML, dir / "x.xml");
  EXPECT_NE(text.find("    Checking the correct environment of \"s1.a\"... [NOT OK]\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Trace Description"), std::string::npos) << text;
  EXPECT_EQ(validate(dir / "x.xml"), "");
}

TEST_F(CheckRefinementDumperTest, XmlWithTextPrintsTheCounterexampleBeforeTheVerdict) {
  decide(CRR_VERDICT_OK, CRR_VERDICT_NOT_OK, CRR_VERDICT_OK);
  const std::string text = report(TELD_OUTPUT_XML, dir / "both.xml");
  // The counterexample breaks the line of the obligation, so the verdict cannot stay behind the
  // dots and moves to an indented line of its own below the trace.
  const std::string before = "    Checking the correct environment of \"s1.a\"...  \n\nTrace Description: AG x < 2 \n";
  const std::size_t at = text.find(before);
  ASSERT_NE(at, std::string::npos) << text;
  const std::size_t verdict = text.find("    [NOT OK, and trace 1 is a ctx]\n", at);
  EXPECT_NE(verdict, std::string::npos) << text;
  // The changes-only plugin: y keeps FALSE into state 2 and is not shown.
  EXPECT_NE(text.find("  -> State Ports: 1.2 <-\n    x = 1\n", at), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 30), "\nSummary: some checks failed.\n");
  EXPECT_EQ(validate(dir / "both.xml"), "");
  // The document equals the one of the format without text: printing the trace for the reader must
  // neither add to it nor take from it.
  EXPECT_EQ(outline(teld_read_file(dir / "both.xml")), kReportOutline);
  // Without counterexamples the verdict alone, in a file of its own.
  unset_counter_examples(w.opts);
  EXPECT_EQ(report(TELD_OUTPUT_XML, dir / "verdicts.xml"), kReportText);
  // The option lives in w.opts and not in the dumper, so it is set back to what the base of this
  // test started with.
  set_counter_examples(w.opts);
}

TEST_F(CheckRefinementDumperTest, TheVerdictWritesTheTraceItNamesAndEnginesNone) {
  TraceMgr_set_default_plugin(mgr, 1);
  const std::filesystem::path path = dir / "engine.xml";
  // Built by hand instead of through report, because an engine's printing has to fall between the
  // proof type and the value.
  TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_XML_NO_TEXT);
  TeldOutputMgr_set_output_filename(output, path.c_str());
  CheckRefinementDumper_ptr dumper = CheckRefinementDumper_create(w.env, output, result);
  TeldOutputMgr_begin(output);
  CheckRefinementDumper_begin(dumper);
  // From begin on the default is the empty plugin, so whatever is printed through the default
  // during the report leaves no mark.
  EXPECT_EQ(TraceMgr_get_default_plugin(mgr), plugin("etraceemptyindex"));
  CheckRefinementDumper_print_component(dumper, top);
  CheckRefinementDumper_print_refinedby(dumper, top, contract, refinement);
  CheckRefinementDumper_print_proof_type(dumper, contract, 1);
  // An engine that prints its counterexample through the default plugin
  // (a trace its check may still drop) writes nothing into the document:
  // the verdict writes the one it names.
  trace({{0, false, false, false}, {1, true, true, false}});
  // Goes to the default plugin, as an engine would. The call succeeds and still writes nothing.
  EXPECT_EQ(TraceMgr_execute_plugin(mgr, nullptr, -1, -1), 0);
  CheckRefinementResult_add_value(result, CRR_VERDICT_NOT_OK, top, contract, nullptr, 1, false);
  // This call fetches the stored NOT OK and is the point at which the trace enters the document.
  CheckRefinementDumper_print_value(dumper, top, contract, nullptr, 1);
  CheckRefinementDumper_print_footer(dumper);
  CheckRefinementDumper_print_footer(dumper);
  CheckRefinementDumper_end(dumper);
  EXPECT_EQ(TraceMgr_get_default_plugin(mgr), 1);
  EXPECT_TRUE(TeldOutputMgr_end(output));
  CheckRefinementDumper_destroy(dumper);
  TeldOutputMgr_destroy(output);
  EXPECT_EQ(validate(path), "");
  const std::string shape = outline(teld_read_file(path));
  const std::string traced =
      "        CheckResult proofType=implementation contractName=c\n"
      "          Trace description=AG x < 2 type=Counterexample id=1\n";
  ASSERT_NE(shape.find(traced), std::string::npos) << shape;
  // The search resumes behind the first match, so a second Trace element anywhere later in the
  // document is caught.
  EXPECT_EQ(shape.find("Trace description", shape.find(traced) + traced.size()), std::string::npos)
      << "the trace once: " << shape;
  EXPECT_EQ(shape.substr(shape.size() - 29), "          Value value=NOT_OK\n") << shape;
}

TEST_F(CheckRefinementDumperTest, ComponentWithoutRefinedContractsHasTextHeaderOnly) {
  EXPECT_EQ(shell_output([&] {
              TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_TEXT);
              CheckRefinementDumper_ptr dumper = CheckRefinementDumper_create(w.env, output, result);
              TeldOutputMgr_begin(output);
              CheckRefinementDumper_begin(dumper);
              CheckRefinementDumper_print_component(dumper, leaf);
              // Raised for this one call, because the line saying that a contract is not refined
              // belongs to the verbose output, and lowered again so that the next call prints as
              // usual.
              set_verbose_level(w.opts, 2);
              CheckRefinementDumper_print_refinedby(dumper, leaf, TeldComponent_get_contract(leaf, w.atom("a")),
                                                    Set_MakeEmpty());
              set_verbose_level(w.opts, 0);
              CheckRefinementDumper_print_checking(dumper, TeldComponent_get_contract(leaf, w.atom("a")), leaf);
              CheckRefinementDumper_end(dumper);
              TeldOutputMgr_end(output);
              CheckRefinementDumper_destroy(dumper);
              TeldOutputMgr_destroy(output);
            }),
            "\n"
            "Checking refinement of component: A\n"
            "  The contract \"a\" is not refined\n"
            "    \n"
            "    Checking refinement of contract A.a ... ");
  const std::filesystem::path path = dir / "leaf.xml";
  // In both XML formats a component without refined contracts gives no header in the shell's
  // output and no Component element in the document. The text format above prints its header at
  // once.
  for (int format : {TELD_OUTPUT_XML, TELD_OUTPUT_XML_NO_TEXT}) {
    TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, format);
    TeldOutputMgr_set_output_filename(output, path.c_str());
    CheckRefinementDumper_ptr dumper = CheckRefinementDumper_create(w.env, output, result);
    EXPECT_EQ(shell_output([&] {
                TeldOutputMgr_begin(output);
                CheckRefinementDumper_begin(dumper);
                CheckRefinementDumper_print_component(dumper, leaf);
                CheckRefinementDumper_end(dumper);
                TeldOutputMgr_end(output);
              }),
              "");
    CheckRefinementDumper_destroy(dumper);
    TeldOutputMgr_destroy(output);
    EXPECT_EQ(validate(path), "");
    EXPECT_EQ(outline(teld_read_file(path)),
              "TeldOutput schemaLocation=TeldOutput.xsd\n"
              "  TeldResult checkType=teld_check_refinement timestamp=\n");
  }
}

TEST_F(CheckRefinementDumperTest, DefaultPluginOfBeforeComesBackAlsoAfterAFailure) {
  for (int format : {TELD_OUTPUT_TEXT, TELD_OUTPUT_XML}) {
    SCOPED_TRACE(format);
    // Set in each round, and to an index other than the plugins expected during the report, so
    // that its return can be told from a default left in place.
    TraceMgr_set_default_plugin(mgr, 3);
    TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, format);
    TeldOutputMgr_set_output_filename(output, (dir / "f.xml").c_str());
    CheckRefinementDumper_ptr dumper = CheckRefinementDumper_create(w.env, output, result);
    shell_output([&] {
      // The error raised by print_value skips the dumper's end, so the plugin can come back just
      // through the destruction of the dumper.
      EXPECT_FALSE(w.guarded([&] {
        TeldOutputMgr_begin(output);
        CheckRefinementDumper_begin(dumper);
        // The text format prints traces through the changes-only plugin, while the XML format puts
        // the empty one in place, since there the verdict writes its trace itself.
        EXPECT_EQ(TraceMgr_get_default_plugin(mgr),
                  plugin(format == TELD_OUTPUT_TEXT ? TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY : "etraceemptyindex"));
        CheckRefinementDumper_print_component(dumper, top);
        CheckRefinementDumper_print_refinedby(dumper, top, contract, refinement);
        CheckRefinementDumper_print_proof_type(dumper, contract, 1);
        // No verdict was stored: the report cannot go on.
        CheckRefinementDumper_print_value(dumper, top, contract, nullptr, 1);
      }));
    });
    EXPECT_NE(w.errors().find("no verdict is stored for the contract \"c\""), std::string::npos);
    CheckRefinementDumper_destroy(dumper);
    EXPECT_EQ(TraceMgr_get_default_plugin(mgr), 3);
    // The output is ended after the failed report and after the dumper is gone, and the document
    // must still be complete enough to validate.
    EXPECT_TRUE(TeldOutputMgr_end(output));
    TeldOutputMgr_destroy(output);
    if (format == TELD_OUTPUT_XML) {
      EXPECT_EQ(validate(dir / "f.xml"), "");
    }
  }
}

}  // namespace
