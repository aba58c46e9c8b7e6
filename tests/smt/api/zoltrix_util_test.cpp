// Flat-interface utilities: the subprocess launcher's results (callback,
// exit status, signal, failed exec), its pipes through descriptor streams,
// negation normal form, Boolean simplification, and the redundancy removal
// whose last step cannot run yet.
#include "smt/api/zoltrixutil.h"
#include "smt/api/zoltrixrecords.h"
#include "zoltrix_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

struct PopenSeen {
  int in = -2, out = -2, err = -2;
  int answer = 0;
  std::string read_back;
};

int popen_record_cb(int in, int out, int err, void* ud) {
  auto* s = static_cast<PopenSeen*>(ud);
  s->in = in;
  s->out = out;
  s->err = err;
  return s->answer;
}

int popen_echo_cb(int in, int out, int err, void* ud) {
  auto* s = static_cast<PopenSeen*>(ud);
  FILE* w = zolt_open_fd(in, "w");
  fputs("hello\n", w);
  fclose(w);
  FILE* r = zolt_open_fd(out, "r");
  char buf[64] = {0};
  while (fgets(buf, sizeof buf, r)) {
    s->read_back += buf;
  }
  EXPECT_EQ(zolt_get_fd(r), out);
  fclose(r);
  zolt_close_fd(err);
  return 0;
}

int popen_run(const char* script, PopenSeen& s, int flags = 0, char** envp = nullptr) {
  char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script), nullptr};
  return zolt_subprocess_popen("/bin/sh", argv, flags ? popen_echo_cb : popen_record_cb, &s, flags, envp);
}

TEST(ZoltrixSubprocess, ResultsOfCallbackAndChild) {
  PopenSeen s;
  EXPECT_EQ(popen_run("exit 3", s), 3);
  EXPECT_EQ(s.in, -1);
  EXPECT_EQ(s.out, -1);
  EXPECT_EQ(s.err, -1);
  s.answer = 5;
  EXPECT_EQ(popen_run("exit 3", s), 5);
  // A child killed by a signal is not a success.
  s.answer = 0;
  EXPECT_EQ(popen_run("kill -9 $$", s), 256 + 9);
  // A program that cannot be executed ends the child with 127.
  char* const argv[] = {const_cast<char*>("nope"), nullptr};
  EXPECT_EQ(zolt_subprocess_popen("/nonexistent/prog", argv, popen_record_cb, &s, 0, nullptr), 127);
  // The path is used as given, never looked up.
  EXPECT_EQ(zolt_subprocess_popen("sh", argv, popen_record_cb, &s, 0, nullptr), 127);
}

TEST(ZoltrixSubprocess, PipesAndExplicitEnvironment) {
  PopenSeen s;
  char var[] = "ZOLT_POPEN_VAR=xyz";
  char* envp[] = {var, nullptr};
  EXPECT_EQ(popen_run("read l; echo \"$l $ZOLT_POPEN_VAR $HOME\"", s, 7, envp), 0);
  EXPECT_EQ(s.read_back, "hello xyz \n");
}

class ZoltrixUtilTerms : public zolt::testutil::ZoltEnvTest {};

TEST_F(ZoltrixUtilTerms, NegationNormalFormAndRedundancyRemoval) {
  const zolt_type b = zolt_get_bool_type(env);
  const zolt_term p = constant("p", b), q = constant("q", b);
  const zolt_term f = zolt_make_not(env, zolt_make_and(env, p, zolt_make_iff(env, p, q)));
  const zolt_term r = zolt_to_nnf(env, f);
  ASSERT_FALSE(ZOLT_ERROR_TERM(r)) << last_error();
  zolt::TermManager& m = *zolt::flat::tmgr(env);
  // Same truth table, and no negation above an atom.
  for (int bits = 0; bits < 4; ++bits) {
    zolt::TermManager::TermMap a, c;
    a[zolt::flat::T(p)] = c[zolt::flat::T(p)] = (bits & 1) ? m.get_true_term() : m.get_false_term();
    a[zolt::flat::T(q)] = c[zolt::flat::T(q)] = (bits & 2) ? m.get_true_term() : m.get_false_term();
    std::vector<bool> marks;
    EXPECT_EQ(m.substitute(zolt::flat::T(r), a, marks, false), m.substitute(zolt::flat::T(f), c, marks, false));
  }
  std::vector<const zolt::Term_*> todo{zolt::flat::T(r)};
  while (!todo.empty()) {
    const zolt::Term_* t = todo.back();
    todo.pop_back();
    if (m.get_tag(t->get_symbol()) == zolt::SymbolTag::NOT) {
      EXPECT_EQ(t->get_child(0)->get_arity(), 0u);
    }
    EXPECT_NE(m.get_tag(t->get_symbol()), zolt::SymbolTag::IFF);
    for (const zolt::Term_* c : *t) {
      todo.push_back(c);
    }
  }
  // The and-inverter round trip keeps the truth table.
  const zolt_term g = zolt_make_or(env, zolt_make_and(env, p, q), zolt_make_and(env, p, zolt_make_not(env, q)));
  const zolt_term sg = zolt_aig_simplify(env, g);
  ASSERT_FALSE(ZOLT_ERROR_TERM(sg)) << last_error();
  for (int bits = 0; bits < 4; ++bits) {
    zolt::TermManager::TermMap a, c;
    a[zolt::flat::T(p)] = c[zolt::flat::T(p)] = (bits & 1) ? m.get_true_term() : m.get_false_term();
    a[zolt::flat::T(q)] = c[zolt::flat::T(q)] = (bits & 2) ? m.get_true_term() : m.get_false_term();
    std::vector<bool> marks;
    EXPECT_EQ(m.substitute(zolt::flat::T(sg), a, marks, false), m.substitute(zolt::flat::T(g), c, marks, false));
  }
  // Nothing to remove: the formula comes back; of two bounds the looser
  // goes.
  EXPECT_EQ(zolt::flat::T(zolt_lra_simplify(env, p)), zolt::flat::T(p));
  const zolt_term x = constant("x", zolt_get_rational_type(env));
  const zolt_term le1 = zolt_make_leq(env, x, num("1"));
  const zolt_term two = zolt_make_and(env, le1, zolt_make_leq(env, x, num("2")));
  const zolt_term out = zolt_lra_simplify(env, two);
  ASSERT_FALSE(ZOLT_ERROR_TERM(out)) << last_error();
  EXPECT_EQ(zolt::flat::T(out), zolt::flat::T(le1)) << zolt::flat::T(out)->to_str();
}

}  // namespace
