// The contract checks' shared helpers (time domain, warnings and errors,
// implementation instance name) and event ports.
#include <cstdio>
#include <string>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "hybrid/core/hreltl/hreltl_fixture.h"
#include "teld_test_capture.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/model/TeldUtils.h"

namespace {

// Puts the Teld package on top of the environment that HreltlTest builds, so the two are taken
// down in the opposite order.
class TeldHelpersTest : public HreltlTest {
 protected:
  void SetUp() override {
    HreltlTest::SetUp();
    TeldPkg_Init(env);
  }
  void TearDown() override {
    // Has to come before the base TearDown, as it still works on env.
    TeldPkg_Quit(env);
    HreltlTest::TearDown();
  }
  void set(const char* name, bool value) { OptsHandler_set_bool_option_value(opts, name, value); }
};

TEST_F(TeldHelpersTest, TimeDomain) {
  struct Case {
    bool discrete, timed;
    TeldTimeDomain domain;
  };
  // Discrete wins when both options are set; with neither the domain is hybrid.
  const Case cases[] = {{false, false, TELD_TIME_HYBRID},
                        {true, false, TELD_TIME_DISCRETE},
                        {false, true, TELD_TIME_TIMED},
                        {true, true, TELD_TIME_DISCRETE}};
  for (const Case& c : cases) {
    set(TELD_OPT_DISCRETE_TIME, c.discrete);
    set(TELD_OPT_TIMED, c.timed);
    EXPECT_EQ(TeldTimeDomain_get_time_domain(env), c.domain) << c.discrete << c.timed;
  }
}

TEST_F(TeldHelpersTest, WarningsAndErrors) {
  struct Case {
    bool is_warning, make_errors, ignore;
    bool printed, fails;
  };
  // An error is printed and fails whatever the options say. A warning fails when warnings are made
  // errors, and is silent when ignored, but making it an error takes precedence: with both options
  // set it is printed and fails.
  const Case cases[] = {
      {true, false, false, true, false}, {true, false, true, false, false}, {true, true, true, true, true},
      {true, true, false, true, true},   {false, false, false, true, true}, {false, false, true, true, true},
      {false, true, true, true, true},
  };
  for (const Case& c : cases) {
    set(TELD_OPT_MAKE_WARNINGS_ERRORS, c.make_errors);
    set(TELD_OPT_IGNORE_WARNINGS, c.ignore);
    // guarded returns false when the call leaves through an error instead of returning, so ran is
    // the opposite of fails.
    const bool ran = guarded([&] {
      Teld_warning_or_error_message(env, c.is_warning, "%s on %N\n", c.is_warning ? "Warning" : "Error",
                                    op(AND, atom("a"), atom("b")));
    });
    const std::string text = errors();
    const std::string message = std::string(c.is_warning ? "Warning" : "Error") + " on (a & b)\n";
    // Searched for rather than compared whole, as the error stream may hold more text around the
    // message.
    EXPECT_EQ(text.find(message) != std::string::npos, c.printed) << text;
    EXPECT_EQ(!ran, c.fails) << c.is_warning << c.make_errors << c.ignore;
  }
}

TEST_F(TeldHelpersTest, ModuleInstanceNameIsTheComponentName) {
  TeldComponent_ptr comp = TeldComponent_create(env);
  TeldComponent_set_name(comp, atom("Sensor"));
  // With no implementation given, the name can come from nowhere but the component.
  EXPECT_EQ(TeldImplementation_get_module_instance_name(nullptr, comp), atom("Sensor"));
  TeldComponent_destroy(comp);
}

TEST_F(TeldHelpersTest, EventTypesPrintAndBecomeBooleans) {
  // The inner type is built first, so 2..3 is the inner range and 0..1 the outer; the printer goes
  // from the outside in and writes event for the boolean at the bottom.
  SymbType_ptr nested =
      SymbType_create_array(SymbType_create_array(SymbType_create(env, TAG_BOOLEAN, Nil), 2, 3), 0, 1);
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { TeldEvent_print_type(nested, nullptr, f); }),
            "array 0..1 of array 2..3 of event");
  SymbType_destroy(nested);

  node_ptr r01 = op(TWODOTS, num(0), num(1));
  node_ptr r23 = op(TWODOTS, num(2), num(3));
  node_ptr events = op(ARRAY_TYPE, r01, op(ARRAY_TYPE, r23, TeldEvent_find_event_type(nodes)));
  // Starts opposite to the expected answer, here and with word below, so the flag must be written
  // in both outcomes.
  bool replaced = false;
  node_ptr converted = TeldEvent_convert_event_to_boolean(env, nodes, events, &replaced);
  EXPECT_TRUE(replaced);
  ASSERT_EQ(node_get_type(converted), ARRAY_TYPE);
  // The range nodes are reused as they are; the element type at the bottom is exchanged from event
  // to boolean.
  EXPECT_EQ(car(converted), r01);
  ASSERT_EQ(node_get_type(cdr(converted)), ARRAY_TYPE);
  EXPECT_EQ(car(cdr(converted)), r23);
  EXPECT_EQ(cdr(cdr(converted)), type(BOOLEAN));

  node_ptr word = op(UNSIGNED_WORD, num(4));
  replaced = true;
  EXPECT_EQ(TeldEvent_convert_event_to_boolean(env, nodes, word, &replaced), word);
  EXPECT_FALSE(replaced);

  node_ptr wrapped = NodeMgr_new_lined_node(nodes, NONCONTINUOUS, type(HRELTL_EVENT_TYPE), Nil, 7);
  node_ptr unwrapped = TeldEvent_convert_event_to_boolean(env, nodes, wrapped, nullptr);
  EXPECT_EQ(node_get_type(unwrapped), NONCONTINUOUS);
  EXPECT_EQ(car(unwrapped), type(BOOLEAN));
  EXPECT_EQ(node_get_lineno(unwrapped), 7);
}

TEST_F(TeldHelpersTest, OnlyInputsAreEvents) {
  auto* st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  SymbLayer_ptr layer = SymbTable_create_layer(st, "interface", SYMB_LAYER_POS_DEFAULT);
  // Symbols are declared under their top-level dotted name, while the queries below pass the bare
  // atom ev; the lookup has to bridge the two.
  SymbLayer_declare_input_var(layer, op(DOT, Nil, atom("ev")), SymbTablePkg_boolean_type(env));
  SymbLayer_declare_state_var(layer, op(DOT, Nil, atom("out")), SymbTablePkg_boolean_type(env));
  SymbLayer_declare_state_var(layer, op(DOT, Nil, atom("n")), SymbTablePkg_integer_type(env));
  TeldComponent_ptr comp = TeldComponent_create(env);
  // The component looks in a table of its own, so the three symbols are declared again there; the
  // first set, in the environment's table, serves the trace.
  SymbLayer_ptr own = SymbTable_get_layer(TeldComponent_get_symb_table(comp), TELD_INTERFACE_LAYER);
  SymbLayer_declare_input_var(own, op(DOT, Nil, atom("ev")), SymbTablePkg_boolean_type(env));
  SymbLayer_declare_state_var(own, op(DOT, Nil, atom("out")), SymbTablePkg_boolean_type(env));
  SymbLayer_declare_state_var(own, op(DOT, Nil, atom("n")), SymbTablePkg_integer_type(env));
  EXPECT_TRUE(TeldEvent_is_symbol_event(comp, atom("ev")));
  EXPECT_FALSE(TeldEvent_is_symbol_event(comp, atom("out")));
  EXPECT_FALSE(TeldEvent_is_symbol_event(comp, atom("missing")));
  EXPECT_TRUE(TeldEvent_is_port_boolean(comp, atom("out")));
  EXPECT_FALSE(TeldEvent_is_port_boolean(comp, atom("n")));
  // ev has boolean type too, but as an input it counts as an event and not as a boolean port.
  EXPECT_FALSE(TeldEvent_is_port_boolean(comp, atom("ev")));
  TeldComponent_destroy(comp);

  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, op(DOT, Nil, atom("ev")));
  NodeList_append(symbols, op(DOT, Nil, atom("out")));
  Trace_ptr trace = Trace_create(st, "t", TRACE_TYPE_SIMULATION, symbols, false);
  EXPECT_TRUE(TeldEvent_is_trace_symbol_event(trace, atom("ev")));
  EXPECT_FALSE(TeldEvent_is_trace_symbol_event(trace, atom("out")));
  Trace_destroy(trace);
  NodeList_destroy(symbols);
}

}  // namespace
