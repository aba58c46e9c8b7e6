// Road "values": the value of a random expression over words (unsigned and
// signed, widths 1 to 6), ranges (one sometimes of over 4,096 values), an
// enumeration, a boolean and an array, whose divisors, shift amounts and
// indexes have types that pass their bounds, checked on every engine (bdd,
// SAT bmc, ic3 and the default) in two places: a leaf .duz whose variables
// are held at fixed values and defines `out` by the expression, and a
// contract refined by a leaf that defines its output by it, under an
// assumption that holds its inputs at those values.
// The oracle is an evaluator of the documented value semantics written here:
// where the expression has a value, `out` equal to it holds and `out`
// different from it is refuted by a trace that shows that value; where it has
// none (a division by 0, a shift amount outside 0..width, an index outside the
// array, met where the value is read), every engine refuses each check with
// the operation at its line, and gives no verdict.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>

#include "contracts.h"
#include "hunt.h"

namespace hunt {
namespace {

// ---- Types and values -----------------------------------------------------------

struct Type {
  enum Kind { Bool, Int, Word, Enum } kind = Int;
  int width = 0;      // a word's
  bool sign = false;  // a signed word
  bool operator==(const Type& o) const { return kind == o.kind && width == o.width && sign == o.sign; }
};

const char* const kColours[] = {"red", "green", "blue"};

// A value: a boolean 0/1, an integer, a word's bits read as its type reads
// them (unsigned, or two's complement), an enumeration's index.
using Value = std::int64_t;
using Maybe = std::optional<Value>;

// The word of width w holding v, read as the type reads it.
Value wrap(Value v, const Type& t) {
  const std::uint64_t mask = t.width >= 63 ? ~0ULL : ((1ULL << t.width) - 1);
  const std::uint64_t bits = static_cast<std::uint64_t>(v) & mask;
  if (!t.sign || t.width == 0) return static_cast<Value>(bits);
  const std::uint64_t top = 1ULL << (t.width - 1);
  return (bits & top) != 0 ? static_cast<Value>(bits) - static_cast<Value>(1ULL << t.width) : static_cast<Value>(bits);
}

std::string type_text(const Type& t) {
  switch (t.kind) {
    case Type::Bool:
      return "boolean";
    case Type::Int:
      return "-100000..100000";
    case Type::Word:
      return std::string(t.sign ? "signed" : "unsigned") + " word [" + std::to_string(t.width) + "]";
    case Type::Enum:
      return "{red, green, blue}";
  }
  return "";
}

// A constant of the type, as written in both languages (and as traces
// print it).
std::string constant_text(Value v, const Type& t) {
  switch (t.kind) {
    case Type::Bool:
      return v != 0 ? "TRUE" : "FALSE";
    case Type::Int:
      return std::to_string(v);
    case Type::Word: {
      const std::string prefix = t.sign ? "0sd" : "0ud";
      const Value magnitude = v < 0 ? -v : v;
      return std::string(v < 0 ? "-" : "") + prefix + std::to_string(t.width) + "_" + std::to_string(magnitude);
    }
    case Type::Enum:
      return kColours[v];
  }
  return "";
}

// ---- Expressions --------------------------------------------------------------------

struct Expr {
  std::string op;  // "var", "const", or the operator as written
  Type type;
  std::string name;  // a variable's
  Value value = 0;   // a constant's
  std::vector<Expr> kids;
};

// The variables of a case, each with its type and the value it is held at.
struct Variable {
  std::string name;
  Type type;
  Value value;
  int low = 0, high = 0;  // a range's bounds
};

struct Shape {
  std::vector<Variable> vars;
  std::vector<Value> array;  // arr : array 0..3 of -8..8
  Expr expr;
  bool bitwise = false;  // the expression has bitwise word operators: it is checked in the .duz only
  std::string qct() const;
  std::string duz() const;
};

Type int_type() { return {Type::Int, 0, false}; }
Type bool_type() { return {Type::Bool, 0, false}; }

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : rng_(seed) {}

  Shape make() {
    Shape s;
    // Ranges that hold 0, the second of them sometimes large (its
    // comparisons and sums are built over its bits), words of small
    // widths, one of them signed.
    const int lows[] = {-3, 0, -8};
    const int highs[] = {3, 5, 8, 4200};
    for (int i = 0; i < 2; ++i) {
      Variable v{"n" + std::to_string(i), int_type(), 0, lows[uniform(rng_, 0, 2)], highs[uniform(rng_, 0, 2 + i)]};
      v.value = uniform(rng_, v.low, v.high);
      s.vars.push_back(v);
    }
    const int uw = uniform(rng_, 1, 6), sw = uniform(rng_, 2, 6);
    for (int i = 0; i < 2; ++i) {
      Variable v{"u" + std::to_string(i), {Type::Word, uw, false}, 0};
      v.value = uniform(rng_, 0, (1 << uw) - 1);
      s.vars.push_back(v);
    }
    Variable sv{"s0", {Type::Word, sw, true}, 0};
    sv.value = uniform(rng_, -(1 << (sw - 1)) + 1, (1 << (sw - 1)) - 1);
    s.vars.push_back(sv);
    s.vars.push_back({"b", bool_type(), uniform(rng_, 0, 1)});
    s.vars.push_back({"col", {Type::Enum, 0, false}, uniform(rng_, 0, 2)});
    for (int i = 0; i < 4; ++i) s.array.push_back(uniform(rng_, -8, 8));
    vars_ = &s.vars;
    bitwise_ = coin(rng_, 0.3);
    s.bitwise = bitwise_;
    static const Type::Kind kinds[] = {Type::Int, Type::Word, Type::Bool, Type::Enum};
    const Type::Kind kind = kinds[uniform(rng_, 0, 3)];
    Type t{kind, 0, false};
    if (kind == Type::Word) t = pick_word_type();
    // An integer output is a term of its own: a bare range variable would
    // give it that range's type, which the port's is not.
    do {
      s.expr = gen(t, uniform(rng_, 2, 4));
    } while (kind == Type::Int && (s.expr.op == "var" || s.expr.op == "const"));
    return s;
  }

 private:
  std::mt19937_64 rng_;
  const std::vector<Variable>* vars_ = nullptr;
  bool bitwise_ = false;  // whether word operands meet bitwise operators, which contracts do not have

  // The unsigned word type of the case (a word amount is unsigned).
  const Type* unsigned_word() const {
    for (const Variable& v : *vars_) {
      if (v.type.kind == Type::Word && !v.type.sign) return &v.type;
    }
    return nullptr;
  }

  Type pick_word_type() {
    std::vector<Type> words;
    for (const Variable& v : *vars_) {
      if (v.type.kind == Type::Word) words.push_back(v.type);
    }
    return words[static_cast<std::size_t>(uniform(rng_, 0, static_cast<int>(words.size()) - 1))];
  }

  Expr leaf(const Type& t) {
    std::vector<const Variable*> of;
    for (const Variable& v : *vars_) {
      if (v.type == t) of.push_back(&v);
    }
    if (!of.empty() && coin(rng_, 0.7)) {
      const Variable* v = of[static_cast<std::size_t>(uniform(rng_, 0, static_cast<int>(of.size()) - 1))];
      return {"var", t, v->name, 0, {}};
    }
    Expr c{"const", t, "", 0, {}};
    switch (t.kind) {
      case Type::Bool:
        c.value = uniform(rng_, 0, 1);
        break;
      case Type::Int:
        c.value = uniform(rng_, -4, 4);
        break;
      case Type::Word:
        c.value = t.sign ? uniform(rng_, -(1 << (t.width - 1)) + 1, (1 << (t.width - 1)) - 1)
                         : uniform(rng_, 0, (1 << t.width) - 1);
        break;
      case Type::Enum:
        c.value = uniform(rng_, 0, 2);
        break;
    }
    return c;
  }

  Expr node(const std::string& op, const Type& t, std::vector<Expr> kids) { return {op, t, "", 0, std::move(kids)}; }

  static bool has_var(const Expr& e) {
    if (e.op == "var") return true;
    for (const Expr& k : e.kids) {
      if (has_var(k)) return true;
    }
    return false;
  }
  // An operand whose values decide whether its operation has one: a
  // constant there is refused (or folded) before any check, so it reads a
  // variable.
  Expr varied(Expr e) {
    if (has_var(e)) return e;
    for (const Variable& v : *vars_) {
      if (v.type == e.type) return {"var", e.type, v.name, 0, {}};
    }
    return e;
  }

  Expr binary(const std::string& op, const Type& t, int depth) {
    Expr l = gen(t, depth - 1), r = gen(t, depth - 1);
    if (op == "/" || op == "mod") r = varied(std::move(r));
    return node(op, t, {std::move(l), std::move(r)});
  }

  // A conditional of type t: either form.
  Expr conditional(const Type& t, int depth) {
    return node(coin(rng_) ? "case" : "?:", t, {gen(bool_type(), depth - 1), gen(t, depth - 1), gen(t, depth - 1)});
  }

  Expr gen(const Type& t, int depth) {
    if (depth <= 0 || coin(rng_, 0.15)) return leaf(t);
    switch (t.kind) {
      case Type::Int: {
        const int which = uniform(rng_, 0, 10);
        if (which == 0) return node("toint", t, {gen(pick_word_type(), depth - 1)});
        if (which == 1) return node("index", t, {varied(gen(t, depth - 1))});
        if (which == 2) return node("abs", t, {gen(t, depth - 1)});
        if (which == 3) return node(coin(rng_) ? "max" : "min", t, {gen(t, depth - 1), gen(t, depth - 1)});
        if (which == 4) return conditional(t, depth);
        static const std::vector<std::string> ops{"+", "-", "*", "/", "mod", "/", "mod"};
        return binary(pick(rng_, ops), t, depth);
      }
      case Type::Word: {
        const int which = uniform(rng_, 0, 9);
        if (which <= 1) {
          // An amount over a range, a constant past the width or a word.
          Expr amount =
              coin(rng_, 0.6) || !unsigned_word() ? gen(int_type(), depth - 1) : gen(*unsigned_word(), depth - 1);
          return node(coin(rng_) ? "<<" : ">>", t, {gen(t, depth - 1), varied(amount)});
        }
        if (which == 2) return conditional(t, depth);
        if (which == 3 && bitwise_) return node("!", t, {gen(t, depth - 1)});
        static const std::vector<std::string> ops{"+", "-", "*", "/", "mod", "/", "mod"};
        static const std::vector<std::string> bitwise{"&", "|", "xor"};
        return binary(bitwise_ && coin(rng_, 0.3) ? pick(rng_, bitwise) : pick(rng_, ops), t, depth);
      }
      case Type::Bool: {
        const int which = uniform(rng_, 0, 5);
        if (which <= 2) {
          static const std::vector<std::string> cmps{"=", "!=", "<", "<=", ">", ">="};
          const Type operand = which == 0 ? int_type() : which == 1 ? pick_word_type() : Type{Type::Enum, 0, false};
          const std::string op = operand.kind == Type::Enum ? (coin(rng_) ? "=" : "!=") : pick(rng_, cmps);
          return node(op, t, {gen(operand, depth - 1), gen(operand, depth - 1)});
        }
        if (which == 3) return node("!", t, {gen(t, depth - 1)});
        static const std::vector<std::string> ops{"&", "|", "->", "<->", "xor"};
        return node(pick(rng_, ops), t, {gen(t, depth - 1), gen(t, depth - 1)});
      }
      case Type::Enum:
        return conditional(t, depth);
    }
    return leaf(t);
  }
};

// The expression as written in both languages.
std::string text(const Expr& e) {
  if (e.op == "var") return e.name;
  if (e.op == "const") {
    // A negative constant is an operand of its own (!-0sd4_3 does not parse).
    const std::string c = constant_text(e.value, e.type);
    return c[0] == '-' ? "(" + c + ")" : c;
  }
  auto k = [&](std::size_t i) { return text(e.kids[i]); };
  if (e.op == "case") return "case " + k(0) + " : " + k(1) + "; TRUE : " + k(2) + "; esac";
  if (e.op == "?:") return "(" + k(0) + " ? " + k(1) + " : " + k(2) + ")";
  if (e.op == "toint" || e.op == "abs") return e.op + "(" + k(0) + ")";
  if (e.op == "max" || e.op == "min") return e.op + "(" + k(0) + ", " + k(1) + ")";
  if (e.op == "index") return "arr[" + k(0) + "]";
  if (e.kids.size() == 1) return "(" + e.op + k(0) + ")";
  return "(" + k(0) + " " + e.op + " " + k(1) + ")";
}

// ---- The evaluator ------------------------------------------------------------------

// C's division: the quotient truncated toward zero, the remainder with the
// dividend's sign; none by 0.
Maybe c_divide(Value a, Value b, bool remainder) {
  if (b == 0) return std::nullopt;
  return remainder ? a % b : a / b;
}

struct Evaluator {
  const Shape& s;
  Value var(const std::string& name) const {
    for (const Variable& v : s.vars) {
      if (v.name == name) return v.value;
    }
    return 0;
  }

  // A shift of the word a of type t by n: an amount from 0 to the width.
  static Maybe shift(const std::string& op, Value a, Value n, const Type& t) {
    if (n < 0 || n > t.width) return std::nullopt;
    const std::uint64_t mask = (1ULL << t.width) - 1;
    const std::uint64_t bits = static_cast<std::uint64_t>(a) & mask;
    if (op == "<<") return wrap(static_cast<Value>(n >= 64 ? 0 : (bits << n) & mask), t);
    if (!t.sign) return static_cast<Value>(n >= t.width ? 0 : bits >> n);
    // Arithmetic: the sign fills the word.
    return n >= t.width ? (a < 0 ? -1 : 0) : a >> n;
  }

  Maybe eval(const Expr& e) const {
    if (e.op == "var") return var(e.name);
    if (e.op == "const") return e.value;
    // The connectives have their value where an operand that has one
    // decides them; a conditional reads the branch it takes.
    if (e.type.kind == Type::Bool && (e.op == "&" || e.op == "|" || e.op == "->")) {
      const Maybe a = eval(e.kids[0]), b = eval(e.kids[1]);
      const bool left_decides = a && (e.op == "|" ? *a != 0 : *a == 0);
      const bool right_decides = b && (e.op == "&" ? *b == 0 : *b != 0);
      if (left_decides || right_decides) return e.op == "&" ? 0 : 1;
      if (!a || !b) return std::nullopt;
      if (e.op == "&") return (*a != 0 && *b != 0) ? 1 : 0;
      if (e.op == "|") return (*a != 0 || *b != 0) ? 1 : 0;
      return (*a == 0 || *b != 0) ? 1 : 0;
    }
    if (e.op == "case" || e.op == "?:") {
      const Maybe c = eval(e.kids[0]);
      if (!c) return std::nullopt;
      return eval(e.kids[*c != 0 ? 1 : 2]);
    }
    std::vector<Value> v;
    for (const Expr& k : e.kids) {
      const Maybe x = eval(k);
      if (!x) return std::nullopt;
      v.push_back(*x);
    }
    const Type& t = e.type;
    if (e.op == "toint") return v[0];
    if (e.op == "index") {
      if (v[0] < 0 || v[0] > 3) return std::nullopt;
      return s.array[static_cast<std::size_t>(v[0])];
    }
    if (e.op == "abs") return v[0] < 0 ? -v[0] : v[0];
    if (e.op == "max") return std::max(v[0], v[1]);
    if (e.op == "min") return std::min(v[0], v[1]);
    if (e.op == "!") {
      if (t.kind == Type::Bool) return v[0] == 0 ? 1 : 0;
      return wrap(~v[0], t);
    }
    if (e.op == "<<" || e.op == ">>") return shift(e.op, v[0], v[1], t);
    if (t.kind == Type::Bool) {
      const Value a = v[0], b = v[1];
      if (e.op == "<->") return a == b ? 1 : 0;
      if (e.op == "xor") return a != b ? 1 : 0;
      if (e.op == "=") return a == b ? 1 : 0;
      if (e.op == "!=") return a != b ? 1 : 0;
      if (e.op == "<") return a < b ? 1 : 0;
      if (e.op == "<=") return a <= b ? 1 : 0;
      if (e.op == ">") return a > b ? 1 : 0;
      return a >= b ? 1 : 0;
    }
    const bool word = t.kind == Type::Word;
    auto fit = [&](Value x) { return word ? wrap(x, t) : x; };
    if (e.op == "+") return fit(v[0] + v[1]);
    if (e.op == "-") return fit(v[0] - v[1]);
    if (e.op == "*") return fit(v[0] * v[1]);
    if (e.op == "&") return fit(v[0] & v[1]);
    if (e.op == "|") return fit(v[0] | v[1]);
    if (e.op == "xor") return fit(v[0] ^ v[1]);
    const Maybe q = c_divide(v[0], v[1], e.op == "mod");
    if (!q) return std::nullopt;
    return fit(*q);
  }
};

// ---- The files ------------------------------------------------------------------------

std::string Shape::qct() const {
  const Type t = expr.type;
  std::ostringstream held;
  std::ostringstream ports;
  std::ostringstream connections;
  for (const Variable& v : vars) {
    const std::string type =
        v.type.kind == Type::Int ? std::to_string(v.low) + ".." + std::to_string(v.high) : type_text(v.type);
    ports << "  INPUT PORT " << v.name << " : " << type << ";\n";
    connections << "  CONNECTION l." << v.name << " := " << v.name << ";\n";
    held << (held.tellp() > 0 ? " & " : "")
         << (v.type.kind == Type::Bool ? (v.value != 0 ? v.name : "!" + v.name)
                                       : v.name + " = " + constant_text(v.value, v.type));
  }
  ports << "  INPUT PORT arr : array 0..3 of -8..8;\n";
  connections << "  CONNECTION l.arr := arr;\n";
  for (int i = 0; i < 4; ++i) held << " & arr[" << i << "] = " << array[static_cast<std::size_t>(i)];
  const std::string equal = t.kind == Type::Bool ? " <-> " : " = ";
  std::ostringstream q;
  q << "COMPONENT Sys system\nINTERFACE\n"
    << ports.str() << "  OUTPUT PORT o : " << type_text(t) << ";\n"
    << "  CONTRACT c\n    assume : G (" << held.str() << ");\n    guarantee : G (o" << equal << "VALUE);\n"
    << "REFINEMENT\n  SUB l : Leaf;\n"
    << connections.str() << "  CONNECTION o := l.o;\n  CONTRACT c REFINEDBY l.d;\n\n"
    << "COMPONENT Leaf\nINTERFACE\n"
    << ports.str() << "  OUTPUT PORT o : " << type_text(t) << ";\n"
    << "  CONTRACT d\n    assume : TRUE;\n    guarantee : G (o" << equal << text(expr) << ");\n";
  return q.str();
}

std::string Shape::duz() const {
  std::ostringstream d;
  d << "MODULE Leaf\nVAR\n";
  for (const Variable& v : vars) {
    const std::string type =
        v.type.kind == Type::Int ? std::to_string(v.low) + ".." + std::to_string(v.high) : type_text(v.type);
    d << "  " << v.name << " : " << type << ";\n";
  }
  d << "  arr : array 0..3 of -8..8;\nASSIGN\n";
  for (const Variable& v : vars) {
    d << "  init(" << v.name << ") := " << constant_text(v.value, v.type) << "; next(" << v.name << ") := " << v.name
      << ";\n";
  }
  for (int i = 0; i < 4; ++i) {
    d << "  init(arr[" << i << "]) := " << array[static_cast<std::size_t>(i)] << "; next(arr[" << i << "]) := arr[" << i
      << "];\n";
  }
  d << "DEFINE\n  out := " << text(expr) << ";\n\nMODULE main\nVAR\n  Leaf : Leaf;\nDEFINE\n  out := Leaf.out;\n";
  return d.str();
}

std::string leaf_qct(const Type& t) {
  const std::string equal = t.kind == Type::Bool ? " <-> " : " = ";
  const std::string differ = t.kind == Type::Bool ? " <-> !" : " != ";
  return "COMPONENT Leaf system\nINTERFACE\n  OUTPUT PORT out : " + type_text(t) +
         ";\n  CONTRACT same\n    assume : TRUE;\n    guarantee : G (out" + equal +
         "VALUE);\n  CONTRACT other\n    assume : TRUE;\n    guarantee : G (out" + differ + "VALUE);\n";
}

const char* const kEngines[] = {"bdd", "bmc", "ic3", "auto"};
// The largest integer an output holds (its range is -kLargest..kLargest).
constexpr Value kLargest = 100000;

class ValuesRoad : public Road {
 public:
  const char* name() const override { return "values"; }
  const char* summary() const override {
    return "values of expressions over words, ranges, enumerations and arrays (divisors, shift amounts, indexes) "
           "in a .duz and in contracts, on bdd, bmc, ic3 and auto, against an evaluator";
  }
  // Each case runs eight checks: the suite's share is one case a part.
  int regression_cases() const override { return 4; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    // Values the output ports hold (the evaluator's integers are exact).
    Shape s;
    Maybe v;
    do {
      c.params["shape"] = std::to_string(rng());
      s = Generator(std::stoull(c.params["shape"])).make();
      v = Evaluator{s}.eval(s.expr);
    } while (v && (*v > kLargest || *v < -kLargest));
    // Where the expression has no value any constant stands in the
    // contracts: every check depends on it.
    const std::string value = constant_text(v ? *v : 0, s.expr.type);
    auto with_value = [&](std::string text) {
      for (std::size_t at; (at = text.find("VALUE")) != std::string::npos;) text.replace(at, 5, value);
      return text;
    };
    c.files["leaf.qct"] = with_value(leaf_qct(s.expr.type));
    c.files["Leaf.duz"] = s.duz();
    c.files["spec.qct"] = with_value(s.qct());
    c.params["expression"] = text(s.expr);
    if (s.bitwise) c.params["bitwise"] = "1";
    return c;
  }

  // Each check in a run of its own: a refused one ends a script.
  Answer under_test(const Case& c, Workspace& ws) override {
    runs_.clear();
    stopped_.clear();
    for (const char* e : kEngines) {
      const std::string engine = e;
      const std::pair<std::string, std::string> checks[] = {
          {"implementation", "teld_check_implementation -i leaf.qct -I Leaf.duz -c Leaf -a " + engine},
          {"refinement", "teld_check_refinement -i spec.qct -a " + engine}};
      for (const auto& [check, command] : checks) {
        if (check == "refinement" && !c.param("bitwise").empty()) continue;
        const Workspace::Run run =
            ws.teld("-teld-discrete-time", command + "\nquit\n", check + "-" + engine + ".teld", kSeconds);
        // A check that outlasts its time decides nothing (IC3 over the
        // integers of a contract may take long): it is left out.
        if (run.stopped) {
          stopped_.push_back(check + " " + engine);
          continue;
        }
        const std::vector<Answer> fatal = teld_verdicts(run);
        if (!fatal.empty() && fatal[0].kind == Answer::Kind::Error) return fatal[0];
        runs_[check + " " + engine] = run.text;
      }
    }
    return Answer::holds();
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)ws;
    const Shape s = Generator(std::stoull(c.param("shape"))).make();
    value_ = Evaluator{s}.eval(s.expr);
    type_ = s.expr.type;
    return value_ ? Answer::holds(constant_text(*value_, type_)) : Answer::holds("none");
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    (void)o;
    if (t.kind == Answer::Kind::Error) {
      why = "teld failed: " + t.why;
      return Outcome::Disagreed;
    }
    const std::string expression = c.param("expression");
    Undecided undecided;
    for (const char* e : kEngines) {
      for (const char* check : {"implementation", "refinement"}) {
        if (std::string(check) == "refinement" && !c.param("bitwise").empty()) continue;
        const std::string key = std::string(check) + " " + e;
        if (std::find(stopped_.begin(), stopped_.end(), key) != stopped_.end()) continue;
        auto found = runs_.find(key);
        if (found == runs_.end()) {
          why = key + ": no output";
          return Outcome::Disagreed;
        }
        const std::string& out = found->second;
        Workspace::Run part;
        part.text = out;
        part.status = 0;
        const std::vector<Answer> verdicts = teld_verdicts(part);
        const std::string what = key + " of " + expression + ": ";
        const bool bounded = std::string(e) == "bmc";
        const Answer::Kind ok = bounded ? Answer::Kind::Bounded : Answer::Kind::Holds;
        // The SMT engines refuse a remainder by a divisor of too many
        // values; the road cannot decide the case there.
        if (contains(out, "the \"mod\" operator of the SMT engine takes")) {
          undecided(what + "the SMT engine refused the remainder");
          continue;
        }
        // A divisor that folds to 0 (x * 0) is refused where the model is
        // read: the expression has no value anywhere.
        if (!value_ && contains(out, "Division by zero: ") && verdicts.empty()) continue;
        if (!value_) {
          // Every check of the expression depends on the missing value; the
          // refinement's environment does not read it.
          const std::size_t expected = std::string(check) == "refinement" ? 1 : 0;
          if (verdicts.size() != expected || (expected == 1 && verdicts[0].kind != ok) ||
              !contains(out, "where the verdict depends on its value")) {
            why = what + "it has no value, but teld printed" + kinds(verdicts) +
                  (contains(out, "where the verdict depends on its value") ? "" : " without naming the operation");
            return Outcome::Disagreed;
          }
          continue;
        }
        if (std::string(check) == "refinement") {
          // The implementation and the environment of the one refinement.
          if (verdicts.size() != 2 || verdicts[0].kind != ok || verdicts[1].kind != ok) {
            why = what + "the refinement by o = expression holds, but teld printed" + kinds(verdicts);
            return Outcome::Disagreed;
          }
          continue;
        }
        if (verdicts.size() != 2 || verdicts[0].kind != ok || verdicts[1].kind != Answer::Kind::Fails) {
          why = what + "out = " + o.detail + " holds and out != it fails, but teld printed" + kinds(verdicts);
          return Outcome::Disagreed;
        }
        // The counterexample of the second shows the value.
        const std::string shown = first_value(out, "out");
        if (shown != o.detail) {
          why = what + "its trace shows out = " + shown + ", the value is " + o.detail;
          return Outcome::Disagreed;
        }
      }
    }
    if (!stopped_.empty()) {
      why = stopped_.front() + " outlasted its " + std::to_string(static_cast<int>(kSeconds)) + " s";
      return Outcome::Unknown;
    }
    if (undecided.unknown) {
      why = undecided.why;
      return Outcome::Unknown;
    }
    return Outcome::Agreed;
  }

  int self_test() const override;

 private:
  static constexpr double kSeconds = 60.0;   // the time of one check
  std::map<std::string, std::string> runs_;  // each check's output, by its name ("implementation bdd")
  std::vector<std::string> stopped_;         // the checks stopped at their time
  Maybe value_;
  Type type_;

  static std::string kinds(const std::vector<Answer>& v) {
    std::string out;
    for (const Answer& a : v) out += std::string(" ") + kind_name(a.kind);
    return out.empty() ? " no verdict" : out;
  }
  // The value first printed for name in a trace of the text.
  static std::string first_value(const std::string& text, const std::string& name) {
    const std::string head = "    " + name + " = ";
    for (const std::string& l : lines(text)) {
      if (l.rfind(head, 0) == 0) return l.substr(head.size());
    }
    return "(none)";
  }
};

// The evaluator on values worked out by hand.
int ValuesRoad::self_test() const {
  int faults = 0;
  auto expect = [&](const char* what, Maybe got, Maybe want) {
    if (got == want) return;
    std::printf("values: %s: got %s, want %s\n", what, got ? std::to_string(*got).c_str() : "none",
                want ? std::to_string(*want).c_str() : "none");
    ++faults;
  };
  const Type u4{Type::Word, 4, false}, s4{Type::Word, 4, true};
  expect("7 / -2", c_divide(7, -2, false), -3);
  expect("-7 mod 2", c_divide(-7, 2, true), -1);
  expect("7 mod -2", c_divide(7, -2, true), 1);
  expect("x / 0", c_divide(3, 0, false), std::nullopt);
  expect("0ud4_9 + 0ud4_9", wrap(18, u4), 2);
  expect("0sd4_7 + 0sd4_1", wrap(8, s4), -8);
  expect("0ud4_3 << 4", Evaluator::shift("<<", 3, 4, u4), 0);
  expect("0ud4_3 << 5", Evaluator::shift("<<", 3, 5, u4), std::nullopt);
  expect("-0sd4_6 >> 1", Evaluator::shift(">>", -6, 1, s4), -3);
  expect("-0sd4_6 >> 4", Evaluator::shift(">>", -6, 4, s4), -1);
  expect("0ud4_12 >> 2", Evaluator::shift(">>", 12, 2, u4), 3);
  expect("0ud4_1 >> -1", Evaluator::shift(">>", 1, -1, u4), std::nullopt);
  std::printf("values: %d faults in the evaluator's own checks\n", faults);
  return faults;
}

HUNT_ROAD(ValuesRoad);

}  // namespace
}  // namespace hunt
