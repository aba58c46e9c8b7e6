// The SMT-LIB 2 scanner and grammar against a recording callback object:
// tokens, the callbacks each construct makes (and in what order), the exact
// syntax errors and the release of stacked values when a parse stops.

#include "smt/smtlib/smtlib2bisonparser.hpp"
#include "smt/smtlib/smtlib2parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zolt {
namespace {

// Logs every callback as one line; terms and sorts are Boolean constants
// and simple sorts of a term manager, each remembered by its description.
class Recorder : public SmtLib2AbstractParser {
 public:
  // Entries stand in call order. The tests join them with spaces or look for a prefix, so the
  // format written by rec is part of the expected strings.
  std::vector<std::string> log;
  bool throw_on_error = false;
  // Compared with the name given to rec, not with the C++ method name; the overloads of set_option
  // are therefore told apart as set_option_text, set_option_int and set_option_real.
  std::string throw_in;  // a callback name that throws

  // A null term stands for an absent one, such as the weight of an objective without options. Any
  // other term must have come from term() of this recorder, since the lookup has no branch for an
  // unknown key.
  std::string d(const Term_* t) { return t ? desc.find(t)->second : "null"; }
  std::string d(const Type* s) { return s ? s->get_name() : "null"; }
  std::string d(const TermList& ts) {
    std::string r = "[";
    for (std::size_t i = 0; i < ts.size(); ++i) {
      r += (i ? "," : "") + d(ts[i]);
    }
    return r + "]";
  }
  std::string d(const SortList& ss) {
    std::string r = "[";
    for (std::size_t i = 0; i < ss.size(); ++i) {
      r += (i ? "," : "") + d(ss[i]);
    }
    return r + "]";
  }
  // The separator is a bar rather than a comma, because one text can be a whole expression:
  // (get-value (x (f y) "s")) gives [x|(f y)|s].
  static std::string d(const TextList& ts) {
    std::string r = "[";
    for (std::size_t i = 0; i < ts.size(); ++i) {
      r += (i ? "|" : "") + ts[i];
    }
    return r + "]";
  }
  static std::string d(const IndexList& is) {
    std::string r = "[";
    for (std::size_t i = 0; i < is.size(); ++i) {
      r += (i ? "," : "") + is[i].to_str();
    }
    return r + "]";
  }
  // Prints weight, id and signedness in that order. An objective without options gives {null,,u},
  // and one with weight w, id g and :signed gives {w,g,s}.
  std::string d(const opt::OptAttributes& a) {
    return "{" + d(a.get_weight()) + "," + a.get_id() + "," + (a.get_signed() ? "s" : "u") + "}";
  }

  // The entry is logged before the throw, so the call that stops a parse is still visible. The
  // callbacks call rec before they build their result, so a thrown call leaves no new term or sort
  // behind.
  void rec(const std::string& name, const std::string& args) {
    log.push_back(name + "(" + args + ")");
    if (name == throw_in) {
      throw std::runtime_error("thrown by " + name);
    }
  }
  const Term_* term(const std::string& description) {
    // The symbol is numbered by the size of desc, which grows with each call: t0, t1 and so on.
    // Two terms described as x are thus distinct keys, and a later description cannot overwrite an
    // earlier one.
    const Term_* t = m.make_constant(m.make_symbol("t" + std::to_string(desc.size()), m.get_bool_type()));
    desc[t] = description;
    return t;
  }
  // The description becomes the type's name, which is what d reads back. Sorts therefore need no
  // map of their own, unlike terms.
  const Type* sort(const std::string& description) { return m.get_simple_type(description, false); }

  void set_logic(const std::string& n) override { rec("set_logic", n); }
  void declare_sort(const std::string& n, uint64_t a) override { rec("declare_sort", n + "," + std::to_string(a)); }
  const Type* declare_enum_sort(const std::string& n, const TextList& v) override {
    rec("declare_enum_sort", n + "," + d(v));
    return nullptr;
  }
  void define_sort(const std::string& n, const SortList& p, const Type* b) override {
    rec("define_sort", n + "," + d(p) + "," + d(b));
  }
  void declare_function(const std::string& n, const Type* s) override { rec("declare_function", n + "," + d(s)); }
  void define_function(const std::string& n, const Type* s, const Term_* b) override {
    rec("define_function", n + "," + d(s) + "," + d(b));
  }
  void define_function(const std::string& n, const TermList& p, const Type* s, const Term_* b) override {
    rec("define_function", n + "," + d(p) + "," + d(s) + "," + d(b));
  }
  void push(int c) override { rec("push", std::to_string(c)); }
  void pop(int c) override { rec("pop", std::to_string(c)); }
  void assert_formula(const Term_* t) override { rec("assert_formula", d(t)); }
  void check_sat() override { rec("check_sat", ""); }
  void get_assertions() override { rec("get_assertions", ""); }
  void get_unsat_core() override { rec("get_unsat_core", ""); }
  void get_proof() override { rec("get_proof", ""); }
  void set_option(const std::string& k, const std::string& v) override { rec("set_option_text", k + "," + v); }
  void set_option(const std::string& k, int v) override { rec("set_option_int", k + "," + std::to_string(v)); }
  // The three overloads log different names, because the choice of overload is itself under test:
  // 42 and true arrive as int, 0.5 and none as double, and "t" and |true| as text.
  void set_option(const std::string& k, double v) override {
    // A stream prints 0.5 and 0 in their short form, where std::to_string would give 0.500000 and
    // 0.000000 and break the expected logs.
    std::ostringstream s;
    s << v;
    rec("set_option_real", k + "," + s.str());
  }
  void get_info(const std::string& k) override { rec("get_info", k); }
  void set_info(const std::string& k, const std::string& v) override { rec("set_info", k + "," + v); }
  void get_assignment() override { rec("get_assignment", ""); }
  void get_model() override { rec("get_model", ""); }
  void get_value(const TextList& t) override { rec("get_value", d(t)); }
  void exit() override { rec("exit", ""); }
  void get_interpolant(const TextList& t) override { rec("get_interpolant", d(t)); }
  void check_allsat(const TermList& t) override { rec("check_allsat", d(t)); }
  void check_sat_assumptions(const TermList& t) override { rec("check_sat_assumptions", d(t)); }
  void get_unsat_assumptions() override { rec("get_unsat_assumptions", ""); }
  void reset_assertions() override { rec("reset_assertions", ""); }
  void generic_command(const std::string& n) override { rec("generic_command", n); }
  void generic_command(const std::string& n, const TextList& t) override { rec("generic_command", n + "," + d(t)); }
  // Without throw_on_error the message is just logged and control goes back to the parser, so the
  // same run can go on to later commands. With it, the exception unwinds through the parser, which
  // then has to release its stack on that path.
  void handle_error(const char* msg) override {
    rec("handle_error", msg);
    if (throw_on_error) {
      throw ParserInterface::error(msg);
    }
  }
  // The expected logs show the flag as 1 around the parameters of a define-fun and as 0 around a
  // let.
  void push_let_namespace(bool f) override { rec("push_let_namespace", f ? "1" : "0"); }
  void pop_let_namespace(bool f) override { rec("pop_let_namespace", f ? "1" : "0"); }
  void push_bound_variable(const std::string& n, const Term_* v) override {
    rec("push_bound_variable", n + "," + d(v));
  }
  void pop_bound_variables(uint32_t c) override { rec("pop_bound_variables", std::to_string(c)); }
  // In all four overloads the sort is logged but left out of the description, so (as f S) is later
  // shown as f. Indices and arguments do go in: extract with indices 7 and 0 applied to x becomes
  // (_ extract[7,0])[x].
  const Term_* make_term(const std::string& n, const Type* s) override {
    rec("make_term", n + "," + d(s));
    return term(n);
  }
  const Term_* make_term(const std::string& n, const Type* s, const IndexList& i) override {
    rec("make_term", n + "," + d(s) + "," + d(i));
    return term("(_ " + n + d(i) + ")");
  }
  const Term_* make_term(const std::string& n, const Type* s, const TermList& a) override {
    rec("make_term", n + "," + d(s) + "," + d(a));
    return term(n + d(a));
  }
  const Term_* make_term(const std::string& n, const Type* s, const IndexList& i, const TermList& a) override {
    rec("make_term", n + "," + d(s) + "," + d(i) + "," + d(a));
    return term("(_ " + n + d(i) + ")" + d(a));
  }
  const Term_* make_number_term(const std::string& t) override {
    rec("make_number_term", t);
    return term(t);
  }
  // The text comes without its prefix, followed by width in bits and base: #b0101 gives 0101,4,2,
  // and #x0f gives 0f,8,16, four bits for each hexadecimal digit. The description keeps just the
  // digits.
  const Term_* make_number_term(const std::string& t, uint64_t w, uint32_t b) override {
    rec("make_number_term", t + "," + std::to_string(w) + "," + std::to_string(b));
    return term(t);
  }
  const Term_* make_fresh_variable(const Type* s) override {
    rec("make_fresh_variable", d(s));
    // The number counts all terms described so far, not just variables. The parameters in the
    // define-fun case are v0 and v1 because no other term was made before them.
    return term("v" + std::to_string(desc.size()));
  }
  const Term_* make_named_variable(const std::string& n, const Type* s) override {
    rec("make_named_variable", n + "," + d(s));
    // The leading quote keeps a bound variable apart from an ordinary term of the same name, so
    // ['x] in a forall entry can only come from this call.
    return term("'" + n);
  }
  const Term_* make_forall_term(const TermList& v, const Term_* b) override {
    rec("make_forall_term", d(v) + "," + d(b));
    return term("forall" + d(v) + d(b));
  }
  const Term_* make_exists_term(const TermList& v, const Term_* b) override {
    rec("make_exists_term", d(v) + "," + d(b));
    return term("exists" + d(v) + d(b));
  }
  // The term's description stays unchanged, which lets nested annotations show that they reach the
  // same term: both entries for (! (! p :named n) :a :b) start with p. A keyword without a value
  // leaves nothing after its equals sign.
  void annotate_term(const Term_* t, const AttributeList& a) override {
    std::string s = d(t);
    for (const auto& p : a) {
      s += "," + p.first + "=" + p.second;
    }
    rec("annotate_term", s);
  }
  // The binding is logged and not stored. A bound name used in the body still arrives at make_term
  // as a plain name, which lets the logs show the order of definition and use.
  void define_let_binding(const std::string& n, const Term_* t, bool f) override {
    rec("define_let_binding", n + "," + d(t) + "," + (f ? "1" : "0"));
  }
  const Type* make_sort(const std::string& n) override {
    rec("make_sort", n);
    return sort(n);
  }
  const Type* make_sort(const std::string& n, const std::vector<uint32_t>& i) override {
    std::string s = "(_ " + n;
    for (uint32_t k : i) {
      s += " " + std::to_string(k);
    }
    rec("make_sort", s + ")");
    return sort(s + ")");
  }
  const Type* make_parametric_sort(const std::string& n, const SortList& a) override {
    rec("make_parametric_sort", n + "," + d(a));
    return sort(n + d(a));
  }
  // The list holds the argument sorts followed by the result sort, so (Int Bool) Real arrives as
  // [Int,Bool,Real].
  const Type* make_function_sort(const SortList& s) override {
    rec("make_function_sort", d(s));
    return sort("fun" + d(s));
  }
  void internal_set_parsed_terms(const TermList& t) override { rec("internal_set_parsed_terms", d(t)); }
  void push_minimize(const Term_* t, const opt::OptAttributes& a) override { rec("push_minimize", d(t) + d(a)); }
  void push_maximize(const Term_* t, const opt::OptAttributes& a) override { rec("push_maximize", d(t) + d(a)); }
  void push_minmax(const TermList& t, const opt::OptAttributes& a) override { rec("push_minmax", d(t) + d(a)); }
  void push_maxmin(const TermList& t, const opt::OptAttributes& a) override { rec("push_maxmin", d(t) + d(a)); }
  void assert_soft_formula(const Term_* t, const opt::OptAttributes& a) override {
    rec("assert_soft_formula", d(t) + d(a));
  }
  void get_objectives() override { rec("get_objectives", ""); }
  void load_objective_model(const std::string& n) override { rec("load_objective_model", n); }

 private:
  // Owns the terms and sorts handed to the grammar, whose pointers are also the keys of desc. The
  // recorder must therefore stay alive for as long as a parse uses them.
  TermManager m;
  hsh::HashMap<const Term_*, std::string> desc;
};

// One scanner over a text, driving the grammar call by call.
class Driver {
 public:
  // The recorder plays two parts: it receives the callbacks, and through ctx.slot it lends the
  // scanner its buffer for one short token text. The scanner has to be created before ctx can be
  // attached to it. As ctx points at the member in, a Driver must stay where it was built.
  Driver(const std::string& text, Recorder& r) : in(text), rec(r) {
    ctx.in = &in;
    ctx.slot = &rec;
    zolt_smtlib2_parser_lex_init(&scanner);
    zolt_smtlib2_parser_set_extra(&ctx, scanner);
  }
  // Runs during unwinding too, so the scanner is released when a callback or the scanner itself
  // throws out of a parse.
  ~Driver() { zolt_smtlib2_parser_lex_destroy(scanner); }

  // Handles at most one command. The result is 0 for a command that was read, and 1 for a syntax
  // error or for a stray token outside a command.
  int parse_once() { return zolt_smtlib2_parser_parse(scanner, &rec); }
  // Runs the grammar until the end of the input; the results of the calls.
  std::vector<int> parse_all() {
    std::vector<int> results;
    // A result of 1 does not end the loop, so the text after a syntax error is still read. An
    // exception does end it, and the results gathered so far are lost.
    while (!ctx.eof) {
      results.push_back(parse_once());
    }
    return results;
  }

  std::istringstream in;
  Recorder& rec;
  ScannerContext ctx;
  void* scanner = nullptr;
};

std::vector<std::string> calls_of(const std::string& text) {
  Recorder r;
  // The Driver is a temporary, destroyed at the end of this statement. The slot check that follows
  // therefore sees the state after the scanner is gone, and r has to be declared first to outlive
  // it.
  Driver(text, r).parse_all();
  EXPECT_FALSE(r.token_text_in_use) << text;
  return r.log;
}

std::string joined(const std::vector<std::string>& v) {
  std::string r;
  for (const auto& s : v) {
    r += (r.empty() ? "" : " ") + s;
  }
  return r;
}

// The first syntax error of a script, or the callbacks made when none.
std::string first_error(const std::string& text) {
  Recorder r;
  Driver(text, r).parse_all();
  EXPECT_FALSE(r.token_text_in_use) << text;
  for (const auto& s : r.log) {
    if (s.rfind("handle_error(", 0) == 0) {
      // Cuts off the 13 characters of the prefix and the closing parenthesis. An entry of 26
      // characters, handle_error(syntax error), leaves 26 - 14 = 12 of them: syntax error.
      return s.substr(13, s.size() - 14);
    }
  }
  // Returning the log in place of an error makes a failed comparison show what the parser
  // accepted.
  return "no error: " + joined(r.log);
}

// ---------------------------------------------------------------- scanner

struct Tok {
  // Either a token constant or, for punctuation, the character itself, such as '('.
  int kind;
  std::string text;
};

// Reads tokens straight from the scanner, without the grammar, and so has to do the grammar's
// share of releasing texts. If the scanner throws, the tokens read before that are still returned;
// the message goes to error when the caller gave one and is otherwise dropped.
std::vector<Tok> tokens_of(const std::string& text, std::string* error = nullptr) {
  Recorder r;
  std::istringstream in(text);
  ScannerContext ctx;
  ctx.in = &in;
  ctx.slot = &r;
  void* sc = nullptr;
  zolt_smtlib2_parser_lex_init(&sc);
  zolt_smtlib2_parser_set_extra(&ctx, sc);
  std::vector<Tok> toks;
  try {
    for (;;) {
      ZOLT_SMTLIB2_PARSER_STYPE v{};
      ZOLT_SMTLIB2_PARSER_LTYPE l{};
      // Cleared before each call, so that a token which sets no text is not mistaken for one that
      // still carries the previous pointer.
      v.text = nullptr;
      int k = zolt_smtlib2_parser_lex(&v, &l, sc);
      if (k == 0) {
        break;
      }
      std::string t;
      // The test relies on the codes from BINCONSTANT to KEYWORD forming one range that holds the
      // tokens with a text. For a code outside it, v.text is not even looked at.
      if (k >= BINCONSTANT && k <= KEYWORD && v.text) {
        t = v.text;
        // A text in the recorder's slot is given back by clearing the flag, as it is no heap
        // memory; any other text is owned here and must be freed. The copy into t comes first,
        // because the slot may be overwritten by the next token.
        if (v.text == r.token_text) {
          r.token_text_in_use = false;
        } else {
          std::free(v.text);
        }
      }
      toks.push_back({k, t});
    }
  } catch (const ParserInterface::error& e) {
    if (error) {
      *error = e.get_msg();
    }
  }
  // Reached after a scanner error too, since the handler above swallows the exception.
  zolt_smtlib2_parser_lex_destroy(sc);
  return toks;
}

TEST(SmtLib2Scanner, TokenKindsByLongestMatch) {
  struct Case {
    const char* text;
    std::vector<Tok> want;
  };
  // The longest match decides the kind. In 1e5 a numeral would cover one character and a symbol
  // covers three, so it is a symbol, while 1.0e-5 is a decimal constant as a whole. In #b012 the
  // binary constant ends before the 2, which then starts a numeral of its own.
  const std::vector<Case> cases = {
      {"-5 1e5 1. .5 1.0E5", {{SYMBOL, "-5"}, {SYMBOL, "1e5"}, {SYMBOL, "1."}, {SYMBOL, ".5"}, {SYMBOL, "1.0E5"}}},
      {"007 1.5 1.0e-5 0abc", {{NUMERAL, "007"}, {RATCONSTANT, "1.5"}, {RATCONSTANT, "1.0e-5"}, {SYMBOL, "0abc"}}},
      {"#b012", {{BINCONSTANT, "#b01"}, {NUMERAL, "2"}}},
      {"#x1fG", {{HEXCONSTANT, "#x1f"}, {SYMBOL, "G"}}},
      // This solver's own command words and option keywords are tokens
      // only where a command's word and an optimisation command's option
      // stand; elsewhere they are names and keywords.
      {":a/b :idx :id", {{KEYWORD, ":a"}, {SYMBOL, "/b"}, {KEYWORD, ":idx"}, {KEYWORD, ":id"}}},
      {"(minimize x :id", {{'(', ""}, {TK_MINIMIZE, ""}, {SYMBOL, "x"}, {TK_OPT_ID, ""}}},
      {"assert-softx lets ASSERT assert-soft let",
       {{SYMBOL, "assert-softx"}, {SYMBOL, "lets"}, {SYMBOL, "ASSERT"}, {SYMBOL, "assert-soft"}, {TK_LET, ""}}},
      {"( assert-soft (assert-soft", {{'(', ""}, {TK_ASSERT_SOFT, ""}, {'(', ""}, {SYMBOL, "assert-soft"}}},
      {"(check-sat-assuming) (check-sat-assumptions",
       {{'(', ""}, {TK_CHECK_SAT_ASSUMPTIONS, ""}, {')', ""}, {'(', ""}, {TK_CHECK_SAT_ASSUMPTIONS, ""}}},
      {"\"a\"\"b\" |a\\|b| |x y| ,", {{STRING, "a\"b"}, {SYMBOL, "|a|b|"}, {SYMBOL, "|x y|"}, {',', ""}}},
      {"(_ !) ; note\n(", {{'(', ""}, {TK_UNDERSCORE, ""}, {TK_BANG, ""}, {')', ""}, {'(', ""}}},
  };
  for (const auto& c : cases) {
    std::vector<Tok> got = tokens_of(c.text);
    // The sizes must agree before the loop, which indexes both lists by the position in got.
    ASSERT_EQ(got.size(), c.want.size()) << c.text;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.want[i].kind) << c.text << " #" << i;
      EXPECT_EQ(got[i].text, c.want[i].text) << c.text << " #" << i;
    }
  }
}

TEST(SmtLib2Scanner, UnrecognisedText) {
  // The second text is the message of the scanner's exception, or empty when the whole input
  // scans. For #xg the message names # alone: no hexadecimal digit follows the x, so no longer
  // token can start there.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"#xg", "unrecognized text: #"},
      {": a", "unrecognized text: :"},
      // A comment may end the input without a newline.
      {"(check-sat) ; no newline", ""},
      {"x 'y", "unrecognized text: '"},
      {"[", "unrecognized text: ["},
      {"\\", "unrecognized text: \\"},
  };
  for (const auto& c : cases) {
    std::string err;
    tokens_of(c.first, &err);
    EXPECT_EQ(err, c.second) << c.first;
  }
}

TEST(SmtLib2Scanner, LinesAndTextSlot) {
  Recorder r;
  std::istringstream in("a\n\"x\ny\" ; c\n|p\nq| b");
  ScannerContext ctx;
  ctx.in = &in;
  ctx.slot = &r;
  void* sc = nullptr;
  ASSERT_EQ(zolt_smtlib2_parser_lex_init(&sc), 0);
  zolt_smtlib2_parser_set_extra(&ctx, sc);
  ZOLT_SMTLIB2_PARSER_STYPE v{};
  ZOLT_SMTLIB2_PARSER_LTYPE l{};
  // The first short text takes the slot; while it is held, the next goes
  // to the heap.
  ASSERT_EQ(zolt_smtlib2_parser_lex(&v, &l, sc), SYMBOL);
  // This pointer is kept on purpose and the slot stays marked as used, which forces the three
  // texts that follow onto the heap although they are short.
  char* first = v.text;
  EXPECT_EQ(first, r.token_text);
  EXPECT_TRUE(r.token_text_in_use);
  EXPECT_EQ(zolt_smtlib2_parser_get_lineno(sc), 1);
  ASSERT_EQ(zolt_smtlib2_parser_lex(&v, &l, sc), STRING);
  EXPECT_STREQ(v.text, "x\ny");
  EXPECT_NE(v.text, r.token_text);
  std::free(v.text);
  EXPECT_EQ(zolt_smtlib2_parser_get_lineno(sc), 3);
  ASSERT_EQ(zolt_smtlib2_parser_lex(&v, &l, sc), SYMBOL);
  EXPECT_STREQ(v.text, "|p\nq|");
  std::free(v.text);
  EXPECT_EQ(zolt_smtlib2_parser_get_lineno(sc), 5);
  ASSERT_EQ(zolt_smtlib2_parser_lex(&v, &l, sc), SYMBOL);
  EXPECT_STREQ(v.text, "b");
  // Freeing the earlier heap texts did not release the slot; the flag alone decides.
  EXPECT_NE(v.text, r.token_text);
  std::free(v.text);
  // No grammar runs here to give the slot back, so the test does it by hand once the first text is
  // no longer needed.
  r.token_text_in_use = false;
  EXPECT_EQ(zolt_smtlib2_parser_lex(&v, &l, sc), 0);
  EXPECT_TRUE(ctx.eof);
  zolt_smtlib2_parser_lex_destroy(sc);

  // A 256-character symbol never fits the slot.
  const std::string longname(256, 'z');
  // The second symbol is one character shorter, 255, so the pair covers lengths on both sides of
  // the slot's limit. tokens_of releases either kind.
  std::vector<Tok> toks = tokens_of(longname + " " + longname.substr(1));
  ASSERT_EQ(toks.size(), 2u);
  EXPECT_EQ(toks[0].text, longname);
  EXPECT_EQ(toks[1].text, longname.substr(1));
}

TEST(SmtLib2Scanner, TokensLongerThanTheInputBuffer) {
  // The scanner's buffer (16384 characters) grows under a longer token
  // instead of ending the process.
  const std::string sym(100000, 's');
  const std::string str(70000, 'q');
  // Covers the three kinds of token whose length is unbounded: plain symbol, string and quoted
  // symbol. With the two parentheses that makes five tokens.
  std::vector<Tok> toks = tokens_of("(" + sym + " \"" + str + "\" |" + sym + "|)");
  ASSERT_EQ(toks.size(), 5u);
  EXPECT_EQ(toks[1].text, sym);
  EXPECT_EQ(toks[2].kind, STRING);
  EXPECT_EQ(toks[3].text, "|" + sym + "|");
}

TEST(SmtLib2Scanner, OpenStringAtEndOfInput) {
  // The text of a string or quoted symbol left open is dropped at the end
  // of the input (the sanitizer's leak check would see it otherwise).
  for (const char* text : {"(echo \"abc", "(assert |abc", "\"\n\n"}) {
    std::vector<Tok> toks = tokens_of(text);
    EXPECT_TRUE(toks.empty() || toks.back().kind != STRING) << text;
    Recorder r;
    // The same text goes through the grammar as well, where an open token meets values already on
    // the parser's stack.
    Driver(text, r).parse_all();
    EXPECT_FALSE(r.token_text_in_use) << text;
  }
}

// ---------------------------------------------------------------- grammar

TEST(SmtLib2Grammar, CommandsCallTheirOperations) {
  // Parts are reported before the whole: in the declare-fun case the sorts Int, Bool and Real come
  // first, then the function sort, then the declaration. The cases also fix where bars are
  // removed: |S| is declared as S, while a logic name, an option value or an info value keeps
  // them.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"(set-logic QF_LIA)", "set_logic(QF_LIA)"},
      {"(set-logic |Q L|)", "set_logic(|Q L|)"},
      {"(declare-sort |S| 2)", "declare_sort(S,2)"},
      {"(declare-enum-sort E (a |b c| :k))", "declare_enum_sort(E,[a|b c|:k])"},
      {"(define-sort A () Int)", "make_sort(Int) define_sort(A,[],Int)"},
      {"(define-sort M (X Y) (Array X Y))",
       "declare_sort(X,0) make_sort(X) declare_sort(Y,0) make_sort(Y) make_sort(X) make_sort(Y) "
       "make_parametric_sort(Array,[X,Y]) define_sort(M,[X,Y],Array[X,Y])"},
      {"(declare-fun f (Int Bool) Real)",
       "make_sort(Int) make_sort(Bool) make_sort(Real) make_function_sort([Int,Bool,Real]) "
       "declare_function(f,fun[Int,Bool,Real])"},
      {"(declare-fun c () (_ BitVec 8))", "make_sort((_ BitVec 8)) declare_function(c,(_ BitVec 8))"},
      {"(declare-const |c d| Int)", "make_sort(Int) declare_function(c d,Int)"},
      {"(define-const k Int 3)", "make_sort(Int) make_number_term(3) define_function(k,Int,3)"},
      {"(define-fun g () Bool true)", "make_sort(Bool) make_term(true,null) define_function(g,Bool,true)"},
      {"(define-fun f ((x Int) (y Int)) Int x)",
       "make_sort(Int) push_let_namespace(1) make_fresh_variable(Int) define_let_binding(x,v0,1) "
       "make_sort(Int) make_fresh_variable(Int) define_let_binding(y,v1,1) make_sort(Int) make_term(x,null) "
       "pop_let_namespace(1) define_function(f,[v0,v1],Int,x)"},
      {"(push 1)(pop 0)", "push(1) pop(0)"},
      {"(check-sat)(get-assertions)(get-unsat-core)(get-proof)(get-assignment)(get-model)",
       "check_sat() get_assertions() get_unsat_core() get_proof() get_assignment() get_model()"},
      {"(get-unsat-assumptions)(reset-assertions)(get-objectives)(exit)",
       "get_unsat_assumptions() reset_assertions() get_objectives() exit()"},
      {"(get-info :name)(set-info :status sat)(set-info :source |x y|)(set-info :v \"q\")",
       "get_info(:name) set_info(:status,sat) set_info(:source,|x y|) set_info(:v,q)"},
      {"(set-option :produce-models true)(set-option :a false)(set-option :x none)",
       "set_option_int(:produce-models,1) set_option_int(:a,0) set_option_real(:x,0)"},
      {"(set-option :x |true|)(set-option :s \"t\")(set-option :n 42)(set-option :r 0.5)",
       "set_option_text(:x,|true|) set_option_text(:s,t) set_option_int(:n,42) set_option_real(:r,0.5)"},
      {"(get-value (x (f  y)\n \"s\"))", "get_value([x|(f y)|s])"},
      {"(get-interpolant ())(get-interpolant (:a g1))", "get_interpolant([]) get_interpolant([:a|g1])"},
      {"(check-allsat ())(check-allsat (p))", "check_allsat([]) make_term(p,null) check_allsat([p])"},
      {"(check-sat-assuming (p))(check-sat-assumptions (q))",
       "make_term(p,null) check_sat_assumptions([p]) make_term(q,null) check_sat_assumptions([q])"},
      {"(echo \"hi\")(get-option :x)(foo)",
       "generic_command(echo,[hi]) generic_command(get-option,[:x]) "
       "generic_command(foo)"},
      {"(.internal-parse-terms (a b))", "make_term(a,null) make_term(b,null) internal_set_parsed_terms([a,b])"},
      {"(load-objective-model 1)", "load_objective_model(1)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(calls_of(c.first)), c.second) << c.first;
  }
}

TEST(SmtLib2Grammar, TermsAndSorts) {
  // Arguments are built before the application, so ((_ extract 7 0) x) logs x first. A let or a
  // parameter list opens its namespace ahead of the first binding and closes it after the body.
  // Quantifiers push their variables one at a time, and the grammar itself makes no
  // pop_bound_variables call for them.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"(assert (_ bv5 32))", "make_term(bv5,null,[32]) assert_formula((_ bv5[32]))"},
      {"(assert ((_ extract 7 0) x))",
       "make_term(x,null) make_term(extract,null,[7,0],[x]) assert_formula((_ extract[7,0])[x])"},
      {"(assert (as f S))", "make_sort(S) make_term(f,S) assert_formula(f)"},
      {"(assert ((as f S) a))", "make_sort(S) make_term(a,null) make_term(f,S,[a]) assert_formula(f[a])"},
      {"(assert (|a b| |x|))", "make_term(x,null) make_term(a b,null,[x]) assert_formula(a b[x])"},
      {"(assert (= #b0101 #x0f))",
       "make_number_term(0101,4,2) make_number_term(0f,8,16) make_term(=,null,[0101,0f]) "
       "assert_formula(=[0101,0f])"},
      {"(assert 1.5)", "make_number_term(1.5) assert_formula(1.5)"},
      // The second binding is read after the first is defined.
      {"(assert (let ((a 1) (b a)) b))",
       "push_let_namespace(0) make_number_term(1) define_let_binding(a,1,0) make_term(a,null) "
       "define_let_binding(b,a,0) make_term(b,null) pop_let_namespace(0) assert_formula(b)"},
      {"(assert (forall ((x Int) (y (Array Int Real))) p))",
       "make_sort(Int) make_named_variable(x,Int) push_bound_variable(x,'x) make_sort(Int) make_sort(Real) "
       "make_parametric_sort(Array,[Int,Real]) make_named_variable(y,Array[Int,Real]) push_bound_variable(y,'y) "
       "make_term(p,null) make_forall_term(['x,'y],p) assert_formula(forall['x,'y]p)"},
      {"(assert (exists ((|x| Int)) p))",
       "make_sort(Int) make_named_variable(x,Int) push_bound_variable(x,'x) make_term(p,null) "
       "make_exists_term(['x],p) assert_formula(exists['x]p)"},
      // The annotated expression stands for the inner term itself.
      {"(assert (! (! p :named n) :a :b))",
       "make_term(p,null) annotate_term(p,:named=n) annotate_term(p,:a=,:b=) assert_formula(p)"},
      {"(assert (! p :f (g x) :pattern ((f x)) :e (_ bv 8) :l let :s \"s\" :q |a b|))",
       "make_term(p,null) annotate_term(p,:f=(g x),:pattern=((f x)),:e=(_ bv 8),:l=let,:s=s,:q=|a b|)"
       " assert_formula(p)"},
      {"(assert (! p :v (f  (g x)\n  \"s\") :u ()))",
       "make_term(p,null) annotate_term(p,:v=(f (g x) s),:u=()) assert_formula(p)"},
      {"(declare-const v (_ FloatingPoint 8 24))",
       "make_sort((_ FloatingPoint 8 24)) declare_function(v,(_ FloatingPoint 8 24))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(calls_of(c.first)), c.second) << c.first;
  }
}

TEST(SmtLib2Grammar, ObjectiveAttributes) {
  // When an option is repeated the last one wins: :id a :id b leaves b. :weight and :dweight fill
  // the same field, so :weight 2 :dweight w leaves w, although the term for 2 has been made by
  // then.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"(minimize x)", "make_term(x,null) push_minimize(x{null,,u})"},
      {"(maximize x :id g :signed :weight 2 :dweight w)",
       "make_term(x,null) make_number_term(2) make_term(w,null) push_maximize(x{w,g,s})"},
      {"(minmax x y :id a :id b)", "make_term(x,null) make_term(y,null) push_minmax([x,y]{null,b,u})"},
      {"(maxmin x)", "make_term(x,null) push_maxmin([x]{null,,u})"},
      {"(assert-soft p :weight 1.5)", "make_term(p,null) make_number_term(1.5) assert_soft_formula(p{1.5,,u})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(joined(calls_of(c.first)), c.second) << c.first;
  }
}

TEST(SmtLib2Grammar, SyntaxErrors) {
  // The messages are compared word for word, including the expected tokens. Bison names these when
  // there are at most four, as for set-option, and leaves the list out when there are more. A new
  // alternative in a grammar rule can therefore change a message here without any change to the
  // error handling.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"(push)", "syntax error, unexpected ')', expecting NUMERAL"},
      {"(declare-sort S)", "syntax error, unexpected ')', expecting NUMERAL"},
      {"(check-sat x)", "syntax error, unexpected SYMBOL, expecting ')'"},
      {"(exit 1)", "syntax error, unexpected NUMERAL, expecting ')'"},
      {"(set-logic)", "syntax error, unexpected ')', expecting SYMBOL"},
      {"(get-info)", "syntax error, unexpected ')', expecting KEYWORD"},
      {"(set-option :x #b1)",
       "syntax error, unexpected BINCONSTANT, expecting RATCONSTANT or NUMERAL or STRING or SYMBOL"},
      {"(check-sat-assuming ())", "syntax error, unexpected ')'"},
      {"(get-value ())", "syntax error, unexpected ')'"},
      {"(set-info :x)", "syntax error, unexpected ')'"},
      {"(set-info :x (a))", "syntax error, unexpected '('"},
      {"(load-objective-model (a))", "syntax error, unexpected '('"},
      {"(declare-fun f Int)", "syntax error, unexpected SYMBOL, expecting '('"},
      {"(define-fun f ((x Int)) Int)", "syntax error, unexpected ')'"},
      {"(assert (f a, b))", "syntax error, unexpected $undefined"},
      {"(assert", "syntax error, unexpected $end"},
      {"(declare-fun", "syntax error, unexpected $end, expecting SYMBOL"},
      {"(assert (as f))", "syntax error, unexpected ')', expecting SYMBOL or '('"},
      {"(assert (! t))", "syntax error, unexpected ')', expecting KEYWORD"},
      {"(assert (_ f))", "syntax error, unexpected ')', expecting NUMERAL"},
      {"(minimize x :weight (! y :k))", "syntax error, unexpected !"},
      {"(assert \"s\")", "syntax error, unexpected STRING"},
      {"(assert (! p :a (b :c)))", "syntax error, unexpected KEYWORD"},
      {"(assert (! p :a (forall)))", "syntax error, unexpected forall"},
      {"(assert (forall () p))", "syntax error, unexpected ')', expecting '('"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_error(c.first), c.second) << c.first;
  }
}

TEST(SmtLib2Grammar, OneCommandPerCallAndStrayTokens) {
  Recorder r;
  // One call for each of the five pieces: foo and the lone parenthesis give 1, the two complete
  // commands give 0, and the unfinished assert gives 1.
  Driver drv("foo ) (check-sat) (exit) (assert", r);
  EXPECT_EQ(drv.parse_once(), 1);
  EXPECT_EQ(drv.parse_once(), 1);
  // Stray tokens between commands are skipped without a call to handle_error; the return value is
  // the one sign of them.
  EXPECT_TRUE(r.log.empty());
  EXPECT_EQ(drv.parse_once(), 0);
  EXPECT_EQ(joined(r.log), "check_sat()");
  // The exit command is a callback like the others: it does not stop the scanner, and the text
  // after it is still read.
  EXPECT_EQ(drv.parse_once(), 0);
  // The token after a command stays unread until the next call.
  EXPECT_EQ(zolt_smtlib2_parser_get_lineno(drv.scanner), 1);
  EXPECT_EQ(drv.parse_once(), 1);
  EXPECT_EQ(r.log.back(), "handle_error(syntax error, unexpected $end)");
  EXPECT_TRUE(drv.ctx.eof);
  EXPECT_FALSE(r.token_text_in_use);
}

TEST(SmtLib2Grammar, NumeralsTooWideForTheirIntegersAreRefused) {
  // Each value lies just past a limit or would turn into a small number if cut to 32 bits.
  // 2147483648 is one more than an int holds, 4294967297 would become 1, and a bit width of
  // 4294967304 would become 8. The last one does not fit 64 bits either.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"(push 2147483648)", "numeral out of range: 2147483648"},
      {"(pop 4294967297)", "numeral out of range: 4294967297"},
      {"(declare-sort S 4294967296)", "numeral out of range: 4294967296"},
      {"(declare-const b (_ BitVec 4294967304))", "numeral out of range: 4294967304"},
      {"(declare-const b (_ BitVec 99999999999999999999999))", "numeral out of range: 99999999999999999999999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_error(c.first), c.second) << c.first;
  }
  // The other side of the limits: the largest int for push and the largest 32-bit unsigned value
  // for a sort index are accepted unchanged.
  EXPECT_EQ(joined(calls_of("(push 2147483647)(declare-const b (_ BitVec 4294967295))")),
            "push(2147483647) make_sort((_ BitVec 4294967295)) declare_function(b,(_ BitVec 4294967295))");
}

// Whatever stops a parse half-way (an exception from a callback, from the
// scanner or from handle_error), the texts and lists on the parser's stack
// are released and the slot is free again; the sanitizer's leak check
// catches what is not.
TEST(SmtLib2Grammar, StoppedParsesReleaseTheirStack) {
  // The message is the text of the exception that leaves the parse, and is empty if none does.
  struct Case {
    const char* text;
    const char* throw_in;
    const char* message;
  };
  // The inputs stop at points where different things are on the stack: argument lists, attributes,
  // sorts, let bindings, objective options and value texts. In the last case nothing is thrown, as
  // the open symbol ends in a syntax error that is just logged.
  const std::vector<Case> cases = {
      {"(assert (f (g x y) (! z :a (b c) :d)) (h #", "", "unrecognized text: #"},
      {"(declare-fun f (A B C) D)", "make_sort", "thrown by make_sort"},
      {"(assert (let ((a (f x y)) (b a)) (g a b c)))", "define_let_binding", "thrown by define_let_binding"},
      {"(assert (! (f x y) :pattern ((f x)) :named n))", "annotate_term", "thrown by annotate_term"},
      {"(minmax a b :id c :weight (f x))", "push_minmax", "thrown by push_minmax"},
      {"(get-value (x (y z) \"w\")) (check-sat)", "get_value", "thrown by get_value"},
      {"(assert (f a b , c))", "handle_error", "syntax error, unexpected $undefined"},
      {"(declare-sort S 99999999999) (check-sat)", "handle_error", "numeral out of range: 99999999999"},
      {"(assert (f |never closed", "", ""},
  };
  for (const auto& c : cases) {
    Recorder r;
    // Naming handle_error in a case sets throw_on_error in place of throw_in. The exception then
    // carries the parser's own message, where rec would have thrown the text thrown by
    // handle_error.
    r.throw_on_error = std::string(c.throw_in) == "handle_error";
    r.throw_in = r.throw_on_error ? "" : c.throw_in;
    std::string got;
    {
      // The driver lives in an inner scope so that its scanner is destroyed before the slot is
      // checked, while the recorder that owns the slot is still alive.
      Driver drv(c.text, r);
      try {
        drv.parse_all();
      } catch (const std::exception& e) {
        // Two kinds of exception arrive here: the project's own, whose text comes from get_msg,
        // and the std::runtime_error thrown by rec, which has what.
        const auto* ze = dynamic_cast<const Exception*>(&e);
        got = ze ? ze->get_msg() : e.what();
      }
    }
    EXPECT_EQ(got, c.message) << c.text;
    EXPECT_FALSE(r.token_text_in_use) << c.text;
  }
}

}  // namespace
}  // namespace zolt
