// Build-time generator of the rewrite-rule classes.
//
// Reads a rule description file, one rule a line:
//
//   NUMBER APPLICANT [+rtl] [+div0] rewrite(LEFT, CONDITIONS) >> RIGHT
//
// (blank lines and lines starting with '#' are skipped), and writes a C++
// source file with one class per rule, named from its text, deriving from
// zolt::TermNormalizer::norm_fun, followed by a table of the rule texts and
// class names in file order and the functions that create the rules of the
// set. "+rtl" builds the two new operands of a right side right one first.
// "+div0" marks a rule that settles a division or remainder by zero: it
// keeps the bit-vector section of the solver configuration and fires only
// while its division-by-zero mode is 0; the factory of a set holding such
// rules takes that section.
//
// Usage: rulegen RULES.txt OUTPUT.cpp SETNAME [HEADER]
//
// HEADER, when given, is included by the output: the header that declares
// the set's table and factory.
//
// The matching code tests the pattern structure first (recognisers and the
// literal numerals of the left side), then the conditions in their written
// order, and builds the right side only when every test has passed, so that
// a rule that declines creates no term.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ------------------------------------------------------------- tokens

struct Token {
  enum Kind { IDENT, NUMBER, PUNCT, END } kind;
  std::string text;
};

// Identifiers may hold underscores followed by a letter or digit (t_0,
// n_1); an underscore elsewhere is the bracket of a condition expression.
std::vector<Token> tokenize(const std::string& s) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ') {
      ++i;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      std::size_t j = i + 1;
      while (j < s.size() &&
             (std::isalnum(static_cast<unsigned char>(s[j])) ||
              (s[j] == '_' && j + 1 < s.size() && std::isalnum(static_cast<unsigned char>(s[j + 1]))))) {
        ++j;
      }
      out.push_back({Token::IDENT, s.substr(i, j - i)});
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      std::size_t j = i + 1;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
        ++j;
      }
      out.push_back({Token::NUMBER, s.substr(i, j - i)});
      i = j;
    } else if (s.compare(i, 2, "==") == 0 || s.compare(i, 2, "<=") == 0 || s.compare(i, 2, ">=") == 0) {
      out.push_back({Token::PUNCT, s.substr(i, 2)});
      i += 2;
    } else if (std::string("(),~&_+-<>=").find(c) != std::string::npos) {
      out.push_back({Token::PUNCT, std::string(1, c)});
      ++i;
    } else {
      throw Failure(std::string("unexpected character '") + c + "' in " + s);
    }
  }
  out.push_back({Token::END, ""});
  return out;
}

class Cursor {
 public:
  explicit Cursor(const std::string& s) : toks_(tokenize(s)), text_(s) {}
  const Token& peek(std::size_t k = 0) const { return toks_[std::min(pos_ + k, toks_.size() - 1)]; }
  bool at(const char* p) const { return peek().kind == Token::PUNCT && peek().text == p; }
  Token next() { return toks_[std::min(pos_++, toks_.size() - 1)]; }
  void expect(const char* p) {
    if (!at(p)) {
      throw Failure(std::string("expected '") + p + "' at '" + peek().text + "' in " + text_);
    }
    ++pos_;
  }
  bool done() const { return peek().kind == Token::END; }
  const std::string& text() const { return text_; }

 private:
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  std::string text_;
};

// ------------------------------------------------------------ operators

enum class Width { SAME, BOOL, EXTRACT, CONCAT, EXTEND };

struct OpInfo {
  const char* tag;
  const char* recognizer;
  const char* constructor;
  int params;
  int terms;
  Width width;
};

const std::map<std::string, OpInfo>& operators() {
  static const std::map<std::string, OpInfo> table = {
      {"bvneg", {"BV_NEG", "is_bv_neg", "make_bv_neg", 0, 1, Width::SAME}},
      {"bvnot", {"BV_NOT", "is_bv_not", "make_bv_not", 0, 1, Width::SAME}},
      {"bvult", {"BV_ULT", "is_bv_ult", "make_bv_ult", 0, 2, Width::BOOL}},
      {"bvule", {"BV_ULE", "is_bv_ule", "make_bv_ule", 0, 2, Width::BOOL}},
      {"bvslt", {"BV_SLT", "is_bv_slt", "make_bv_slt", 0, 2, Width::BOOL}},
      {"bvsle", {"BV_SLE", "is_bv_sle", "make_bv_sle", 0, 2, Width::BOOL}},
      {"bvadd", {"BV_ADD", "is_bv_add", "make_bv_add", 0, 2, Width::SAME}},
      {"bvsub", {"BV_SUB", "is_bv_sub", "make_bv_sub", 0, 2, Width::SAME}},
      {"bvmul", {"BV_MUL", "is_bv_mul", "make_bv_mul", 0, 2, Width::SAME}},
      {"bvudiv", {"BV_UDIV", "is_bv_udiv", "make_bv_udiv", 0, 2, Width::SAME}},
      {"bvsdiv", {"BV_SDIV", "is_bv_sdiv", "make_bv_sdiv", 0, 2, Width::SAME}},
      {"bvurem", {"BV_UREM", "is_bv_urem", "make_bv_urem", 0, 2, Width::SAME}},
      {"bvsrem", {"BV_SREM", "is_bv_srem", "make_bv_srem", 0, 2, Width::SAME}},
      {"bvlshl", {"BV_LSHL", "is_bv_lshl", "make_bv_lshl", 0, 2, Width::SAME}},
      {"bvlshr", {"BV_LSHR", "is_bv_lshr", "make_bv_lshr", 0, 2, Width::SAME}},
      {"bvashr", {"BV_ASHR", "is_bv_ashr", "make_bv_ashr", 0, 2, Width::SAME}},
      {"bvand", {"BV_AND", "is_bv_and", "make_bv_and", 0, 2, Width::SAME}},
      {"bvor", {"BV_OR", "is_bv_or", "make_bv_or", 0, 2, Width::SAME}},
      {"bvxor", {"BV_XOR", "is_bv_xor", "make_bv_xor", 0, 2, Width::SAME}},
      {"bvrol", {"BV_ROL", "is_bv_rotate_left", "make_bv_rotate_left", 1, 1, Width::SAME}},
      {"bvror", {"BV_ROR", "is_bv_rotate_right", "make_bv_rotate_right", 1, 1, Width::SAME}},
      {"extract", {"BV_EXTRACT", "is_bv_extract", "make_bv_extract", 2, 1, Width::EXTRACT}},
      {"concat", {"BV_CONCAT", "is_bv_concat", "make_bv_concat", 0, 2, Width::CONCAT}},
      {"zext", {"BV_ZEXT", "is_bv_zero_extend", "make_bv_zero_extend", 1, 1, Width::EXTEND}},
      {"sext", {"BV_SEXT", "is_bv_sign_extend", "make_bv_sign_extend", 1, 1, Width::EXTEND}},
      {"ite", {"ITE", "is_term_ite", "make_term_ite", 0, 3, Width::SAME}},
  };
  return table;
}

// ---------------------------------------------------------------- terms

struct Node {
  enum Kind { VAR, NUM, OP, EQ, AND, NOT, TRUE, FALSE } kind = VAR;
  std::string name;  // variable or operator word; literal text
  std::vector<std::string> params;
  std::vector<Node> kids;
};

Node parse_term(Cursor& c);

Node parse_term(Cursor& c) {
  Node n;
  if (c.at("(")) {
    c.next();
    n.kids.push_back(parse_term(c));
    if (c.at("==")) {
      n.kind = Node::EQ;
    } else if (c.at("&")) {
      n.kind = Node::AND;
    } else {
      throw Failure("expected '==' or '&' in " + c.text());
    }
    c.next();
    n.kids.push_back(parse_term(c));
    c.expect(")");
    return n;
  }
  if (c.at("~")) {
    c.next();
    c.expect("(");
    n.kind = Node::NOT;
    n.kids.push_back(parse_term(c));
    c.expect(")");
    return n;
  }
  Token t = c.next();
  if (t.kind == Token::NUMBER) {
    n.kind = Node::NUM;
    n.name = t.text;
    return n;
  }
  if (t.kind != Token::IDENT) {
    throw Failure("expected a term at '" + t.text + "' in " + c.text());
  }
  if (t.text == "true" || t.text == "false") {
    n.kind = t.text == "true" ? Node::TRUE : Node::FALSE;
    return n;
  }
  if (!c.at("(")) {
    n.kind = Node::VAR;
    n.name = t.text;
    return n;
  }
  auto it = operators().find(t.text);
  if (it == operators().end()) {
    throw Failure("unknown operator " + t.text + " in " + c.text());
  }
  n.kind = Node::OP;
  n.name = t.text;
  c.expect("(");
  for (int i = 0; i < it->second.params; ++i) {
    Token p = c.next();
    if (p.kind != Token::IDENT && p.kind != Token::NUMBER) {
      throw Failure("expected a parameter in " + c.text());
    }
    n.params.push_back(p.text);
    c.expect(",");
  }
  for (int i = 0; i < it->second.terms; ++i) {
    if (i > 0) {
      c.expect(",");
    }
    n.kids.push_back(parse_term(c));
  }
  c.expect(")");
  return n;
}

// ---------------------------------------------------------- rule text

struct Rule {
  int number = 0;
  std::string applicant;
  bool rtl = false;
  bool div0 = false;
  std::string text;
  std::string left, right;
  std::vector<std::string> conditions;
  std::string class_name;
};

// Splits "rewrite(L, C1, C2) >> R" at the top-level commas.
void split_text(Rule& r) {
  const std::string head = "rewrite(";
  std::size_t arrow = r.text.rfind(") >> ");
  if (r.text.compare(0, head.size(), head) != 0 || arrow == std::string::npos) {
    throw Failure("not a rule text: " + r.text);
  }
  std::string inner = r.text.substr(head.size(), arrow - head.size());
  r.right = r.text.substr(arrow + 5);
  std::vector<std::string> parts;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '(') {
      ++depth;
    } else if (inner[i] == ')') {
      --depth;
    } else if (depth == 0 && inner.compare(i, 2, ", ") == 0) {
      parts.push_back(inner.substr(start, i - start));
      start = i + 2;
      ++i;
    } else if (depth == 0 && inner[i] == ',' && i + 1 == inner.size()) {
      parts.push_back(inner.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(inner.substr(start));
  r.left = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (!parts[i].empty()) {
      r.conditions.push_back(parts[i]);
    }
  }
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) {
    s.replace(p, from.size(), to);
  }
}

// Whole words only: true and false.
void replace_word(std::string& s, const std::string& word, const std::string& to) {
  for (std::size_t p = 0; (p = s.find(word, p)) != std::string::npos;) {
    bool before = p > 0 && (std::isalnum(static_cast<unsigned char>(s[p - 1])) || s[p - 1] == '_');
    std::size_t e = p + word.size();
    bool after = e < s.size() && (std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_');
    if (before || after) {
      p = e;
    } else {
      s.replace(p, word.size(), to);
      p += to.size();
    }
  }
}

std::string spell_side(std::string s) {
  replace_all(s, " == ", "_EQ_");
  replace_all(s, " & ", "_AND_");
  replace_all(s, "-1", "ALL1");
  replace_all(s, "~", "NOT");
  replace_word(s, "true", "TRUE");
  replace_word(s, "false", "FALSE");
  replace_all(s, ", ", "_");
  replace_all(s, "(", "_");
  replace_all(s, ")", "_");
  return s;
}

std::string class_name_of(const Rule& r) {
  std::string conds;
  if (r.conditions.empty()) {
    conds = "";
  }
  for (std::size_t i = 0; i < r.conditions.size(); ++i) {
    if (i > 0) {
      conds += "_";
    }
    const std::string& c = r.conditions[i];
    if (c.compare(0, 9, "identity(") == 0) {
      std::size_t comma = c.find(", ");
      conds += c.substr(9, comma - 9) + "_ID_" + c.substr(comma + 2, c.size() - comma - 3);
    }
  }
  std::string name = "GeneratedRewriteRule_" + spell_side(r.left) + "_WITH_" + conds + "_TO_" + spell_side(r.right);
  for (char ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') {
      throw Failure("rule " + std::to_string(r.number) + " gives no identifier: " + name);
    }
  }
  return name;
}

// -------------------------------------------------------- code emission

class Emitter {
 public:
  explicit Emitter(const Rule& r) : rule_(r) {}

  std::string body() {
    Cursor lc(rule_.left);
    Node left = parse_term(lc);
    if (!lc.done()) {
      throw Failure("trailing text after the left side of rule " + std::to_string(rule_.number));
    }
    match_root(left);
    for (const std::string& c : rule_.conditions) {
      condition(c);
    }
    Cursor rc(rule_.right);
    Node right = parse_term(rc);
    if (!rc.done()) {
      throw Failure("trailing text after the right side of rule " + std::to_string(rule_.number));
    }
    std::string result;
    if (right.kind == Node::NUM) {
      result = build(right, "genrule::width_of(mgr, term)");
    } else {
      result = build(right, "");
    }
    out_ << "    *out = " << result << ";\n    return true;\n";
    return out_.str();
  }

 private:
  static bool is_term_var_name(const std::string& s) { return s[0] == 't' || s[0] == 'c'; }

  std::string fresh(const char* base) { return std::string(base) + std::to_string(++counter_); }

  void declare_term(const std::string& name, const std::string& expr) {
    if (!term_vars_.insert(name).second) {
      throw Failure("rule " + std::to_string(rule_.number) + ": variable " + name + " occurs twice");
    }
    out_ << "    [[maybe_unused]] const Term_* T_" << name << " = " << expr << ";\n";
  }

  void declare_int(const std::string& name) {
    if (!int_vars_.insert(name).second) {
      throw Failure("rule " + std::to_string(rule_.number) + ": parameter " + name + " occurs twice");
    }
    out_ << "    [[maybe_unused]] unsigned long N_" << name << " = 0;\n";
  }

  std::string param_args(const Node& n) {
    std::string args;
    for (const std::string& p : n.params) {
      if (!std::isalpha(static_cast<unsigned char>(p[0]))) {
        throw Failure("a literal parameter in a left side");
      }
      declare_int(p);
      args += ", &N_" + p;
    }
    return args;
  }

  void match_root(const Node& n) {
    if (n.kind == Node::EQ) {
      expect_applicant("EQ");
      for (std::size_t i = 0; i < 2; ++i) {
        match(n.kids[i], "term->get_child(" + std::to_string(i) + ")");
      }
      return;
    }
    if (n.kind != Node::OP) {
      throw Failure("rule " + std::to_string(rule_.number) + " has no operator at its root");
    }
    const OpInfo& op = operators().at(n.name);
    expect_applicant(op.tag);
    // The normaliser offers only applications of the applicant; the
    // root is read again only for its parameters.
    if (!n.params.empty()) {
      std::string args = param_args(n);
      out_ << "    if (!mgr->" << op.recognizer << "(term->get_symbol()" << args << ")) {\n"
           << "        return false;\n    }\n";
    }
    for (std::size_t i = 0; i < n.kids.size(); ++i) {
      match(n.kids[i], "term->get_child(" + std::to_string(i) + ")");
    }
  }

  void expect_applicant(const std::string& tag) {
    if (tag != rule_.applicant) {
      throw Failure("rule " + std::to_string(rule_.number) + " is rooted at " + tag + ", not at " + rule_.applicant);
    }
  }

  void match(const Node& n, const std::string& expr) {
    switch (n.kind) {
      case Node::VAR:
        declare_term(n.name, expr);
        return;
      case Node::NUM:
        if (n.name == "-1") {
          out_ << "    if (!genrule::is_all_ones(mgr, " << expr << ")) {\n        return false;\n    }\n";
        } else {
          out_ << "    if (!genrule::has_value(mgr, " << expr << ", " << n.name
               << "L)) {\n        return false;\n    }\n";
        }
        return;
      case Node::OP: {
        const OpInfo& op = operators().at(n.name);
        std::string x = fresh("x");
        out_ << "    const Term_* " << x << " = " << expr << ";\n";
        std::string args = param_args(n);
        out_ << "    if (!mgr->" << op.recognizer << "(" << x << "->get_symbol()" << args << ")) {\n"
             << "        return false;\n    }\n";
        for (std::size_t i = 0; i < n.kids.size(); ++i) {
          match(n.kids[i], x + "->get_child(" + std::to_string(i) + ")");
        }
        return;
      }
      default:
        throw Failure("rule " + std::to_string(rule_.number) + ": unsupported form in a left side");
    }
  }

  // ---- conditions

  std::string term_arg(const std::string& name) {
    if (!term_vars_.count(name)) {
      throw Failure("rule " + std::to_string(rule_.number) + ": unknown term variable " + name);
    }
    return "T_" + name;
  }

  // The value of a term variable in a condition: the term must be a
  // numeral.
  std::string value_of(const std::string& name) {
    std::string t = term_arg(name);
    if (!valued_.count(name)) {
      valued_.insert(name);
      out_ << "    QNumber V_" << name << ";\n"
           << "    if (!genrule::value(mgr, " << t << ", V_" << name << ")) {\n        return false;\n    }\n";
    }
    return "V_" + name;
  }

  // An integer expression over widths, parameters, bindings and numeral
  // values, as exact QNumber arithmetic.
  std::string expr(Cursor& c, const std::string& all_ones_width) {
    std::string e = primary(c, all_ones_width);
    while (c.at("+") || c.at("-")) {
      std::string op = c.next().text;
      e = "(" + e + " " + op + " " + primary(c, all_ones_width) + ")";
    }
    return e;
  }

  std::string primary(Cursor& c, const std::string& all_ones_width) {
    if (c.at("_")) {
      c.next();
      std::string e = expr(c, all_ones_width);
      c.expect("_");
      return "(" + e + ")";
    }
    Token t = c.next();
    if (t.kind == Token::NUMBER) {
      if (t.text == "-1" && !all_ones_width.empty()) {
        return "genrule::all_ones(" + all_ones_width + ")";
      }
      return "QNumber(" + t.text + "L)";
    }
    if (t.kind != Token::IDENT) {
      throw Failure("rule " + std::to_string(rule_.number) + ": bad expression at '" + t.text + "'");
    }
    if (t.text == "size") {
      c.expect("(");
      std::string v = c.next().text;
      c.expect(")");
      return "genrule::qn(genrule::width_of(mgr, " + term_arg(v) + "))";
    }
    if (int_vars_.count(t.text)) {
      return "genrule::qn(N_" + t.text + ")";
    }
    if (term_vars_.count(t.text)) {
      return value_of(t.text);
    }
    if (is_zero_name(t.text)) {
      return "QNumber(0L)";
    }
    throw Failure("rule " + std::to_string(rule_.number) + ": unknown name " + t.text);
  }

  static bool is_zero_name(const std::string& s) {
    return s.size() > 2 && s[0] == 'n' && s[1] == '_' && std::isdigit(static_cast<unsigned char>(s[2]));
  }

  // A term variable standing alone on one side of a comparison.
  std::string lone_term_var(const std::string& side) {
    Cursor c(side);
    if (c.peek().kind == Token::IDENT && c.peek(1).kind == Token::END && term_vars_.count(c.peek().text)) {
      return c.peek().text;
    }
    return "";
  }

  static bool is_literal(const std::string& side) {
    Cursor c(side);
    return c.peek().kind == Token::NUMBER && c.peek(1).kind == Token::END;
  }

  void comparison(const std::string& inner, bool negated) {
    static const char* ops[] = {" == ", " <= ", " < ", " > "};
    std::size_t at = std::string::npos;
    std::string op;
    for (const char* o : ops) {
      std::size_t p = inner.find(o);
      if (p != std::string::npos && p < at) {
        at = p;
        op = o;
      }
    }
    if (at == std::string::npos) {
      throw Failure("rule " + std::to_string(rule_.number) + ": no comparison in " + inner);
    }
    std::string ls = inner.substr(0, at), rs = inner.substr(at + op.size());
    if (is_literal(ls) && is_literal(rs)) {
      // The repeated literal of a left-side position, tested there.
      return;
    }
    std::string lv = lone_term_var(ls), rv = lone_term_var(rs);
    std::string lw = rv.empty() ? "" : "genrule::width_of(mgr, T_" + rv + ")";
    std::string rw = lv.empty() ? "" : "genrule::width_of(mgr, T_" + lv + ")";
    Cursor lc(ls), rc(rs);
    std::string l = expr(lc, lw);
    std::string r = expr(rc, rw);
    if (!lc.done() || !rc.done()) {
      throw Failure("rule " + std::to_string(rule_.number) + ": bad comparison " + inner);
    }
    std::string cmp = l + op + r;
    out_ << "    if (" << (negated ? "" : "!") << "(" << cmp << ")) {\n        return false;\n    }\n";
  }

  std::vector<std::string> call_args(const std::string& c, std::size_t open) {
    std::string inner = c.substr(open + 1, c.size() - open - 2);
    std::vector<std::string> args;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '(') {
        ++depth;
      } else if (inner[i] == ')') {
        --depth;
      } else if (depth == 0 && inner.compare(i, 2, ", ") == 0) {
        args.push_back(inner.substr(start, i - start));
        start = i + 2;
      }
    }
    args.push_back(inner.substr(start));
    return args;
  }

  void fail_unless(const std::string& test) { out_ << "    if (!(" << test << ")) {\n        return false;\n    }\n"; }

  void condition(const std::string& c) {
    std::size_t open = c.find('(');
    std::string word = open == std::string::npos ? "" : c.substr(0, open);
    std::size_t eq = c.find('=');
    if (open != 0 && eq != std::string::npos && eq < open && c[eq + 1] != '=') {
      // name=expression
      std::string name = c.substr(0, eq);
      Cursor ec(c.substr(eq + 1));
      std::string e = expr(ec, "");
      declare_int(name);
      fail_unless("genrule::to_width(" + e + ", N_" + name + ")");
      return;
    }
    if (c.size() > 2 && c[0] == '(' && c.back() == ')') {
      comparison(c.substr(1, c.size() - 2), false);
      return;
    }
    if (c.compare(0, 2, "~(") == 0 && c.back() == ')') {
      comparison(c.substr(2, c.size() - 3), true);
      return;
    }
    std::vector<std::string> a = call_args(c, open);
    if (word == "const") {
      fail_unless("genrule::is_numeral(mgr, " + term_arg(a[0]) + ")");
    } else if (word == "~const") {
      fail_unless("!genrule::is_numeral(mgr, " + term_arg(a[0]) + ")");
    } else if (word == "identity") {
      fail_unless(term_arg(a[0]) + " == " + term_arg(a[1]));
    } else if (word == "prec") {
      fail_unless(term_arg(a[0]) + "->get_id() < " + term_arg(a[1]) + "->get_id()");
    } else if (word == "pow2") {
      std::string t = term_arg(a[0]);
      declare_int(a[1]);
      fail_unless("genrule::pow2_index(mgr, " + t + ", N_" + a[1] + ")");
    } else if (word == "fits") {
      Cursor wc(a[0]), ec(a[1]);
      std::string w = expr(wc, "");
      std::string e = expr(ec, "");
      fail_unless("genrule::fits(" + e + ", " + w + ")");
    } else if (word == "varvalue") {
      fail_unless("genrule::has_value(mgr, " + term_arg(a[0]) + ", " + a[1] + "L)");
    } else {
      throw Failure("rule " + std::to_string(rule_.number) + ": unknown condition " + c);
    }
  }

  // ---- right sides

  // The width of a right-side term as a C++ expression; empty for a
  // literal, whose width comes from where it stands.
  std::string width(const Node& n) {
    switch (n.kind) {
      case Node::VAR:
        if (term_vars_.count(n.name)) {
          return "genrule::width_of(mgr, T_" + n.name + ")";
        }
        return "";
      case Node::NUM:
        return "";
      case Node::OP: {
        const OpInfo& op = operators().at(n.name);
        switch (op.width) {
          case Width::BOOL:
            return "";
          case Width::EXTRACT:
            return "(" + int_param(n.params[0]) + " - " + int_param(n.params[1]) + " + 1)";
          case Width::CONCAT:
            return "(" + width(n.kids[0]) + " + " + width(n.kids[1]) + ")";
          case Width::EXTEND:
            return "(" + int_param(n.params[0]) + " + " + width(n.kids[0]) + ")";
          case Width::SAME:
            for (std::size_t i = n.kids.size() == 3 ? 1 : 0; i < n.kids.size(); ++i) {
              std::string w = width(n.kids[i]);
              if (!w.empty()) {
                return w;
              }
            }
            return "";
        }
        return "";
      }
      default:
        return "";
    }
  }

  std::string int_param(const std::string& p) {
    if (std::isdigit(static_cast<unsigned char>(p[0]))) {
      return p + "UL";
    }
    if (int_vars_.count(p)) {
      return "N_" + p;
    }
    if (is_zero_name(p)) {
      return "0UL";
    }
    throw Failure("rule " + std::to_string(rule_.number) + ": unknown parameter " + p);
  }

  std::string emit(const std::string& expr) {
    std::string r = fresh("r");
    out_ << "    const Term_* " << r << " = " << expr << ";\n";
    return r;
  }

  // The operands of an operator, built in order (right one first under
  // +rtl); a literal takes the width of its sibling.
  std::vector<std::string> build_kids(const Node& n, const std::string& ctx, std::size_t first) {
    std::vector<std::string> built(n.kids.size());
    std::vector<std::size_t> order;
    for (std::size_t i = first; i < n.kids.size(); ++i) {
      order.push_back(i);
    }
    if (rule_.rtl) {
      std::reverse(order.begin(), order.end());
    }
    for (std::size_t i : order) {
      std::string w;
      for (std::size_t j = first; j < n.kids.size() && w.empty(); ++j) {
        if (j != i) {
          w = width(n.kids[j]);
        }
      }
      if (w.empty()) {
        w = ctx;
      }
      built[i] = build(n.kids[i], w);
    }
    return built;
  }

  std::string build(const Node& n, const std::string& ctx) {
    switch (n.kind) {
      case Node::VAR:
        if (term_vars_.count(n.name)) {
          return "T_" + n.name;
        }
        if (ctx.empty()) {
          throw Failure("rule " + std::to_string(rule_.number) + ": no width for " + n.name);
        }
        return emit("genrule::numeral(mgr, genrule::qn(" + int_param(n.name) + "), " + ctx + ")");
      case Node::NUM:
        if (ctx.empty()) {
          throw Failure("rule " + std::to_string(rule_.number) + ": no width for " + n.name);
        }
        return emit("genrule::numeral(mgr, QNumber(" + n.name + "L), " + ctx + ")");
      case Node::TRUE:
        return "mgr->get_true_term()";
      case Node::FALSE:
        return "mgr->get_false_term()";
      case Node::NOT: {
        std::string a = build(n.kids[0], "");
        return emit("mgr->make_not(" + a + ")");
      }
      case Node::EQ:
      case Node::AND: {
        std::vector<std::string> k = build_kids(n, "", 0);
        return emit(std::string(n.kind == Node::EQ ? "mgr->make_equal(" : "mgr->make_and(") + k[0] + ", " + k[1] + ")");
      }
      case Node::OP: {
        const OpInfo& op = operators().at(n.name);
        std::string own = op.width == Width::SAME ? ctx : "";
        std::size_t first = 0;
        std::vector<std::string> k;
        if (n.name == "ite") {
          // The condition is Boolean; the branches share a width.
          std::string c = build(n.kids[0], "");
          k = build_kids(n, own, 1);
          k[0] = c;
        } else {
          k = build_kids(n, own, first);
        }
        std::string call = std::string("mgr->") + op.constructor + "(";
        bool sep = false;
        for (const std::string& p : n.params) {
          call += (sep ? ", " : "") + int_param(p);
          sep = true;
        }
        for (const std::string& a : k) {
          call += (sep ? ", " : "") + a;
          sep = true;
        }
        return emit(call + ")");
      }
    }
    return "";
  }

  const Rule& rule_;
  std::ostringstream out_;
  std::set<std::string> term_vars_;
  std::set<std::string> int_vars_;
  std::set<std::string> valued_;
  int counter_ = 0;
};

std::string escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
    }
    r += c;
  }
  return r;
}

std::vector<Rule> read_rules(const char* path) {
  std::ifstream in(path);
  if (!in) {
    throw Failure(std::string("cannot read ") + path);
  }
  std::vector<Rule> rules;
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream ls(line);
    Rule r;
    std::string word;
    ls >> r.number >> r.applicant >> std::ws;
    while (ls.peek() == '+') {
      ls >> word;
      if (word == "+rtl") {
        r.rtl = true;
      } else if (word == "+div0") {
        r.div0 = true;
      } else {
        throw Failure("unknown flag " + word);
      }
      ls >> std::ws;
    }
    std::getline(ls, r.text);
    if (r.number != static_cast<int>(rules.size()) + 1) {
      throw Failure("rule numbers must run from 1 without gaps, at " + line);
    }
    split_text(r);
    r.class_name = class_name_of(r);
    if (!names.insert(r.class_name).second) {
      throw Failure("two rules named " + r.class_name);
    }
    rules.push_back(r);
  }
  return rules;
}

void write(const std::vector<Rule>& rules, const char* path, const std::string& set, const char* header) {
  bool configured = std::any_of(rules.begin(), rules.end(), [](const Rule& r) { return r.div0; });
  const std::string cfg_param = configured ? ", const Configuration::Theory::Bv* bv" : "";
  std::ostringstream o;
  o << "// Generated by rulegen from the rule descriptions of the " << set << " set: do not edit.\n\n"
    << "#include \"smt/rewriting/generatedrules.h\"\n"
    << "#include \"smt/rewriting/generatedrulesupport.h\"\n";
  if (configured) {
    o << "#include \"smt/terms/utils/configuration.h\"\n";
  }
  if (header != nullptr) {
    o << "#include \"" << header << "\"\n";
  }
  o << "\n#include <memory>\n\n"
    << "namespace zolt {\n\n";
  for (const Rule& r : rules) {
    Emitter e(r);
    std::string body = e.body();
    o << "// Rule " << r.number << ": " << r.text << "\n"
      << "class " << r.class_name << " : public TermNormalizer::norm_fun {\n"
      << "public:\n";
    if (r.div0) {
      o << "    explicit " << r.class_name << "(const Configuration::Theory::Bv* bv) : bv_(bv) {}\n";
    }
    o << "    SymbolTag::tag get_applicant() override { return SymbolTag::" << r.applicant << "; }\n"
      << "    bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;\n"
      << "    std::string get_signature() override { return \"" << escape(r.text) << "\"; }\n"
      << "    TermNormalizer::norm_group get_group() const override { return TermNormalizer::GROUP_BV; }\n";
    if (r.div0) {
      o << "\nprivate:\n    const Configuration::Theory::Bv* bv_;\n";
    }
    o << "};\n\n"
      << "bool " << r.class_name << "::operator()(TermManager* mgr, const Term_* term, const Term_** out) const\n"
      << "{\n"
      << "    (void)mgr;\n";
    if (r.div0) {
      // Under mode 1 a division by zero has no fixed result.
      o << "    if (bv_ == nullptr || bv_->div_by_zero_mode != 0) {\n        return false;\n    }\n";
    }
    o << body << "}\n\n";
  }
  o << "const GeneratedRuleInfo " << set << "_generated_rules[] = {\n";
  for (const Rule& r : rules) {
    o << "    {" << r.number << ", \"" << r.class_name << "\", \"" << escape(r.text) << "\"},\n";
  }
  o << "};\n\n"
    << "const std::size_t " << set << "_generated_rule_count = " << rules.size() << ";\n\n"
    << "TermNormalizer::norm_fun* make_" << set << "_generated_rule(std::size_t number" << cfg_param << ")\n{\n"
    << "    switch (number) {\n";
  for (const Rule& r : rules) {
    o << "    case " << r.number << ": return new " << r.class_name << "(" << (r.div0 ? "bv" : "") << ");\n";
  }
  o << "    default: return nullptr;\n    }\n}\n\n"
    << "void register_" << set << "_generated_rules(const std::function<void(TermNormalizer::norm_fun*)>& take"
    << cfg_param << ")\n"
    << "{\n"
    << "    for (std::size_t n = 1; n <= " << set << "_generated_rule_count; ++n) {\n"
    << "        std::unique_ptr<TermNormalizer::norm_fun> r(make_" << set << "_generated_rule(n"
    << (configured ? ", bv" : "") << "));\n"
    << "        take(r.get());\n"
    << "        r.release();\n"
    << "    }\n}\n\n"
    << "} // namespace zolt\n";
  std::string text = o.str();
  std::ofstream out(path);
  out << text;
  if (!out) {
    throw Failure(std::string("cannot write ") + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: rulegen RULES.txt OUTPUT.cpp SETNAME [HEADER]\n";
    return 2;
  }
  try {
    write(read_rules(argv[1]), argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  } catch (const Failure& f) {
    std::cerr << "rulegen: " << f.what() << "\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}
