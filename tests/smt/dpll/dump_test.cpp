// Engine dumps: the trail by level, the per-variable record (also into a
// file created safely), the Boolean model on the log and the trail as an
// SMT-LIB 2 script, that script checked by z3.
#include "dpll_test_util.h"
#include "smt/preprocessing/traildump.h"
#include "smt/solver_process.h"
#include "smt/terms/termmanager.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using dpll_test::Engine;
using dpll_test::to_lit;

std::string trail_text(Engine& e, bool terms_only) {
  std::ostringstream out;
  e->dump_trail(out, terms_only);
  return out.str();
}

TEST(DpllDumps, TrailByLevel) {
  zolt::TermManager m;
  Engine e;
  int a = -1;
  e->make_proxy(m.make_constant(m.make_symbol("a", m.get_bool_type())), &a);
  e.vars(4);
  e.add({{1}, {-1, 2}, {-3, 4}});
  // Level 0 keeps no reasons; a decision and its implication with one.
  EXPECT_EQ(trail_text(e, false), "----- 0 -----\n 0: a\n 1: <NULL>\n\n");
  EXPECT_EQ(trail_text(e, true), "----- 0 -----\n 0: a\n\n");
  e->new_decision_level();
  e->unchecked_enqueue(to_lit(3));
  EXPECT_EQ(e->propagate(), nullptr);
  const std::string one = trail_text(e, false);
  EXPECT_NE(one.find("----- 1 -----\n 2: <NULL>\n 3: <NULL> <- "), std::string::npos) << one;
  e->cancel_until(0);
  // A point whose literal is decided gets its level; a new level with no
  // literal still has its header.
  e->push_backtrack_point();
  e->new_decision_level();
  const std::string two = trail_text(e, true);
  EXPECT_NE(two.find("----- 1 -----\n----- 2 -----\n\n"), std::string::npos) << two;
}

TEST(DpllDumps, PerVariableRecord) {
  {
    Engine e;
    std::ostringstream out;
    e->debug_dump(out);
    EXPECT_EQ(out.str(), "BEGIN DPLL DUMP\n  BEGIN VARS\n  END VARS\nEND DPLL DUMP\n");
  }
  Engine e;
  e.add({{-1}});
  std::ostringstream out;
  e->debug_dump(out);
  EXPECT_EQ(out.str(),
            "BEGIN DPLL DUMP\n  BEGIN VARS\n  --- 0 ---\n  reason: 0\n  assigns: l_False\n"
            "  level: 0\n  term: 0\n  activity: 0\n  trail_pos: 0\n  polarity: l_False\n"
            "  END VARS\nEND DPLL DUMP\n");
}

TEST(DpllDumps, FileDumpIsANewPrivateFileAndNeverFollowsALink) {
  TeldTempDir dir("teld_dpll_dump");
  ASSERT_TRUE(dir.made());
  const std::string path = dir.file("dump.txt");
  const std::string victim = dir.file("victim");
  const std::string link = dir.file("link");
  Engine e;
  e.vars(1);
  e->debug_dump(path.c_str());
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(text.str().rfind("BEGIN DPLL DUMP\n", 0), 0u);
  // An existing file and a link to one are left as they are.
  std::ofstream(victim) << "keep";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  e->debug_dump(link.c_str());
  e->debug_dump(victim.c_str());
  std::stringstream kept;
  kept << std::ifstream(victim).rdbuf();
  EXPECT_EQ(kept.str(), "keep");
  e->debug_dump(static_cast<const char*>(nullptr));
}

TEST(DpllDumps, BooleanModelOnTheLog) {
  zolt::TermManager m;
  Engine e;
  int a = -1;
  e->make_proxy(m.make_constant(m.make_symbol("a", m.get_bool_type())), &a);
  e.vars(2);
  e.add({{-1}, {2}});
  zolt::Logger logger;
  std::ostringstream out;
  logger.set_stream(out);
  e->set_logger(&logger, "DPLL", "");
  logger.enable_section("DPLL");
  logger.set_verbosity(3);
  e->dump_bool_model();
  EXPECT_EQ(out.str(), "");
  logger.set_verbosity(4);
  logger.disable_section("DPLL");
  logger.enable_section("OTHER");
  e->dump_bool_model();
  EXPECT_EQ(out.str(), "");
  logger.enable_section("DPLL");
  e->dump_bool_model();
  EXPECT_NE(out.str().find("BOOLEAN MODEL:"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(" ~0 : (not a)"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("  1 : "), std::string::npos) << out.str();
}

TEST(DpllDumps, TrailAsSmtLibScript) {
  zolt::TermManager m;
  for (zolt::TermManager* mgr : {static_cast<zolt::TermManager*>(nullptr), &m}) {
    // An empty trail, with variables standing for terms or not.
    Engine empty;
    empty.s = std::make_unique<dpll_test::Probe>(&empty.cfg.dpll, mgr);
    int v = -1;
    empty->make_proxy(m.make_constant(m.make_symbol("q", m.get_bool_type())), &v);
    std::ostringstream none;
    zolt::dump_trail_smtlib(*empty.s, none, false, false);
    EXPECT_EQ(none.str(), "(check-sat)\n");
  }

  Engine e;
  e.s = std::make_unique<dpll_test::Probe>(&e.cfg.dpll, &m);
  const auto* R = m.get_real_type();
  const auto* x = m.make_constant(m.make_symbol("x", R));
  const auto* y = m.make_constant(m.make_symbol("y", R));
  const auto* p = m.make_constant(m.make_symbol("p", m.get_bool_type()));
  const zolt::Term_* less = m.make_leq(x, y);
  const zolt::Term_* conj = m.make_and(p, less);
  int vp = -1, vl = -1, vc = -1;
  e->make_proxy(p, &vp);
  e->make_proxy(less, &vl);
  e->make_proxy(conj, &vc);
  e.add({{vp + 1}, {-(vl + 1)}, {vc + 1}});

  std::ostringstream atoms;
  zolt::dump_trail_smtlib(*e.s, atoms, true, false);
  // Only the atom with arguments is asserted.
  const std::string a = atoms.str();
  EXPECT_NE(a.find("(declare-fun x () Real)"), std::string::npos) << a;
  EXPECT_EQ(a.find("declare-fun p"), std::string::npos) << a;
  EXPECT_NE(a.find("(assert (not "), std::string::npos) << a;
  EXPECT_EQ(a.substr(a.size() - 12), "(check-sat)\n");

  std::ostringstream all;
  zolt::dump_trail_smtlib(*e.s, all, false, false);
  const std::string s = all.str();
  EXPECT_NE(s.find("_v_"), std::string::npos) << s;
  // Three trail literals: three comment lines and three assertions.
  std::size_t asserts = 0;
  for (std::size_t at = s.find("\n(assert "); at != std::string::npos; at = s.find("\n(assert ", at + 1)) {
    ++asserts;
  }
  EXPECT_EQ(asserts, 3u) << s;
  // The trail is consistent: z3 finds the script satisfiable.
  EXPECT_EQ(smt_test::run_solver_text("z3", s), "sat\n") << s;
}

}  // namespace
