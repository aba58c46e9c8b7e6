// Reading, checking and writing AIGER circuits.
#include "aig/graph/aiger.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>

// Holds AIGER circuits in memory, reads them from ASCII, binary or gzip-compressed text, checks
// them and writes them back. The reading calls end in `Reader::read`, which parses into a local
// circuit, runs `aiger_check` on it and only then swaps it into the caller's. Writing and
// renumbering also start with that check, because their walks and lookups rely on every used
// variable being defined and on the gates forming no cycle. Lookups by literal go through a lazily
// built `aiger_index`, which any change to the circuit must drop. Errors come back as a message
// pointer, null meaning success, in one buffer per thread that the next failure overwrites.
extern char** environ;

// Where each variable is defined: kind in the top bits, position below.
// Dense for circuits that use most of their indices, hashed otherwise, so
// that a header announcing a huge maximum index costs nothing.
struct aiger_index {
  // NONE must stay 0 and the real kinds above it: a code of 0 is how `define` and `get` tell an
  // undefined variable from one defined at position 0, whose code for an input is 1 << 29.
  enum Kind : unsigned { NONE = 0, INPUT = 1, LATCH = 2, AND = 3 };
  static constexpr unsigned SHIFT = 29;

  std::vector<unsigned> dense;
  std::unordered_map<unsigned, unsigned> sparse;
  bool use_dense = true;
  // Set when a variable is defined twice; the first definition is kept.
  bool twice = false;
  unsigned twice_var = 0;
  // Literal -> position of the first output on it.
  std::unordered_map<unsigned, unsigned> outputs;
  // The shape of the circuit when `aiger_check` last accepted it through
  // this index, empty before: as every change through the library drops
  // the index, a circuit of the same shape is the one accepted (the
  // writers check what they write, and the translations have just checked
  // it).
  std::vector<std::size_t> accepted;

  explicit aiger_index(const aiger& a) {
    const std::size_t defs = a.inputs.size() + a.latches.size() + a.ands.size();
    // With 10 definitions the bound is 1044, so a maximum index of 1000 gets the dense table and
    // one of 1000000 the hashed one. `aiger_coi` uses the same bound for its own marks.
    use_dense = a.maxvar <= 2 * defs + 1024;
    if (use_dense) {
      dense.assign(std::size_t(a.maxvar) + 1, 0);
    }
    for (std::size_t i = 0; i < a.inputs.size(); ++i) {
      define(a.inputs[i].lit / 2, INPUT, i);
    }
    for (std::size_t i = 0; i < a.latches.size(); ++i) {
      define(a.latches[i].lit / 2, LATCH, i);
    }
    for (std::size_t i = 0; i < a.ands.size(); ++i) {
      define(a.ands[i].lhs / 2, AND, i);
    }
    // Runs backwards so that, when several outputs share a literal, the first one overwrites the
    // later ones and stays.
    for (std::size_t i = a.outputs.size(); i-- > 0;) {
      outputs[a.outputs[i].lit] = unsigned(i);
    }
  }

  void define(unsigned var, Kind kind, std::size_t pos) {
    // The third gate becomes (3 << 29) | 2; `kind` shifts the 3 back out and `pos` masks out the
    // 2. Positions therefore have to stay below 1 << 29.
    const unsigned code = (unsigned(kind) << SHIFT) | unsigned(pos);
    unsigned* slot = nullptr;
    if (use_dense) {
      if (var >= dense.size()) {
        return;  // out of range; the check reports it
      }
      slot = &dense[var];
    } else {
      slot = &sparse[var];
    }
    // A second definition changes nothing but the `twice` flag, and only the first such variable
    // is remembered for the message.
    if (*slot != 0) {
      if (!twice) {
        twice = true;
        twice_var = var;
      }
      return;
    }
    *slot = code;
  }

  // Returns 0 for a variable without a definition, and also for one beyond the dense table, so
  // callers may ask about any index.
  unsigned get(unsigned var) const {
    if (use_dense) {
      return var < dense.size() ? dense[var] : 0;
    }
    auto it = sparse.find(var);
    return it == sparse.end() ? 0 : it->second;
  }
  static Kind kind(unsigned code) { return Kind(code >> SHIFT); }
  static unsigned pos(unsigned code) { return code & ((1u << SHIFT) - 1); }
};

// The constructor and destructor are defined here, below `aiger_index`, because destroying the
// index that a circuit owns needs the complete type.
aiger::aiger() = default;
aiger::~aiger() = default;

namespace {

// Called for each literal that enters the circuit. It keeps `maxvar` an upper bound on the
// variables in use, and drops the index, whose positions, table size and accepted shape describe
// the circuit as it was before.
void bump(aiger* a, unsigned lit) {
  a->maxvar = std::max(a->maxvar, lit / 2);
  a->index.reset();
}

aiger_symbol symbol(unsigned lit, const char* name) {
  aiger_symbol s;
  s.lit = lit;
  if (name != nullptr) {
    s.name = name;
  }
  return s;
}

// Builds the index on first use after a change. The reference holds only until the next `bump` or
// reset of the index, so it must not be kept across a call that adds something.
aiger_index& index_of(aiger* a) {
  if (!a->index) {
    a->index = std::make_unique<aiger_index>(*a);
  }
  return *a->index;
}

// Message buffer of the check: the messages name literals, so they are
// formatted; one buffer per circuit would outlive nothing useful, and the
// engines are single-threaded.
std::string& message_buffer() {
  static thread_local std::string buffer;
  return buffer;
}

// The pointer returned lasts until the next failure on the same thread, so a caller that wants to
// keep the message has to copy it.
const char* fail(const std::string& text) {
  message_buffer() = text;
  return message_buffer().c_str();
}

}  // namespace

aiger* aiger_init() { return new aiger(); }

void aiger_reset(aiger* a) { delete a; }

void aiger_add_input(aiger* a, unsigned lit, const char* name) {
  bump(a, lit);
  a->inputs.push_back(symbol(lit, name));
}

void aiger_add_latch(aiger* a, unsigned lit, unsigned next, unsigned reset, const char* name) {
  bump(a, lit);
  bump(a, next);
  bump(a, reset);
  aiger_symbol s = symbol(lit, name);
  s.next = next;
  s.reset = reset;
  a->latches.push_back(std::move(s));
}

void aiger_add_and(aiger* a, unsigned lhs, unsigned rhs0, unsigned rhs1) {
  bump(a, lhs);
  bump(a, rhs0);
  bump(a, rhs1);
  a->ands.push_back(aiger_and{lhs, rhs0, rhs1});
}

void aiger_add_output(aiger* a, unsigned lit, const char* name) {
  bump(a, lit);
  a->outputs.push_back(symbol(lit, name));
}

void aiger_add_bad(aiger* a, unsigned lit, const char* name) {
  bump(a, lit);
  a->bad.push_back(symbol(lit, name));
}

void aiger_add_constraint(aiger* a, unsigned lit, const char* name) {
  bump(a, lit);
  a->constraints.push_back(symbol(lit, name));
}

// A justice property carries its literals in `lits`; its own `lit` is a plain 0 that the check and
// the writers do not look at.
void aiger_add_justice(aiger* a, unsigned size, const unsigned* lits, const char* name) {
  aiger_symbol s = symbol(0, name);
  for (unsigned i = 0; i < size; ++i) {
    bump(a, lits[i]);
    s.lits.push_back(lits[i]);
  }
  // With a `size` of 0 the loop calls no `bump`, so the index has to be dropped here as well.
  a->index.reset();
  a->justice.push_back(std::move(s));
}

void aiger_add_fairness(aiger* a, unsigned lit, const char* name) {
  bump(a, lit);
  a->fairness.push_back(symbol(lit, name));
}

void aiger_add_comment(aiger* a, const char* text) { a->comments.push_back(text != nullptr ? text : ""); }

// Sets the reset of an existing latch. A literal that is not the positive literal of a known latch
// is ignored without a message.
void aiger_add_reset(aiger* a, unsigned lit, unsigned reset) {
  // The latch is most often the one just added.
  aiger_symbol* latch = nullptr;
  // This shortcut spares building an index for each latch when latches and resets are added in
  // turn, since every such addition drops the index again.
  if (!a->latches.empty() && a->latches.back().lit == lit) {
    latch = &a->latches.back();
  } else {
    const unsigned code = index_of(a).get(lit / 2);
    // The index is keyed by variable, so the literals are compared too: a negated latch literal
    // finds the same variable but must not match.
    if (aiger_index::kind(code) == aiger_index::LATCH && a->latches[aiger_index::pos(code)].lit == lit) {
      latch = &a->latches[aiger_index::pos(code)];
    }
  }
  if (latch == nullptr) return;
  latch->reset = reset;
  a->maxvar = std::max(a->maxvar, reset / 2);
  a->index.reset();
}

// The name of an input or latch wins over an output's name on the same literal. A negated literal
// can only find an output, and of several outputs on one literal only the first is asked. The
// result points into the circuit's own string; null means no name was found.
const char* aiger_get_symbol(aiger* a, unsigned lit) {
  const aiger_index& idx = index_of(a);
  const unsigned code = idx.get(lit / 2);
  const aiger_symbol* s = nullptr;
  if (aiger_index::kind(code) == aiger_index::INPUT) {
    s = &a->inputs[aiger_index::pos(code)];
  } else if (aiger_index::kind(code) == aiger_index::LATCH) {
    s = &a->latches[aiger_index::pos(code)];
  }
  if (s != nullptr && s->lit == lit && !s->name.empty()) return s->name.c_str();
  auto out = idx.outputs.find(lit);
  if (out != idx.outputs.end() && !a->outputs[out->second].name.empty()) return a->outputs[out->second].name.c_str();
  return nullptr;
}

// The sign of the literal is ignored, so 8 and 9 give the same gate. The pointer leads into `ands`
// and goes stale once that vector grows; `binary_numbering` subtracts the start of the vector from
// it to get the position.
const aiger_and* aiger_is_and(aiger* a, unsigned lit) {
  const unsigned code = index_of(a).get(lit / 2);
  if (aiger_index::kind(code) != aiger_index::AND) {
    return nullptr;
  }
  return &a->ands[aiger_index::pos(code)];
}

// Follows no gates: the dense form marks every index up to `maxvar`, the sparse form lists the
// defined variables. The dense vector has at least one entry, so a non-empty `coi` tells
// `aiger_coi_marked` which form to read.
void aiger_coi(aiger* a) {
  a->coi.clear();
  a->coi_sparse.clear();
  const std::size_t defs = a->inputs.size() + a->latches.size() + a->ands.size();
  if (a->maxvar <= 2 * defs + 1024) {
    a->coi.assign(std::size_t(a->maxvar) + 1, 1);
    return;
  }
  for (const aiger_symbol& s : a->inputs) a->coi_sparse.push_back(s.lit / 2);
  for (const aiger_symbol& s : a->latches) a->coi_sparse.push_back(s.lit / 2);
  for (const aiger_and& g : a->ands) a->coi_sparse.push_back(g.lhs / 2);
  // `aiger_coi_marked` looks variables up by binary search, which needs this order.
  std::sort(a->coi_sparse.begin(), a->coi_sparse.end());
}

bool aiger_coi_marked(const aiger* a, unsigned lit) {
  const unsigned var = lit / 2;
  if (var == 0) return true;  // the constants
  if (!a->coi.empty()) return var < a->coi.size() && a->coi[var] != 0;
  return std::binary_search(a->coi_sparse.begin(), a->coi_sparse.end(), var);
}

namespace {

// Holds counts only, not literals, so two circuits that differ in a literal alone have the same
// shape. Code that rewrites literals in place must therefore drop the index itself, as
// `aiger_reencode_vars` does.
std::vector<std::size_t> shape_of(const aiger* a) {
  return {a->maxvar,         a->inputs.size(),   a->latches.size(),
          a->outputs.size(), a->bad.size(),      a->constraints.size(),
          a->justice.size(), a->fairness.size(), a->ands.size()};
}

}  // namespace

// Returns null for a well-formed circuit, else a message on the first problem found. The steps
// build on each other: definitions are checked for range and sign, then indexed, then uses are
// looked up in that index, and only then are gates followed to look for cycles.
const char* aiger_check(aiger* a) {
  if (a->index && !a->index->accepted.empty() && a->index->accepted == shape_of(a)) return nullptr;
  if (a->maxvar > AIGER_MAX_VAR) {
    return fail("maximum variable index " + std::to_string(a->maxvar) + " too large");
  }
  // The largest literal the circuit may use, the negation of its last variable. With `maxvar` 3 it
  // is 7, so an input literal 8 is out of range, 1 is a constant, 5 is negated and 4 passes.
  const unsigned top = 2 * a->maxvar + 1;
  auto def_error = [&](const char* what, unsigned lit) -> const char* {
    if (lit > top) {
      return fail(std::string(what) + " literal " + std::to_string(lit) + " exceeds the maximum variable index");
    }
    if (lit < 2) {
      return fail(std::string(what) + " literal " + std::to_string(lit) + " is a constant");
    }
    if (lit & 1) {
      return fail(std::string(what) + " literal " + std::to_string(lit) + " is negated");
    }
    return nullptr;
  };
  for (const aiger_symbol& s : a->inputs) {
    if (const char* e = def_error("input", s.lit)) return e;
  }
  for (const aiger_symbol& s : a->latches) {
    if (const char* e = def_error("latch", s.lit)) return e;
  }
  for (const aiger_and& g : a->ands) {
    if (const char* e = def_error("AND gate", g.lhs)) return e;
  }
  // Rebuilt even if an index exists, since the vectors may have been changed directly and not
  // through the adding functions.
  a->index.reset();
  aiger_index& idx = index_of(a);
  if (idx.twice) {
    return fail("variable " + std::to_string(idx.twice_var) + " defined twice");
  }
  auto use_error = [&](const char* what, unsigned lit) -> const char* {
    if (lit > top) {
      return fail(std::string(what) + " literal " + std::to_string(lit) + " exceeds the maximum variable index");
    }
    // Literals 0 and 1 are the constants and need no definition; any other must have an input,
    // latch or gate behind it.
    if (lit >= 2 && idx.get(lit / 2) == 0) {
      return fail(std::string(what) + " literal " + std::to_string(lit) + " undefined");
    }
    return nullptr;
  };
  for (const aiger_symbol& s : a->latches) {
    if (const char* e = use_error("next-state", s.next)) return e;
    // A reset equal to the latch's own literal is AIGER's way to say that the latch starts
    // uninitialised.
    if (s.reset != 0 && s.reset != 1 && s.reset != s.lit) {
      return fail("latch " + std::to_string(s.lit) + " has reset " + std::to_string(s.reset) +
                  ": only 0, 1 and the latch itself are allowed");
    }
  }
  for (const aiger_symbol& s : a->outputs) {
    if (const char* e = use_error("output", s.lit)) return e;
  }
  for (const aiger_symbol& s : a->bad) {
    if (const char* e = use_error("bad-state", s.lit)) return e;
  }
  for (const aiger_symbol& s : a->constraints) {
    if (const char* e = use_error("constraint", s.lit)) return e;
  }
  for (const aiger_symbol& s : a->justice) {
    for (unsigned l : s.lits) {
      if (const char* e = use_error("justice", l)) return e;
    }
  }
  for (const aiger_symbol& s : a->fairness) {
    if (const char* e = use_error("fairness", s.lit)) return e;
  }
  for (const aiger_and& g : a->ands) {
    if (const char* e = use_error("AND input", g.rhs0)) return e;
    if (const char* e = use_error("AND input", g.rhs1)) return e;
  }
  // Gives -1 for constants, inputs and latches, which makes them smaller than any gate position in
  // the test below and ends the walk there. Feedback through a latch is thus no cycle, as a
  // latch's next-state literal is never followed.
  auto gate_of = [&](unsigned lit) -> long {
    const unsigned code = idx.get(lit / 2);
    return aiger_index::kind(code) == aiger_index::AND ? long(aiger_index::pos(code)) : -1;
  };
  // Gates listed after the gates they read (as binary files have them)
  // form no cycle.
  bool ordered = true;
  for (std::size_t i = 0; i < a->ands.size() && ordered; ++i) {
    // If gate 0 reads gate 1, the test is 1 < 0 and fails. That alone is no error; it only sends
    // the circuit to the full walk.
    ordered = gate_of(a->ands[i].rhs0) < long(i) && gate_of(a->ands[i].rhs1) < long(i);
  }
  if (ordered) {
    idx.accepted = shape_of(a);
    return nullptr;
  }
  // Cycles: a depth-first walk over the gates with an explicit stack; a
  // gate met again while it is still open closes a cycle.
  std::vector<unsigned char> state(a->ands.size(), 0);  // 0 new, 1 open, 2 done
  std::vector<unsigned> stack;
  for (std::size_t root = 0; root < a->ands.size(); ++root) {
    if (state[root] != 0) continue;
    stack.push_back(unsigned(root));
    while (!stack.empty()) {
      const unsigned g = stack.back();
      // A gate can be on the stack more than once, for instance when both its inputs are the same
      // gate or two open gates read it. The first copy handled finishes it and the others are
      // dropped here.
      if (state[g] == 2) {
        stack.pop_back();
        continue;
      }
      // A gate with unfinished inputs stays on the stack and is visited again after them; on that
      // second visit all its inputs are done, so it closes.
      state[g] = 1;
      bool ready = true;
      for (unsigned in : {a->ands[g].rhs0, a->ands[g].rhs1}) {
        const long c = gate_of(in);
        if (c < 0 || state[c] == 2) continue;
        if (state[c] == 1) {
          return fail("AND gate " + std::to_string(a->ands[g].lhs) + " depends on itself");
        }
        stack.push_back(unsigned(c));
        ready = false;
      }
      if (ready) {
        state[g] = 2;
        stack.pop_back();
      }
    }
  }
  idx.accepted = shape_of(a);
  return nullptr;
}

namespace {

// A reader over the whole text, counting lines for its messages.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  const char* read(aiger* out);

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  std::size_t left() const { return text_.size() - pos_; }
  const char* error(const std::string& what) { return fail("line " + std::to_string(line_) + ": " + what); }
  // An unsigned decimal number; leading zeros are refused except for 0.
  bool number(unsigned& value, unsigned limit);
  bool expect(char c) {
    if (at_end() || text_[pos_] != c) return false;
    ++pos_;
    if (c == '\n') ++line_;
    return true;
  }
  // A line holding between `min` and `max` numbers separated by blanks.
  const char* number_line(std::vector<unsigned>& vals, std::size_t min, std::size_t max, unsigned limit,
                          const char* what);
  bool binary_number(unsigned& value);
  const char* symbols(aiger& a);

  const std::string& text_;
  std::size_t pos_ = 0;
  unsigned line_ = 1;
};

bool Reader::number(unsigned& value, unsigned limit) {
  // At least one digit is required, so a sign or a blank is refused. On success the position is
  // just behind the last digit.
  if (at_end() || text_[pos_] < '0' || text_[pos_] > '9') return false;
  if (text_[pos_] == '0' && pos_ + 1 < text_.size() && text_[pos_ + 1] >= '0' && text_[pos_ + 1] <= '9') return false;
  unsigned long long v = 0;
  while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') {
    v = v * 10 + unsigned(text_[pos_] - '0');
    // Testing after every digit keeps `v` from overflowing however long the digit string is.
    if (v > limit) return false;
    ++pos_;
  }
  value = unsigned(v);
  return true;
}

// Numbers are separated by exactly one blank and the line must end right after the last. For a
// binary latch, with 1 to 2 numbers, "6" and "6 1" pass, while "6 1 0", a trailing blank or a
// carriage return is malformed.
const char* Reader::number_line(std::vector<unsigned>& vals, std::size_t min, std::size_t max, unsigned limit,
                                const char* what) {
  vals.clear();
  for (;;) {
    unsigned v = 0;
    if (!number(v, limit)) return error(std::string("expected ") + what);
    vals.push_back(v);
    if (vals.size() < max && expect(' ')) continue;
    if (vals.size() >= min && expect('\n')) return nullptr;
    return error(std::string("malformed ") + what + " line");
  }
}

bool Reader::binary_number(unsigned& value) {
  // Seven bits a byte, least significant first, the high bit set on every
  // byte but the last.
  unsigned long long v = 0;
  // Five bytes carry 35 bits, enough for 32, so a fifth byte that still announces another is
  // refused, and the test below refuses a value above 32 bits. The bytes 0xac 0x02 give 44 + (2 <<
  // 7) = 300.
  for (unsigned shift = 0; shift < 35; shift += 7) {
    if (at_end()) return false;
    const unsigned char byte = static_cast<unsigned char>(text_[pos_++]);
    v |= static_cast<unsigned long long>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) {
      if (v > 0xffffffffull) return false;
      value = unsigned(v);
      return true;
    }
  }
  return false;
}

const char* Reader::symbols(aiger& a) {
  while (!at_end()) {
    const char kind = text_[pos_];
    // The letter c is shared: alone on its line it opens the comments, followed by a position, as
    // in "c0 name", it names a constraint.
    if (kind == 'c' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
      pos_ += 2;
      ++line_;
      // The comment section: every further line as it is.
      while (!at_end()) {
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string::npos) end = text_.size();
        a.comments.push_back(text_.substr(pos_, end - pos_));
        // A last line without a line end leaves the position one past the text, which is why
        // `at_end` compares with >= and not ==.
        pos_ = end + 1;
        ++line_;
      }
      return nullptr;
    }
    std::vector<aiger_symbol>* list = nullptr;
    switch (kind) {
      case 'i':
        list = &a.inputs;
        break;
      case 'l':
        list = &a.latches;
        break;
      case 'o':
        list = &a.outputs;
        break;
      case 'b':
        list = &a.bad;
        break;
      case 'c':
        list = &a.constraints;
        break;
      case 'j':
        list = &a.justice;
        break;
      case 'f':
        list = &a.fairness;
        break;
      default:
        return error("expected a symbol or the comment section");
    }
    ++pos_;
    unsigned position = 0;
    if (!number(position, AIGER_MAX_VAR) || !expect(' ')) return error("malformed symbol");
    if (position >= list->size()) return error("symbol position out of range");
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) return error("symbol name without end of line");
    // An empty name stands for "no name" in the circuit, so accepting one would also defeat the
    // duplicate test below.
    if (end == pos_) return error("empty symbol name");
    aiger_symbol& s = (*list)[position];
    if (!s.name.empty()) return error("symbol given twice");
    s.name = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_;
  }
  return nullptr;
}

// Sections are read strictly in the order of the format: header, inputs, latches, outputs, bad
// states, constraints, justice sizes, justice literals, fairness, gates, symbols. Every early
// return leaves `out` as it was, since all parsing fills the local `a`.
const char* Reader::read(aiger* out) {
  aiger a;
  bool binary = false;
  if (text_.compare(0, 4, "aag ") == 0) {
    binary = false;
  } else if (text_.compare(0, 4, "aig ") == 0) {
    binary = true;
  } else {
    return error("expected \"aag\" or \"aig\" header");
  }
  pos_ = 4;
  std::vector<unsigned> h;
  if (const char* e = number_line(h, 5, 9, AIGER_MAX_VAR, "header")) return e;
  const unsigned M = h[0], I = h[1], L = h[2], O = h[3], A = h[4];
  // The last four header fields are optional and count as 0 when left out, which is how the older
  // five-number header reads.
  const unsigned B = h.size() > 5 ? h[5] : 0, C = h.size() > 6 ? h[6] : 0;
  const unsigned J = h.size() > 7 ? h[7] : 0, F = h.size() > 8 ? h[8] : 0;
  // The sum is formed in `std::size_t`, as three 32-bit counts could wrap around and slip under M.
  if (std::size_t(I) + L + A > M) return error("more definitions than variables in the header");
  if (binary && std::size_t(I) + L + A != M) return error("binary header needs M = I + L + A");
  // Every entry takes at least two bytes of the text (a binary gate at
  // least two as well), so counts beyond that are refused before anything
  // is allocated for them. The inputs of a binary file take no bytes at
  // all: a circuit that uses them has gates, latches or outputs that do, so
  // sixteen inputs are allowed per byte left, and a header announcing more
  // (half a billion inputs in a 30-byte file) is refused like the rest.
  const std::size_t entries = std::size_t(binary ? I / 32 : I) + L + O + B + C + J + F + A;
  if (entries > left() / 2 + 1) return error("header counts exceed the file");
  a.maxvar = M;
  // No literal above this can be read, so with M = 5 a 12 fails already in `number_line`.
  const unsigned limit = 2 * M + 1;
  std::vector<unsigned> v;
  a.inputs.reserve(I);
  for (unsigned i = 0; i < I; ++i) {
    aiger_symbol s;
    if (binary) {
      // Binary files do not write input literals; they follow from the position, as do the latch
      // literals below: with I = 2 the first latch is 2 * (2 + 0 + 1) = 6.
      s.lit = 2 * (i + 1);
    } else {
      if (const char* e = number_line(v, 1, 1, limit, "input literal")) return e;
      s.lit = v[0];
    }
    a.inputs.push_back(std::move(s));
  }
  a.latches.reserve(L);
  for (unsigned i = 0; i < L; ++i) {
    aiger_symbol s;
    if (binary) {
      if (const char* e = number_line(v, 1, 2, limit, "latch")) return e;
      s.lit = 2 * (I + i + 1);
      s.next = v[0];
      s.reset = v.size() > 1 ? v[1] : 0;
    } else {
      if (const char* e = number_line(v, 2, 3, limit, "latch")) return e;
      s.lit = v[0];
      s.next = v[1];
      s.reset = v.size() > 2 ? v[2] : 0;
    }
    a.latches.push_back(std::move(s));
  }
  auto simple = [&](std::vector<aiger_symbol>& list, unsigned n, const char* what) -> const char* {
    list.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
      if (const char* e = number_line(v, 1, 1, limit, what)) return e;
      aiger_symbol s;
      s.lit = v[0];
      list.push_back(std::move(s));
    }
    return nullptr;
  };
  if (const char* e = simple(a.outputs, O, "output literal")) return e;
  if (const char* e = simple(a.bad, B, "bad-state literal")) return e;
  if (const char* e = simple(a.constraints, C, "constraint literal")) return e;
  a.justice.reserve(J);
  std::size_t justice_lits = 0;
  for (unsigned i = 0; i < J; ++i) {
    if (const char* e = number_line(v, 1, 1, AIGER_MAX_VAR, "justice size")) return e;
    justice_lits += v[0];
    // Tested after each size and before the resize, so a single huge size is refused before memory
    // is taken for it.
    if (justice_lits > left() / 2 + 1) return error("justice sizes exceed the file");
    aiger_symbol s;
    s.lits.resize(v[0]);
    a.justice.push_back(std::move(s));
  }
  // All sizes come before all literals in the format, hence the second loop over properties that
  // already have their final sizes.
  for (aiger_symbol& s : a.justice) {
    for (unsigned& l : s.lits) {
      if (const char* e = number_line(v, 1, 1, limit, "justice literal")) return e;
      l = v[0];
    }
  }
  if (const char* e = simple(a.fairness, F, "fairness literal")) return e;
  a.ands.reserve(A);
  for (unsigned i = 0; i < A; ++i) {
    aiger_and g{};
    if (binary) {
      g.lhs = 2 * (I + L + i + 1);
      unsigned d0 = 0, d1 = 0;
      if (!binary_number(d0) || !binary_number(d1)) return error("truncated binary AND gate " + std::to_string(i));
      // The deltas are lhs - rhs0 and rhs0 - rhs1. With two inputs and no latch the first gate has
      // lhs 6, and deltas 2 and 2 give inputs 4 and 2. A first delta of 0 would make the gate read
      // itself, and a larger one than these bounds allow would take an input below 0.
      if (d0 == 0 || d0 > g.lhs || d1 > g.lhs - d0) return error("bad delta in binary AND gate " + std::to_string(i));
      g.rhs0 = g.lhs - d0;
      g.rhs1 = g.rhs0 - d1;
    } else {
      if (const char* e = number_line(v, 3, 3, limit, "AND gate")) return e;
      g = aiger_and{v[0], v[1], v[2]};
    }
    a.ands.push_back(g);
  }
  if (const char* e = symbols(a)) return e;
  // The new text is put together before `fail` assigns it, which matters because `e` points into
  // the very buffer being overwritten.
  if (const char* e = aiger_check(&a)) return fail(std::string("invalid circuit: ") + e);
  // Only a complete, checked circuit replaces the caller's.
  out->maxvar = a.maxvar;
  out->inputs.swap(a.inputs);
  out->latches.swap(a.latches);
  out->outputs.swap(a.outputs);
  out->bad.swap(a.bad);
  out->constraints.swap(a.constraints);
  out->justice.swap(a.justice);
  out->fairness.swap(a.fairness);
  out->ands.swap(a.ands);
  out->comments.swap(a.comments);
  // Marks and index of the circuit that `out` held before would describe the wrong variables. The
  // index built by the check stays behind with `a`, so a later write checks once more.
  out->coi.clear();
  out->coi_sparse.clear();
  out->index.reset();
  return nullptr;
}

// Reads the whole of a stream.
bool slurp(FILE* file, std::string& text) {
  char buf[65536];
  std::size_t n;
  // A count of 0 means either the end or an error; `ferror` tells the two apart afterwards.
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
    text.append(buf, n);
  }
  return std::ferror(file) == 0;
}

}  // namespace

const char* aiger_read_from_string(aiger* a, const std::string& text) {
  Reader r(text);
  return r.read(a);
}

namespace {

// gzip -dc over the file `path`, or over the open descriptor `in` when the
// path is null. gzip gets the name as an argument of its own and no shell
// sees it, so no character of the name can run a command.
bool gunzip(const char* path, int in, std::string& text) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: the write end must become standard output before
  // both original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  if (path == nullptr) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  // Its complaints would reach the user beside the reader's own message.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string arg0 = "gzip", arg1 = "-dc", arg2 = "--", arg3 = path != nullptr ? path : "";
  // With a null path the list ends after "-dc", and gzip reads its standard input. With a path,
  // "--" keeps a name that begins with a dash from being taken as an option.
  char* argv[] = {arg0.data(), arg1.data(), path != nullptr ? arg2.data() : nullptr, arg3.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "gzip", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before reading, or the pipe would never report
  // its end and `slurp` would wait forever.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  FILE* out = fdopen(fds[0], "rb");
  // The pipe is emptied before the wait below; the other way round, gzip could block on a full
  // pipe while the parent waits for it to exit.
  const bool ok = out != nullptr && slurp(out, text);
  if (out != nullptr) {
    std::fclose(out);
  } else {
    close(fds[0]);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Output alone is not enough: a damaged stream can yield some text first and show its failure
  // only in the exit status.
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the text begins as a gzip stream does.
bool gzipped(const std::string& text) {
  // The casts matter where `char` is signed: 0x8b would be negative there and never compare equal.
  return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0x1f && static_cast<unsigned char>(text[1]) == 0x8b;
}

}  // namespace

// Reads the stream to its end but does not close it, which stays with the caller. Compression is
// recognised by content, so it also works for input without a file name.
const char* aiger_read_from_file(aiger* a, FILE* file) {
  std::string text;
  if (!slurp(file, text)) {
    return fail("cannot read the input");
  }
  if (gzipped(text)) {
    // A compressed stream: gzip reads it from an unnamed temporary file.
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/teld_aiger_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return fail(std::string("cannot decompress the input: ") + std::strerror(errno));
    // The name is removed at once while the descriptor keeps the data alive, so closing it frees
    // the file on every path below.
    unlink(path.c_str());
    bool ok = true;
    // A write may take only part of the data, so the loop continues from `done`; an interrupted
    // call is simply repeated.
    for (std::size_t done = 0; ok && done < text.size();) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += std::size_t(n);
    }
    // The child inherits the file offset, which stands at the end after writing; without the
    // rewind gzip would read nothing.
    ok = ok && lseek(fd, 0, SEEK_SET) == 0;
    std::string plain;
    ok = ok && gunzip(nullptr, fd, plain);
    close(fd);
    if (!ok) return fail("cannot decompress the input");
    return aiger_read_from_string(a, plain);
  }
  return aiger_read_from_string(a, text);
}

const char* aiger_open_and_read_from_file(aiger* a, const char* path) {
  const std::size_t len = std::strlen(path);
  // Files ending in ".gz" are decompressed straight from their path. Compressed files under other
  // names still work, through the content test in `aiger_read_from_file`.
  if (len > 3 && std::strcmp(path + len - 3, ".gz") == 0) {
    std::string text;
    if (!gunzip(path, -1, text)) {
      return fail(std::string("cannot decompress '") + path + "'");
    }
    return aiger_read_from_string(a, text);
  }
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return fail(std::string("cannot open '") + path + "': " + std::strerror(errno));
  }
  const char* e = aiger_read_from_file(a, file);
  std::fclose(file);
  return e;
}

namespace {

// The inverse of `Reader::binary_number`: 300 is written as 0xac, its low seven bits with the high
// bit set, then 0x02.
void put_binary(std::string& out, unsigned x) {
  while (x & ~0x7fu) {
    out += static_cast<char>((x & 0x7f) | 0x80);
    x >>= 7;
  }
  out += static_cast<char>(x);
}

// The variable numbering of the binary form: inputs 1 … I, latches after
// them, AND gates after the latches with every gate after its inputs.
// Identity when the circuit is already numbered so.
std::vector<unsigned> binary_numbering(aiger* a, bool& identity, bool check_only = false) {
  const std::size_t I = a->inputs.size(), L = a->latches.size(), A = a->ands.size();
  identity = a->maxvar == I + L + A;
  for (std::size_t i = 0; identity && i < I; ++i) identity = a->inputs[i].lit == 2 * (i + 1);
  for (std::size_t i = 0; identity && i < L; ++i) identity = a->latches[i].lit == 2 * (I + i + 1);
  for (std::size_t i = 0; identity && i < A; ++i) {
    const aiger_and& g = a->ands[i];
    identity = g.lhs == 2 * (I + L + i + 1) && g.rhs0 < g.lhs && g.rhs1 < g.lhs;
  }
  std::unordered_map<unsigned, unsigned> number;
  std::vector<unsigned> order;  // AND positions in the new order
  if (identity || check_only) {
    return order;
  }
  unsigned next = 1;
  for (const aiger_symbol& s : a->inputs) number[s.lit / 2] = next++;
  for (const aiger_symbol& s : a->latches) number[s.lit / 2] = next++;
  std::vector<unsigned char> done(A, 0);
  std::vector<unsigned> stack;
  auto gate = [&](unsigned lit) -> long {
    const aiger_and* g = lit >= 2 ? aiger_is_and(a, lit) : nullptr;
    return g != nullptr ? long(g - a->ands.data()) : -1;
  };
  for (std::size_t root = 0; root < A; ++root) {
    if (done[root]) continue;
    stack.push_back(unsigned(root));
    while (!stack.empty()) {
      const unsigned g = stack.back();
      if (done[g]) {
        stack.pop_back();
        continue;
      }
      bool ready = true;
      // The input pushed last is visited first, so gates below `rhs0` get their numbers before
      // those below `rhs1`. A gate joins `order` only once both its inputs are numbered or are no
      // gates.
      for (unsigned in : {a->ands[g].rhs1, a->ands[g].rhs0}) {
        const long c = gate(in);
        if (c >= 0 && !done[c]) {
          stack.push_back(unsigned(c));
          ready = false;
        }
      }
      if (ready) {
        done[g] = 1;
        stack.pop_back();
        order.push_back(g);
      }
    }
  }
  for (unsigned g : order) number[a->ands[g].lhs / 2] = next++;
  // Packed as the new literal of every old variable the circuit defines,
  // followed by the gate order.
  std::vector<unsigned> packed;
  packed.reserve(2 * number.size() + order.size() + 1);
  // Layout: the count n, then n pairs of old and new variable, then the gate positions from index
  // 1 + 2n on. One input with literal 6 and one gate 8 that reads 6 and 7 give n = 2, the pairs 3
  // to 1 and 4 to 2 in some order, and gate position 0 at index 5.
  packed.push_back(unsigned(number.size()));
  for (const auto& [old_var, new_var] : number) {
    packed.push_back(old_var);
    packed.push_back(new_var);
  }
  packed.insert(packed.end(), order.begin(), order.end());
  return packed;
}

}  // namespace

// Appends to `out` without clearing it, and returns 0 with `out` unchanged if the check fails. The
// circuit itself is not renumbered: the binary form translates literals only while printing.
int aiger_write_to_string(aiger* a, aiger_mode mode, std::string& out) {
  if (aiger_check(a) != nullptr) {
    return 0;
  }
  const std::size_t I = a->inputs.size(), L = a->latches.size(), O = a->outputs.size(), A = a->ands.size();
  const std::size_t B = a->bad.size(), C = a->constraints.size(), J = a->justice.size(), F = a->fairness.size();
  const bool binary = mode == aiger_binary_mode;
  std::unordered_map<unsigned, unsigned> number;
  std::vector<unsigned> order;
  bool identity = true;
  if (binary) {
    std::vector<unsigned> packed = binary_numbering(a, identity);
    if (!identity) {
      const unsigned n = packed[0];
      for (unsigned i = 0; i < n; ++i) number[packed[1 + 2 * i]] = packed[2 + 2 * i];
      order.assign(packed.begin() + 1 + 2 * n, packed.end());
    }
  }
  auto lit = [&](unsigned l) -> unsigned {
    if (identity || l < 2) return l;
    // The lookup needs no test for a missing entry, as the check has shown every used variable to
    // be defined. With variable 4 renumbered to 2, literal 9 becomes 2 * 2 + 1 = 5.
    return 2 * number.find(l / 2)->second + (l & 1);
  };
  const unsigned M = binary ? unsigned(I + L + A) : a->maxvar;
  out += binary ? "aig " : "aag ";
  out += std::to_string(M) + " " + std::to_string(I) + " " + std::to_string(L) + " " + std::to_string(O) + " " +
         std::to_string(A);
  // The four extended counts are written together or not at all, so circuits with plain outputs
  // keep the five-number header.
  if (B + C + J + F > 0) {
    out += " " + std::to_string(B) + " " + std::to_string(C) + " " + std::to_string(J) + " " + std::to_string(F);
  }
  out += "\n";
  if (!binary) {
    for (const aiger_symbol& s : a->inputs) out += std::to_string(s.lit) + "\n";
  }
  for (const aiger_symbol& s : a->latches) {
    if (!binary) out += std::to_string(s.lit) + " ";
    out += std::to_string(lit(s.next));
    // A reset of 0 is what the reader assumes when none is given. A latch that resets to itself
    // goes through `lit`, so it still names itself after renumbering.
    if (s.reset != 0) out += " " + std::to_string(lit(s.reset));
    out += "\n";
  }
  for (const auto* list : {&a->outputs, &a->bad, &a->constraints}) {
    for (const aiger_symbol& s : *list) out += std::to_string(lit(s.lit)) + "\n";
  }
  for (const aiger_symbol& s : a->justice) out += std::to_string(s.lits.size()) + "\n";
  for (const aiger_symbol& s : a->justice) {
    for (unsigned l : s.lits) out += std::to_string(lit(l)) + "\n";
  }
  for (const aiger_symbol& s : a->fairness) out += std::to_string(lit(s.lit)) + "\n";
  for (std::size_t i = 0; i < A; ++i) {
    const aiger_and& g = a->ands[identity ? i : order[i]];
    if (binary) {
      unsigned lhs = lit(g.lhs), r0 = lit(g.rhs0), r1 = lit(g.rhs1);
      // The larger input goes first, so neither difference can be negative; the numbering already
      // puts both inputs below `lhs`.
      if (r0 < r1) std::swap(r0, r1);
      put_binary(out, lhs - r0);
      put_binary(out, r0 - r1);
    } else {
      out += std::to_string(g.lhs) + " " + std::to_string(g.rhs0) + " " + std::to_string(g.rhs1) + "\n";
    }
  }
  // The letters and the lists below must keep the same order. Symbols are given by position within
  // their list, and as renumbering keeps the order of inputs, latches and properties, the
  // positions hold in both forms.
  const char kinds[] = "ilobcjf";
  const std::vector<aiger_symbol>* lists[] = {&a->inputs,      &a->latches, &a->outputs, &a->bad,
                                              &a->constraints, &a->justice, &a->fairness};
  for (int k = 0; k < 7; ++k) {
    for (std::size_t i = 0; i < lists[k]->size(); ++i) {
      const std::string& name = (*lists[k])[i].name;
      // A name with a line end would end the symbol early.
      if (!name.empty() && name.find('\n') == std::string::npos) {
        out += kinds[k] + std::to_string(i) + " " + name + "\n";
      }
    }
  }
  if (!a->comments.empty()) {
    out += "c\n";
    for (const std::string& c : a->comments) out += c + "\n";
  }
  return 1;
}

// Needs neither a check nor an index, because with `check_only` set only the literals are compared
// with their positions.
int aiger_is_reencoded(aiger* a) {
  bool identity = false;
  binary_numbering(a, identity, true);
  return identity ? 1 : 0;
}

// Renumbers the circuit in place and returns the map from old to new variables. An empty map means
// that nothing was changed, either because the check failed or because the numbering already
// fitted.
std::unordered_map<unsigned, unsigned> aiger_reencode_vars(aiger* a) {
  std::unordered_map<unsigned, unsigned> number;
  if (aiger_check(a) != nullptr) return number;
  bool identity = false;
  const std::vector<unsigned> packed = binary_numbering(a, identity);
  if (identity) return number;
  const unsigned n = packed[0];
  for (unsigned i = 0; i < n; ++i) number[packed[1 + 2 * i]] = packed[2 + 2 * i];
  auto lit = [&](unsigned l) -> unsigned { return l < 2 ? l : 2 * number.find(l / 2)->second + (l & 1); };
  for (aiger_symbol& s : a->inputs) s.lit = lit(s.lit);
  for (aiger_symbol& s : a->latches) {
    s.lit = lit(s.lit);
    s.next = lit(s.next);
    s.reset = lit(s.reset);
  }
  for (auto* list : {&a->outputs, &a->bad, &a->constraints, &a->fairness}) {
    for (aiger_symbol& s : *list) s.lit = lit(s.lit);
  }
  for (aiger_symbol& s : a->justice) {
    for (unsigned& l : s.lits) l = lit(l);
  }
  std::vector<aiger_and> ands;
  ands.reserve(a->ands.size());
  // Gates are copied in the new order into a vector of their own, since `packed` refers to
  // positions in the old one.
  for (std::size_t i = 1 + 2 * std::size_t(n); i < packed.size(); ++i) {
    const aiger_and& g = a->ands[packed[i]];
    unsigned r0 = lit(g.rhs0), r1 = lit(g.rhs1);
    if (r0 < r1) std::swap(r0, r1);
    ands.push_back(aiger_and{lit(g.lhs), r0, r1});
  }
  a->ands.swap(ands);
  a->maxvar = unsigned(a->inputs.size() + a->latches.size() + a->ands.size());
  // The index and the marks are keyed by the old variables. The shape can be the same as before,
  // so a kept index would let `aiger_check` accept the rewritten circuit unseen.
  a->index.reset();
  a->coi.clear();
  a->coi_sparse.clear();
  return number;
}

void aiger_reencode(aiger* a) { aiger_reencode_vars(a); }

int aiger_write_to_file(aiger* a, aiger_mode mode, FILE* file) {
  std::string text;
  if (!aiger_write_to_string(a, mode, text)) {
    return 0;
  }
  // The flush brings out write errors, such as a full disk, that would otherwise show only when
  // the caller closes the file. The text is complete before the first byte is written, so a
  // circuit that fails the check leaves the file untouched.
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}
