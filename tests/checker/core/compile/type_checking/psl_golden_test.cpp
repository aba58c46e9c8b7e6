// The PSL part of the golden table: properties read from text over the
// shared declarations, each with the type it gets or the exact report it
// makes, covering the PSL operators kind by kind.
#include "tc_fixture.h"

namespace {

// The same contract as the other golden table: the type as show() prints it and the complete error
// text. The property text includes its closing semicolon.
struct PslGoldenRow {
  const char* text;
  const char* type;
  const char* report;
};

// Several rows come in pairs that mark the limits of a count. The next_event forms start at 1, so
// [1:3] passes and [0:3] does not, and next_event(b)[2] passes where [0] is refused. The next_a
// and next_e forms may start at 0 but take no "inf" as their end. A repetition such as b[*i]
// accepts an integer variable, while next![i] refuses one and b[*x4] refuses a word.
const PslGoldenRow psl_golden_rows[] = {
    {"{b} |-> {c};", "boolean", ""},
    {"{b} |=> {c};", "boolean", ""},
    {"{b ; c} |-> {c};", "boolean", ""},
    {"{{b} && {c}} |-> {c};", "boolean", ""},
    {"{{b} & {c}} |-> {c};", "boolean", ""},
    {"{{b} | {c}} |-> {c};", "boolean", ""},
    {"{b[*2]} |-> {c};", "boolean", ""},
    {"{b[*]} |-> {c};", "boolean", ""},
    {"{b[+]} |-> {c};", "boolean", ""},
    {"{b[=2]} |-> {c};", "boolean", ""},
    {"{b[->2]} |-> {c};", "boolean", ""},
    {"{b[*1:3]} |-> {c};", "boolean", ""},
    {"{b[*i]} |-> {c};", "boolean", ""},
    {"{b[*x4]} |-> {c};", "error",
     "\nTYPE ERROR file stdin: line 1 : illegal operand types of sere repeated: boolean[* unsigned word[4] ]\n"},
    {"{i[*2]} |-> {c};", "error", "\nTYPE ERROR file stdin: line 1 : illegal sere type of {i} : integer\n"},
    {"forall k in {1, 2} : always (i = k);", "boolean", ""},
    {"forall k in boolean : always (b = k);", "boolean", ""},
    {"always b;", "boolean", ""},
    {"never b;", "boolean", ""},
    {"eventually! b;", "boolean", ""},
    {"never i;", "error", "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"never\" : integer\n"},
    {"b until! c;", "boolean", ""},
    {"b until c;", "boolean", ""},
    {"b until!_ c;", "boolean", ""},
    {"b until_ c;", "boolean", ""},
    {"b before! c;", "boolean", ""},
    {"b before c;", "boolean", ""},
    {"b before!_ c;", "boolean", ""},
    {"b before_ c;", "boolean", ""},
    {"b abort c;", "boolean", ""},
    {"i until b;", "error",
     "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"until\" : integer and boolean\n"},
    {"X! b;", "boolean", ""},
    {"X b;", "boolean", ""},
    {"X i;", "error", "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"X\" :  (integer)\n"},
    {"b || c;", "boolean", ""},
    {"b or c;", "boolean", ""},
    {"b && c;", "boolean", ""},
    {"b ^ c;", "boolean", ""},
    {"b == c;", "boolean", ""},
    {"next_event_a!(b)[1:3](c);", "boolean", ""},
    {"next_event_a(b)[1:3](c);", "boolean", ""},
    {"next_event_e!(b)[1:3](c);", "boolean", ""},
    {"next_event_e(b)[1:3](c);", "boolean", ""},
    {"next_event_a!(b)[0:3](c);", "error",
     "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"next_event_a!\" :  (boolean) [integer-set] "
     "(boolean)\n"},
    {"next_event!(b)(c);", "boolean", ""},
    {"next_event(b)[2](c);", "boolean", ""},
    {"next_event(b)[0](c);", "error",
     "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"next_event\" :  (boolean) [integer] (boolean)\n"},
    {"next_a![1:2](b);", "boolean", ""},
    {"next_e![0:2](b);", "boolean", ""},
    {"next_a[0:2](b);", "boolean", ""},
    {"next_e[0:inf](b);", "error",
     "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"next_e\" :  [integer-set] (boolean)\n"},
    {"next!(b);", "boolean", ""},
    {"next(b);", "boolean", ""},
    {"next[3](b);", "boolean", ""},
    {"next![i](b);", "error",
     "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"next!\" :  [integer] (boolean)\n"},
    {"next(i);", "error", "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"next\" :  (integer)\n"},
    {"always (b ? c : b);", "boolean", ""},
    {"always ((b ? i : j) = 1);", "boolean", ""},
    {"always ((i ? b : c));", "error",
     "\nTYPE ERROR file stdin: line 1 : illegal operand types of \"ITE\" : integer ? boolean : boolean\n"},
    {"always {b; c; b};", "boolean", ""},
};

}  // namespace

class PslGoldenTest : public TypeCheckTest {};

TEST_F(PslGoldenTest, EveryRowGetsItsTypeOrItsReport) {
  declare_model();
  for (const PslGoldenRow& row : psl_golden_rows) {
    node_ptr tree = Nil;
    marvo_yylineno = 1;
    // The parser is called here and not through the fixture's psl(), which would hand back its
    // tree even after a failure. A row that does not parse is recorded and skipped, so it is never
    // typed.
    if (PslParser_read_string(env, row.text, &tree) != 0) {
      ADD_FAILURE() << row.text << " does not parse:\n" << errors();
      continue;
    }
    // Drops whatever the parser printed, so the comparison at the end sees only the type checker's
    // text.
    errors();
    std::string type;
    // The protected call returns false when a report of the error manager ends the check. The
    // string would then still be empty, so it is given a visible mark that matches no row, and the
    // loop can go on.
    bool stopped = !ErrorMgr_protect(errmgr, [&] { type = show(TypeChecker_get_expression_type(tc, tree, Nil)); });
    if (stopped) type = "<fatal>";
    EXPECT_EQ(type, row.type) << row.text;
    EXPECT_EQ(errors(), row.report) << row.text;
  }
}
