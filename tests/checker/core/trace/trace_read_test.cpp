// Reading a trace back over a scalar machine: a trace written by the XML
// plugin loads equal over the machine's symbols; a file that does not
// parse loads nothing.
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/trace_print_fixture.h"

namespace {

// Writes a trace with the XML plugin, loads the file through TracePkg_read_trace, and checks that
// unreadable input gives null. SetUp builds a scalar machine over f, x, y and i, and the written
// trace takes its symbols from that machine instead of print_lang, so writer and reader agree on
// the language. Data runs from Trace_step_put_value through the plugin into a file and back by
// read(). Loading leaves the manager alone, which is why both tests compare its size before and
// after.
class TraceReadTest : public TracePrintTest {
 protected:
  void SetUp() override {
    TracePrintTest::SetUp();
    FlatHierarchy_ptr fh = FlatHierarchy_create(st);
    Set_t vars = Set_MakeEmpty();
    for (const char* v : {"f", "x", "y", "i"}) {
      FlatHierarchy_add_var(fh, n(v));
      vars = Set_AddMember(vars, n(v));
    }
    // The set and the hierarchy are needed just for this call; they are released below, while the
    // machine lives until TearDown.
    fsm = SexpFsm_create(fh, vars);
    Set_ReleaseSet(vars);
    FlatHierarchy_destroy(fh);
  }
  void TearDown() override {
    SexpFsm_destroy(fsm);
    TracePrintTest::TearDown();
  }
  Trace_ptr read(const std::string& path) { return TracePkg_read_trace(env, fsm, path.c_str(), true, true); }

  SexpFsm_ptr fsm = nullptr;
};

TEST_F(TraceReadTest, TraceWrittenAsXmlReadsBackEqual) {
  Trace_ptr t = Trace_create(st, "say \"hi\" <now>", TRACE_TYPE_CNTEXAMPLE, SexpFsm_get_symbols_list(fsm), true);
  Trace_step_put_value(t, Trace_first_iter(t), n("f"), num(4));
  for (int k = 0; k < 3; ++k) {
    TraceIter s = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
    Trace_step_put_value(t, s, n("x"), num(k * 2 - 1));
    Trace_step_put_value(t, s, n("y"), boolean(k == 1));
    if (k > 0) Trace_step_put_value(t, s, n("i"), boolean(k == 2));
  }
  Trace_freeze(t);
  // State 2 (x 1, y true) differs from the last state (x 3, y false), so this loopback has to be
  // forced and draws a warning.
  Trace_step_force_loopback(t, Trace_ith_iter(t, 2));
  TraceMgr_register_trace(mgr, t);
  const std::string path = write_file("read.xml", print_index(4, t, false));
  err_text();  // the forced loopback's warning

  const int registered = TraceMgr_get_size(mgr);
  Trace_ptr back = read(path);
  ASSERT_NE(back, nullptr) << err_text();
  EXPECT_TRUE(Trace_equals(t, back));
  EXPECT_EQ(std::string(Trace_get_desc(back)), "say \"hi\" <now>");
  EXPECT_EQ(Trace_get_type(back), TRACE_TYPE_CNTEXAMPLE);
  TraceIter a = Trace_first_iter(t), b = Trace_first_iter(back);
  for (; a != TRACE_END_ITER && b != TRACE_END_ITER; a = TraceIter_get_next(a), b = TraceIter_get_next(b)) {
    EXPECT_EQ(Trace_step_is_loopback(t, a), Trace_step_is_loopback(back, b));
  }
  // The loop above would also pass if neither trace had a loopback, so the one at step 2 is
  // checked by itself.
  EXPECT_TRUE(Trace_step_is_loopback(back, Trace_ith_iter(back, 2)));
  EXPECT_EQ(TraceMgr_get_size(mgr), registered) << "the caller registers it";
  Trace_destroy(back);
}

TEST_F(TraceReadTest, FileThatDoesNotParseLoadsNothing) {
  const int registered = TraceMgr_get_size(mgr);
  EXPECT_EQ(read(write_file("bad.xml", "<counter-example type=\"0\" desc=\"d\"><node><state id=\"1\">")), nullptr);
  EXPECT_EQ(
      read(write_file("undeclared.xml",
                      "<?xml version=\"1.0\"?>\n<counter-example type=\"0\" desc=\"d\"><node><state id=\"1\">"
                      "<value variable=\"nowhere\">1</value></state></node><loops> </loops></counter-example>\n")),
      nullptr);
  EXPECT_EQ(read("/nonexistent_teld_dir/trace.xml"), nullptr);
  EXPECT_EQ(TraceMgr_get_size(mgr), registered);
  err_text();
}

}  // namespace
