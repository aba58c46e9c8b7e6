// Model exchange of the IC3 engine through its flat interface: the VMT
// text as written (labels, annotations and their order, the checks that
// write nothing), read back into a fresh handle, the reader's rules for
// texts other writers make, and the Horn clauses with z3's verdict on them.
#include "ic3/front/zoltic3.h"

#include "ic3/flat_fixture.h"
#include "smt/solver_process.h"
#include "teld_test_tmpdir.h"

#include <cstdio>
#include <fstream>

using ic3_flat::FlatIC3;
using ic3_flat::same;
using ic3_flat::take;

namespace {

std::string label(zolt_term t) { return ".def_" + std::to_string(zolt_term_id(t)); }

class VmtTest : public FlatIC3 {
 protected:
  // x with next-state copy x1, from 0 up by 1; properties as asked.
  void counter(const char* bound = nullptr) {
    x = ivar("x");
    x1 = ivar("x1");
    ASSERT_EQ(zolt_ic3_add_state_var(h, x, x1), 0);
    init = zolt_make_equal(env, x, num("0"));
    trans = zolt_make_equal(env, x1, zolt_make_plus(env, x, num("1")));
    ASSERT_EQ(zolt_ic3_set_init(h, init), 0);
    ASSERT_EQ(zolt_ic3_set_trans(h, trans), 0);
    prop = bound == nullptr ? zolt_make_leq(env, num("0"), x) : zolt_make_leq(env, x, num(bound));
    ASSERT_EQ(zolt_ic3_add_invar_property(h, prop), 0);
  }

  // A fresh handle over the same solver instance that reads text.
  zolt_ic3 read_back(const std::string& text) {
    zolt_ic3 other = zolt_create_ic3(env);
    EXPECT_EQ(zolt_ic3_from_vmtlib(other, text.c_str()), 0) << zolt_ic3_last_error_message(other) << "\n" << text;
    return other;
  }

  zolt_term x{}, x1{}, init{}, trans{}, prop{};
};

TEST_F(VmtTest, WritesEveryTermThroughItsLabel) {
  counter();
  const std::string text = take(zolt_ic3_to_vmtlib(h));
  // The integer example of the format: x is defined where the initial
  // formula first meets it, annotated with its next-state copy, and every
  // later use of x goes through that label. The transition formula is in
  // the term manager's normal form, (= (+ x (* (- 1) x1)) (- 1)).
  const std::string lx = label(x);
  const zolt_term sum = zolt_term_get_arg(trans, 0);
  const zolt_term scaled = zolt_term_get_arg(sum, 1);
  const std::string expected =
      "(set-info :source |printed by Zoltrix|)\n"
      "(declare-fun x () Int)\n"
      "(declare-fun x1 () Int)\n"
      "(define-fun " +
      lx + " () Int (! x :next x1))\n" + "(define-fun " + label(init) + " () Bool (! (= " + lx + " 0) :init ))\n" +
      "(define-fun " + label(scaled) + " () Int (* (- 1) x1))\n" + "(define-fun " + label(sum) + " () Int (+ " + lx +
      " " + label(scaled) + "))\n" + "(define-fun " + label(trans) + " () Bool (! (= " + label(sum) +
      " (- 1)) :trans ))\n" + "(define-fun " + label(prop) + " () Bool (! (<= 0 " + lx + ") :invar-property 0))\n" +
      "(assert true)\n";
  EXPECT_EQ(text, expected);
}

TEST_F(VmtTest, RoleAnnotationsAndTheirOrder) {
  auto [a, an] = state(h, "a");
  auto [b, bn] = state(h, "b");
  ASSERT_EQ(zolt_ic3_set_init(h, no(a)), 0);
  ASSERT_EQ(zolt_ic3_set_trans(h, conj(iff(an, b), iff(bn, a))), 0);
  ASSERT_EQ(zolt_ic3_add_invar_property(h, no(b)), 0);
  ASSERT_EQ(zolt_ic3_add_property(h, a, 2), 1);
  ASSERT_EQ(zolt_ic3_add_predicate(h, a), 0);
  ASSERT_EQ(zolt_ic3_add_param(h, b), 0);
  const std::string text = take(zolt_ic3_to_vmtlib(h));
  // One define of a with both roles, its state first; b's roles in order.
  EXPECT_NE(text.find("(! a :next a.next :live-property 1 :predicate )"), std::string::npos) << text;
  EXPECT_NE(text.find("(! b :next b.next :param )"), std::string::npos) << text;
  EXPECT_NE(text.find(":invar-property 0)"), std::string::npos) << text;

  // A model without properties and state variables has none of them.
  zolt_ic3 bare = zolt_create_ic3(env);
  const std::string plain = take(zolt_ic3_to_vmtlib(bare));
  EXPECT_EQ(plain.find(":next"), std::string::npos);
  EXPECT_EQ(plain.find("property"), std::string::npos);
  EXPECT_NE(plain.find(":init"), std::string::npos) << plain;
  zolt_destroy_ic3(bare);
}

TEST_F(VmtTest, FileOutputWritesNothingOnFailureAndLeavesTheStreamOpen) {
  counter();
  TeldTempDir dir;
  const std::string path = (dir.path() / "model.vmt").string();
  FILE* f = std::fopen(path.c_str(), "w+");
  ASSERT_NE(f, nullptr);
  // A reader takes the states from the state variables: formulas over
  // anything else are refused before a character is written.
  ASSERT_EQ(zolt_ic3_set_init(h, zolt_make_equal(env, x1, num("0"))), 0);
  EXPECT_EQ(zolt_ic3_to_vmtlib_file(h, f), -1);
  EXPECT_EQ(error(), "init formula can't contain inputs");
  ASSERT_EQ(zolt_ic3_set_init(h, init), 0);
  ASSERT_EQ(zolt_ic3_add_invar_property(h, zolt_make_leq(env, ivar("i"), x)), 1);
  EXPECT_EQ(zolt_ic3_to_vmtlib_file(h, f), -1);
  EXPECT_EQ(error(), "invar property 1 can't contain inputs");
  EXPECT_EQ(std::ftell(f), 0L);
  {
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
  }

  zolt_ic3 good = zolt_create_ic3(env);
  ASSERT_EQ(zolt_ic3_add_state_var(good, x, x1), 0);
  ASSERT_EQ(zolt_ic3_add_invar_property(good, prop), 0);
  ASSERT_EQ(zolt_ic3_to_vmtlib_file(good, f), 0) << zolt_ic3_last_error_message(good);
  zolt_destroy_ic3(good);
  // Still the caller's: it takes more, and what was written is there.
  EXPECT_GE(std::fputs(";end\n", f), 0);
  std::rewind(f);
  zolt_ic3 other = zolt_create_ic3(env);
  EXPECT_EQ(zolt_ic3_from_vmtlib_file(other, f), 0) << zolt_ic3_last_error_message(other);
  EXPECT_EQ(zolt_ic3_num_properties(other), 1);
  zolt_destroy_ic3(other);
  std::fclose(f);
}

TEST_F(VmtTest, ReadBackKeepsTheModel) {
  counter();
  ASSERT_EQ(zolt_ic3_add_property(h, zolt_make_leq(env, x, num("7")), 2), 1);
  ASSERT_EQ(zolt_ic3_add_param(h, x), 0);
  ASSERT_EQ(zolt_ic3_add_predicate(h, zolt_make_leq(env, x, num("3"))), 0);
  ASSERT_EQ(zolt_ic3_set_kzeno_time_var(h, x), 0);
  ASSERT_EQ(zolt_ic3_set_kzeno_bound(h, 1, x1), 0);
  const std::string text = take(zolt_ic3_to_vmtlib(h));
  EXPECT_NE(text.find(":kzeno-time-var"), std::string::npos) << text;
  EXPECT_NE(text.find("(! x1 :kzeno-bound 1)"), std::string::npos) << text;
  zolt_ic3 other = read_back(text);
  EXPECT_TRUE(same(zolt_ic3_get_init(other), init));
  EXPECT_TRUE(same(zolt_ic3_get_trans(other), trans));
  ASSERT_EQ(zolt_ic3_num_properties(other), 2);
  EXPECT_TRUE(same(zolt_ic3_get_property(other, 0), prop));
  EXPECT_EQ(zolt_ic3_get_property_kind(other, 1), 2);
  EXPECT_TRUE(same(zolt_ic3_get_param(other, 0), x));
  EXPECT_EQ(zolt_ic3_num_predicates(other), 1);
  ASSERT_EQ(zolt_ic3_init(other, 0), 0) << zolt_ic3_last_error_message(other);
  zolt_term c{}, n{};
  ASSERT_EQ(zolt_ic3_get_state_var(other, 0, &c, &n), 0);
  EXPECT_TRUE(same(c, x));
  EXPECT_TRUE(same(n, x1));
  // Written again, the text is the same.
  EXPECT_EQ(take(zolt_ic3_to_vmtlib(other)), text);
  zolt_destroy_ic3(other);
}

TEST_F(VmtTest, ReaderOrdersAndRefuses) {
  // State variables come by the numbers of their terms, y's first here
  // whatever the file's order; properties by their index; a next name in
  // bars that the script never declares takes its variable's sort.
  const zolt_term y = ivar("y");
  const zolt_term x = ivar("x");
  const std::string text =
      "(declare-fun x () Int)(declare-fun y () Int)(declare-fun y1 () Int)\n"
      "(define-fun p () Bool (! (<= x 1) :invar-property 3))\n"
      "(define-fun q () Bool (! (<= y 2) :live-property 1))\n"
      "(define-fun r () Bool (! (<= x y) :invar-property -1))\n"
      "(define-fun sx () Int (! x :next |x next|))\n"
      "(define-fun sy () Int (! y :next y1 :other 5))\n"
      "(define-fun i () Bool (! false :init false))\n";
  zolt_ic3 other = read_back(text);
  ASSERT_EQ(zolt_ic3_num_properties(other), 3);
  EXPECT_TRUE(same(zolt_ic3_get_property(other, 0), zolt_make_leq(env, x, y)));
  EXPECT_TRUE(same(zolt_ic3_get_property(other, 1), zolt_make_leq(env, y, num("2"))));
  EXPECT_TRUE(same(zolt_ic3_get_property(other, 2), zolt_make_leq(env, x, num("1"))));
  EXPECT_EQ(zolt_ic3_get_property_kind(other, 0), 1);
  EXPECT_EQ(zolt_ic3_get_property_kind(other, 1), 2);
  // The initial formula that said false was ignored.
  EXPECT_TRUE(zolt_term_is_true(env, zolt_ic3_get_init(other)));
  ASSERT_EQ(zolt_ic3_init(other, 0), 0) << zolt_ic3_last_error_message(other);
  zolt_term c{}, n{};
  ASSERT_EQ(zolt_ic3_get_state_var(other, 0, &c, &n), 0);
  EXPECT_TRUE(same(c, y));
  EXPECT_TRUE(same(n, ivar("y1")));
  ASSERT_EQ(zolt_ic3_get_state_var(other, 1, &c, &n), 0);
  EXPECT_TRUE(same(c, x));
  EXPECT_TRUE(same(n, ivar("x next")));
  zolt_destroy_ic3(other);

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"(declare-fun x () Int)(define-fun p () Bool (! (<= x 1) :invar-property x3))", "bad index value: x3"},
      {"(declare-fun x () Int)(define-fun p () Bool (! (<= x 1) :invar-property))", "bad index value: "},
      {"(declare-fun x () Int)(define-fun p () Bool (! (<= x 1) :kzeno-bound 99999999999))",
       "bad index value: 99999999999"},
      {"(declare-fun x () Int)(declare-fun y () Int)(define-fun a () Int (! x :kzeno-time-var))"
       "(define-fun b () Int (! y :kzeno-time-var true))",
       "model can contain at most one time var"},
      {"(declare-fun x () Int)(define-fun a () Int (! (+ x 1) :next y))",
       "annotation :next on a term that is not a variable: (`+_int` _ _)"},
      {"(declare-fun x () Int)(declare-fun b () Bool)(define-fun a () Int (! x :next b))",
       "next-state variable of another sort than its state variable: b"},
      {"(set-logic HORN)(declare-fun P (Int) Bool)(assert (forall ((x Int)) (=> (and (P x) (P (+ x 1))) (P x))))"
       "(assert (forall ((x Int)) (=> (P x) false)))",
       "non-unary clause found"},
      {"(declare-fun x () Int", ""},
  };
  for (const auto& [script, message] : bad) {
    zolt_ic3 r = zolt_create_ic3(env);
    ASSERT_EQ(zolt_ic3_add_state_var(r, bvar("kept"), bvar("kept.next")), 0);
    EXPECT_EQ(zolt_ic3_from_vmtlib(r, script.c_str()), -1) << script;
    if (!message.empty()) {
      EXPECT_EQ(zolt_ic3_last_error_message(r), message) << script;
    }
    // A failed read leaves the model as it was.
    ASSERT_EQ(zolt_ic3_init(r, 0), 0);
    EXPECT_EQ(zolt_ic3_num_state_vars(r), 1);
    zolt_destroy_ic3(r);
  }
}

TEST_F(VmtTest, ReaderIndexValuesReadLikeAStream) {
  // Leading blanks are skipped and the number ends where digits do: both
  // read 3, which sorts after 2.
  for (const char* value : {" 3", "3x"}) {
    const std::string text = std::string("(declare-fun x () Int)(define-fun p () Bool (! (<= x 1) :invar-property ") +
                             value + "))(define-fun q () Bool (! (<= x 2) :invar-property 2))";
    zolt_ic3 r = read_back(text);
    ASSERT_EQ(zolt_ic3_num_properties(r), 2) << value;
    EXPECT_TRUE(same(zolt_ic3_get_property(r, 1), zolt_make_leq(env, ivar("x"), num("1")))) << value;
    zolt_destroy_ic3(r);
  }
}

TEST_F(VmtTest, HornClausesOfOneInvariant) {
  counter();
  const std::string safe = take(zolt_ic3_to_smtlib2_horn(h));
  EXPECT_EQ(safe.rfind("(set-logic HORN)\n(declare-fun .inv (Int) Bool)\n", 0), 0u) << safe;
  EXPECT_EQ(safe.substr(safe.size() - 12), "(check-sat)\n");
  EXPECT_EQ(smt_test::run_solver_lines("z3", safe).at(0), "sat") << safe;

  ASSERT_EQ(zolt_ic3_add_invar_property(h, zolt_make_leq(env, x, num("5"))), 1);
  EXPECT_EQ(zolt_ic3_to_smtlib2_horn(h), nullptr);
  EXPECT_EQ(error(), "Horn conversion supports only 1 invar property");

  zolt_ic3 live = zolt_create_ic3(env);
  ASSERT_EQ(zolt_ic3_add_property(live, prop, 2), 0);
  EXPECT_EQ(zolt_ic3_to_smtlib2_horn(live), nullptr);
  EXPECT_STREQ(zolt_ic3_last_error_message(live), "Horn conversion supports only 1 invar property");
  zolt_destroy_ic3(live);
}

TEST_F(VmtTest, HornClausesOfAViolatedInvariantOverATakenName) {
  zolt_term taken = bvar(".inv");
  counter("5");
  ASSERT_EQ(zolt_ic3_add_state_var(h, taken, bvar(".inv.next")), 0);
  const std::string unsafe = take(zolt_ic3_to_smtlib2_horn(h));
  EXPECT_EQ(unsafe.find("(declare-fun .inv ("), std::string::npos) << unsafe;
  EXPECT_EQ(smt_test::run_solver_lines("z3", unsafe).at(0), "unsat") << unsafe;
}

}  // namespace
