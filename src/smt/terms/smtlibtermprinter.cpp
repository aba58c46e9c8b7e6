// SMT-LIB printers: spelling tables, the hooks that give benchmarks, scripts,
// term lists and traced assertions their layout, and single-term text.

#include "smt/terms/smtlibtermprinter.h"

#include "smt/terms/termvisitor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

namespace zolt {

namespace {

// Takes an unsigned char so that bytes above 127 compare as large positive values and are never
// letters. The tests are plain ranges, so the spelling of a name does not depend on the locale.
bool is_ascii_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Restores a flag or text on every way out of a print.
template <class T>
class Restore {
 public:
  // old_ is copied in the initializer list, before the body overwrites ref_ through the same
  // reference. The previous value is therefore held by the time the new one is in place.
  Restore(T& ref, T value) : ref_(ref), old_(ref) { ref_ = std::move(value); }
  // Several guards in one function are undone in reverse order of declaration, and they also run
  // when a print throws halfway, so the printer does not keep a mode meant for one call.
  ~Restore() { ref_ = std::move(old_); }
  // A second copy would write the old value back at some later time, over whatever had been set
  // since.
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& ref_;
  T old_;
};

}  // namespace

// ------------------------------------------------------------ construction

SmtLibTermPrinter::SmtLibTermPrinter(bool smtlib1, TermManager* mgr, const Configuration::Printer* printer_config,
                                     const std::string& logic, const std::string& status)
    : TermPrinter(mgr, printer_config), smtlib1(smtlib1), logic(logic), status(status) {
  // Seeding the table gives these sorts their spelling at the first look-up in append_type, before
  // its structural tests. Bool gets no entry in version 1, so a request for it reaches
  // smtlib1_type_text, which throws.
  type_names[mgr->get_real_type()] = "Real";
  type_names[mgr->get_int_type()] = "Int";
  if (!smtlib1) {
    type_names[mgr->get_bool_type()] = "Bool";
    type_names[mgr->get_fprounding_type()] = "RoundingMode";
  }
  symbol_names[mgr->get_true_symbol()] = "true";
  symbol_names[mgr->get_false_symbol()] = "false";
  symbol_names[mgr->get_and_symbol()] = "and";
  symbol_names[mgr->get_or_symbol()] = "or";
  symbol_names[mgr->get_not_symbol()] = "not";
  // Version 2 has no separate connective for equivalence: it is equality on Bool. Version 1 spells
  // it iff.
  symbol_names[mgr->get_iff_symbol()] = smtlib1 ? "iff" : "=";
  symbol_names[mgr->get_rat_plus_symbol()] = "+";
  symbol_names[mgr->get_int_plus_symbol()] = "+";
  symbol_names[mgr->get_rat_times_symbol()] = "*";
  symbol_names[mgr->get_int_times_symbol()] = "*";
  symbol_names[mgr->get_rat_leq_symbol()] = "<=";
  symbol_names[mgr->get_int_leq_symbol()] = "<=";
  symbol_names[mgr->get_floor_symbol()] = "to_int";
  symbol_names[mgr->get_rat_divide_symbol()] = "/";
  symbol_names[mgr->get_pi_symbol()] = "pi";
  if (!smtlib1) {
    symbol_names[mgr->get_fprounding_even_symbol()] = "RNE";
    symbol_names[mgr->get_fprounding_zero_symbol()] = "RTZ";
    symbol_names[mgr->get_fprounding_plus_inf_symbol()] = "RTP";
    symbol_names[mgr->get_fprounding_minus_inf_symbol()] = "RTN";
  }
  // These operators are spelled by tag rather than by symbol, because one operator has a separate
  // symbol for each type it is used at, such as bvadd at width 8 and at width 32, while the text
  // is the same for all of them.
  static const std::pair<SymbolTag::tag, const char*> both[] = {
      {SymbolTag::EQ, "="},
      {SymbolTag::ITE, "ite"},
      {SymbolTag::BV_CONCAT, "concat"},
      {SymbolTag::BV_NOT, "bvnot"},
      {SymbolTag::BV_AND, "bvand"},
      {SymbolTag::BV_OR, "bvor"},
      {SymbolTag::BV_XOR, "bvxor"},
      {SymbolTag::BV_ULT, "bvult"},
      {SymbolTag::BV_SLT, "bvslt"},
      {SymbolTag::BV_ULE, "bvule"},
      {SymbolTag::BV_SLE, "bvsle"},
      {SymbolTag::BV_COMP, "bvcomp"},
      {SymbolTag::BV_NEG, "bvneg"},
      {SymbolTag::BV_ADD, "bvadd"},
      {SymbolTag::BV_SUB, "bvsub"},
      {SymbolTag::BV_MUL, "bvmul"},
      {SymbolTag::BV_UDIV, "bvudiv"},
      {SymbolTag::BV_SDIV, "bvsdiv"},
      {SymbolTag::BV_UREM, "bvurem"},
      {SymbolTag::BV_SREM, "bvsrem"},
      {SymbolTag::BV_LSHL, "bvshl"},
      {SymbolTag::BV_LSHR, "bvlshr"},
      {SymbolTag::BV_ASHR, "bvashr"},
      {SymbolTag::ARRAY_READ, "select"},
      {SymbolTag::ARRAY_WRITE, "store"},
      {SymbolTag::EXP, "exp"},
      {SymbolTag::SIN, "sin"},
      {SymbolTag::LOG, "log"},
      {SymbolTag::POW, "pow"},
      {SymbolTag::ASIN, "asin"},
      {SymbolTag::FORALL, "forall"},
      {SymbolTag::EXISTS, "exists"},
  };
  // In version 1 these tags get no entry in tag_names. Their symbols then fall through to_smtlib
  // to indexed_operator_text, which refuses them.
  static const std::pair<SymbolTag::tag, const char*> v2[] = {
      {SymbolTag::FP_EQ, "fp.eq"},
      {SymbolTag::FP_LT, "fp.lt"},
      {SymbolTag::FP_LE, "fp.leq"},
      {SymbolTag::FP_NEG, "fp.neg"},
      {SymbolTag::FP_ADD, "fp.add"},
      {SymbolTag::FP_SUB, "fp.sub"},
      {SymbolTag::FP_MUL, "fp.mul"},
      {SymbolTag::FP_DIV, "fp.div"},
      {SymbolTag::FP_SQRT, "fp.sqrt"},
      {SymbolTag::FP_ABS, "fp.abs"},
      {SymbolTag::FP_MIN, "fp.min"},
      {SymbolTag::FP_MAX, "fp.max"},
      {SymbolTag::FP_AS_IEEEBV, "fp.as_ieee_bv"},
      {SymbolTag::FP_ISNAN, "fp.isNaN"},
      {SymbolTag::FP_ISINF, "fp.isInfinite"},
      {SymbolTag::FP_ISZERO, "fp.isZero"},
      {SymbolTag::FP_ISSUBNORMAL, "fp.isSubnormal"},
      {SymbolTag::FP_ISNORMAL, "fp.isNormal"},
      {SymbolTag::FP_ISNEG, "fp.isNegative"},
      {SymbolTag::FP_ISPOS, "fp.isPositive"},
      {SymbolTag::FP_ROUND_TO_INT, "fp.roundToIntegral"},
      {SymbolTag::INT_FROM_SBV, "sbv_to_int"},
      {SymbolTag::INT_FROM_UBV, "ubv_to_int"},
  };
  for (const auto& [tag, text] : both) {
    tag_names[tag] = text;
  }
  if (!smtlib1) {
    for (const auto& [tag, text] : v2) {
      tag_names[tag] = text;
    }
  }
}

SmtLibTermPrinter::~SmtLibTermPrinter() = default;

SmtLib1TermPrinter::SmtLib1TermPrinter(TermManager* mgr, const Configuration::Printer* printer_config,
                                       const std::string& logic, const std::string& status)
    : SmtLibTermPrinter(true, mgr, printer_config, logic, status) {}

SmtLib1TermPrinter::~SmtLib1TermPrinter() = default;

SmtLib2TermPrinter::SmtLib2TermPrinter(TermManager* mgr, const Configuration::Printer* printer_config,
                                       const std::string& logic, const std::string& status, bool use_defines,
                                       const Annotations* annotations)
    : SmtLibTermPrinter(false, mgr, printer_config, logic, status) {
  // Both are set after the base constructor has run. The annotations are kept as a pointer and not
  // copied, so the table must outlive the printer; null means that no term is annotated.
  this->use_defines = use_defines;
  this->annotations = annotations;
}

SmtLib2TermPrinter::~SmtLib2TermPrinter() = default;

// ---------------------------------------------------------------- spelling

std::string SmtLibTermPrinter::barred(const std::string& name) const {
  // The reader takes a backslash before a bar as an escape: a name whose
  // backslash would end up there cannot be written so that it reads back.
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The check covers two spots: a backslash as the last character, which would escape the
    // closing bar, and one directly before a bar in the name. A backslash anywhere else passes and
    // is written unchanged.
    if (name[i] == '\\' && (i + 1 == name.size() || name[i + 1] == '|')) {
      throw error("can't print the name " + name + " in SMT-LIB format");
    }
  }
  std::string out = "|";
  for (char c : name) {
    // A bar inside the name would end the quoted text early, so a|b is written |a\|b|.
    if (c == '|') {
      out += '\\';
    }
    out += c;
  }
  out += '|';
  return out;
}

// Version 1 has no quoted names, so characters outside letters, digits, dot and underscore are
// encoded by their code: x!1 becomes x_h33_1. Version 2 keeps the name and puts bars around it
// where a bare one would not read back as a symbol: a.b stays as it is, while "a b" becomes |a b|.
std::string SmtLibTermPrinter::to_smtlib(const std::string& name) const {
  if (smtlib1) {
    std::string out;
    // A version 1 name has to begin with a letter, so an underscore is not added before one that
    // already starts with a letter or an underscore; 1x becomes _1x.
    if (name.empty() || (!is_ascii_alpha(static_cast<unsigned char>(name[0])) && name[0] != '_')) {
      out += '_';
    }
    for (char c : name) {
      unsigned char u = static_cast<unsigned char>(c);
      if (is_ascii_alpha(u) || is_ascii_digit(u) || c == '.' || c == '_') {
        out += c;
      } else {
        // The code is that of a signed char, whatever the platform's plain char is, so the text is
        // the same everywhere. A byte above 127 gives a negative number: 0xC3 is written _h-61_.
        out += "_h" + std::to_string(static_cast<int>(static_cast<signed char>(c))) + "_";
      }
    }
    return out;
  }
  if (name.empty()) {
    return std::string();
  }
  // A reserved word written bare would read back as syntax, not as a name.
  static const char* const kReserved[] = {"!",      "_",   "as",    "BINARY",  "DECIMAL", "exists", "HEXADECIMAL",
                                          "forall", "let", "match", "NUMERAL", "par",     "STRING"};
  // A bare name that starts with a digit would be read as a numeral.
  bool bars = is_ascii_digit(static_cast<unsigned char>(name[0]));
  for (const char* word : kReserved) bars = bars || name == word;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!is_ascii_alpha(u) && !is_ascii_digit(u) && !std::strchr("~!@$%^&*_-+=<>.?/", c)) {
      bars = true;
    }
  }
  return bars ? barred(name) : name;
}

// Numerals carry no sign, so a negative value is written as a minus applied to its absolute value,
// and a fraction as a division. -3/2 gives (- (/ 3 2)) in version 2 and (~ (/ 3 2)) in version 1.
std::string SmtLibTermPrinter::to_smtlib(const QNumber& q) const {
  std::string out;
  bool negative = q.sign() < 0;
  QNumber a = abs(q);
  if (negative) {
    out += smtlib1 ? "(~ " : "(- ";
  }
  if (a.is_integer()) {
    out += a.to_str();
  } else {
    out += "(/ " + a.get_num().to_str() + " " + a.get_den().to_str() + ")";
  }
  if (negative) {
    out += ")";
  }
  return out;
}

// Writes exactly w bits, highest first: 5 at width 4 gives #b0101. Bits of n at position w and
// above are dropped, and numeral_text relies on this to cut the fields of a floating-point value
// out of one number.
std::string SmtLibTermPrinter::to_smtlib_bin(const QNumber& n, std::size_t w) {
  std::string out = "#b";
  for (std::size_t i = w; i-- > 0;) {
    out += BVNumber::test_bit(n, i) ? '1' : '0';
  }
  return out;
}

// Takes four bits at a time from the low end, so the digits come out backwards and are reversed
// before zeros are put in front. 26 at width 12 collects a, then 1, and gives #x01a. A hex digit
// stands for four bits, so w must be a multiple of 4; numeral_text checks this before it calls.
std::string SmtLibTermPrinter::to_smtlib_hex(const QNumber& n, std::size_t w) {
  std::string digits;
  QNumber rest(n);
  while (rest.sign() > 0) {
    int d = 0;
    for (int b = 0; b < 4; ++b) {
      if (BVNumber::test_bit(rest, b)) {
        d |= 1 << b;
      }
    }
    digits += "0123456789abcdef"[d];
    rest = BVNumber::bit_right_shift(rest, 4);
  }
  // Zero never enters the loop above, so it gets its one digit here and is then padded like other
  // values: at width 8 it becomes #x00.
  if (digits.empty()) {
    digits = "0";
  }
  std::reverse(digits.begin(), digits.end());
  std::string out = "#x";
  if (digits.size() < w / 4) {
    out += std::string(w / 4 - digits.size(), '0');
  }
  return out + digits;
}

// Always throws. Callers count on this and have no return after the call.
void SmtLibTermPrinter::refuse(const Symbol* s) const {
  throw error(std::string("can't print interpreted symbol ") + s->get_name() + " in SMT-LIB format");
}

// The sort of the symbol decides the form: a bit-vector needs its width in the text, a
// floating-point value its two widths, and everything else is written as a plain number. The n
// passed in is the bit pattern for the first two sorts and the value itself for the last.
std::string SmtLibTermPrinter::numeral_text(const Symbol* s, const QNumber& n) {
  const Type* sort = s->get_output_type();
  unsigned long w = 0;
  std::size_t e = 0;
  std::size_t m = 0;
  if (mgr->is_bv_type(sort, &w)) {
    if (smtlib1) {
      return "bv" + n.to_str() + "[" + std::to_string(w) + "]";
    }
    // 1 means binary and 2 means hexadecimal, with binary for widths that are not a multiple of 4.
    // Other values give the decimal form, so 5 at width 8 is (_ bv5 8). Without a configuration
    // the format is binary.
    int format = printer_config ? printer_config->bv_number_format : 1;
    // Digits by the bit would make a text as long as the width, which a
    // short numeral may have made huge: wide values are written in
    // decimal.
    if (w > MAX_BV_DIGITS) {
      format = 0;
    }
    if (format == 1) {
      return to_smtlib_bin(n, w);
    }
    if (format == 2) {
      return w % 4 == 0 ? to_smtlib_hex(n, w) : to_smtlib_bin(n, w);
    }
    return "(_ bv" + n.to_str() + " " + std::to_string(w) + ")";
  }
  if (mgr->is_fp_type(sort, &e, &m)) {
    if (smtlib1) {
      refuse(s);
    }
    // m counts the stored mantissa bits, while SMT-LIB also counts the hidden one, hence m + 1 in
    // the text. Single precision has e = 8 and m = 23 and is written 8 24, and its whole pattern
    // takes e + m + 1 = 32 bits.
    IEEEFloat x = IEEEFloat::from_bits(n, IEEEFloat::format{e, m});
    // The text ends with the parenthesis that closes the (_ form it is put into, so each use below
    // opens one that it does not close itself.
    std::string widths = std::to_string(e) + " " + std::to_string(m + 1) + ")";
    // Infinities and NaN have their own spelling, which is used whatever format is configured.
    // Testing them first also means that to_float_str is asked for finite values only.
    if (x.is_inf()) {
      return (x.get_sign() ? "(_ -oo " : "(_ +oo ") + widths;
    }
    if (x.is_nan()) {
      return "(_ NaN " + widths;
    }
    int format = printer_config ? printer_config->fp_number_format : 1;
    // Gives the whole bit pattern to to_fp. 1.0 in single precision has the pattern 1065353216 and
    // becomes ((_ to_fp 8 24) (_ bv1065353216 32)).
    if (format == 0) {
      return "((_ to_fp " + widths + " (_ bv" + n.to_str() + " " + std::to_string(e + m + 1) + "))";
    }
    if (format == 2) {
      std::string out = "((_ to_fp " + widths + " RNE ";
      // A decimal literal cannot carry a sign, so the sign is cleared on a copy and written as a
      // minus around the literal.
      if (x.get_sign()) {
        IEEEFloat y(x);
        y.set_sign(false);
        return out + "(- " + y.to_float_str() + "))";
      }
      return out + x.to_float_str() + ")";
    }
    // The pattern holds the sign at bit e + m, then e exponent bits, then m mantissa bits. The
    // shift by m still leaves the sign above the exponent, and the width e cuts it off. For 1.0 in
    // single precision the shifted value is 127, so the exponent is written #b01111111.
    return std::string("(fp ") + (BVNumber::test_bit(n, e + m) ? "#b1" : "#b0") + " " +
           to_smtlib_bin(BVNumber::bit_right_shift(n, m), e) + " " + to_smtlib_bin(n, m) + ")";
  }
  return to_smtlib(n);
}

// The tag has already settled which operator this is, so the is_ calls in each case are made for
// the indices they store, and their results are ignored. The first switch covers operators that
// version 1 can also write, the second those of version 2.
std::string SmtLibTermPrinter::indexed_operator_text(const Symbol* s, SymbolTag::tag tag) {
  unsigned long i = 0;
  unsigned long j = 0;
  std::size_t e = 0;
  std::size_t m = 0;
  std::size_t w = 0;
  QNumber k;
  auto v12 = [&](const std::string& v1, const std::string& v2) { return smtlib1 ? v1 : v2; };
  switch (tag) {
    case SymbolTag::INT_MOD_CONGR:
      mgr->is_int_modular_congruence(s, &k);
      return v12("divisible[" + k.to_str() + "]", "(_ divisible " + k.to_str() + ")");
    case SymbolTag::BV_EXTRACT:
      mgr->is_bv_extract(s, &i, &j);
      return v12("extract[" + std::to_string(i) + ":" + std::to_string(j) + "]",
                 "(_ extract " + std::to_string(i) + " " + std::to_string(j) + ")");
    case SymbolTag::BV_ROL:
      mgr->is_bv_rotate_left(s, &i);
      return v12("rotate_left[" + std::to_string(i) + "]", "(_ rotate_left " + std::to_string(i) + ")");
    case SymbolTag::BV_ROR:
      mgr->is_bv_rotate_right(s, &i);
      return v12("rotate_right[" + std::to_string(i) + "]", "(_ rotate_right " + std::to_string(i) + ")");
    case SymbolTag::BV_ZEXT:
      mgr->is_bv_zero_extend(s, &i);
      return v12("zero_extend[" + std::to_string(i) + "]", "(_ zero_extend " + std::to_string(i) + ")");
    case SymbolTag::BV_SEXT:
      mgr->is_bv_sign_extend(s, &i);
      return v12("sign_extend[" + std::to_string(i) + "]", "(_ sign_extend " + std::to_string(i) + ")");
    case SymbolTag::ARRAY_CONST: {
      const Type* index = nullptr;
      const Type* element = nullptr;
      mgr->is_array_const(s, &index, &element);
      // A constant array takes its sort from the text, since its one argument fixes the element
      // sort but not the index sort. Version 1 can write just two shapes, Int to Int and
      // bit-vector to bit-vector.
      if (!smtlib1) {
        return "(as const " + to_smtlib(s->get_output_type()) + ")";
      }
      unsigned long wi = 0;
      unsigned long we = 0;
      if (index == mgr->get_int_type() && element == mgr->get_int_type()) {
        return "const";
      }
      if (mgr->is_bv_type(index, &wi) && mgr->is_bv_type(element, &we)) {
        return "const[" + std::to_string(wi) + ":" + std::to_string(we) + "]";
      }
      // refuse throws, so control does not run on into the default case.
      refuse(s);
    }
    default:
      break;
  }
  if (smtlib1) {
    refuse(s);
  }
  std::size_t e2 = 0;
  std::size_t m2 = 0;
  // Adds the hidden mantissa bit, as numeral_text does, and closes the (_ form that the caller
  // opened.
  auto fmt = [](std::size_t a, std::size_t b) { return std::to_string(a) + " " + std::to_string(b + 1) + ")"; };
  switch (tag) {
    case SymbolTag::FP_CAST:
      mgr->is_fp_cast(s, &e, &m, &e2, &m2);
      // The second pair of widths is the format converted to. The source format needs no index,
      // because the sort of the argument shows it.
      return "(_ to_fp " + fmt(e2, m2);
    case SymbolTag::FP_FROM_SBV:
      mgr->is_fp_from_sbv(s, &w, &e, &m);
      return "(_ to_fp " + fmt(e, m);
    case SymbolTag::FP_FROM_UBV:
      mgr->is_fp_from_ubv(s, &w, &e, &m);
      return "(_ to_fp_unsigned " + fmt(e, m);
    case SymbolTag::FP_FROM_IEEEBV:
      mgr->is_fp_from_ieeebv(s, &e, &m);
      // Three different operators are written as to_fp with the same indices. A reader tells them
      // apart by their arguments: a bit-vector alone is taken as a bit pattern, while a rounding
      // mode before the argument asks for a conversion of its value.
      return "(_ to_fp " + fmt(e, m);
    case SymbolTag::FP_TO_SBV:
      mgr->is_fp_to_sbv(s, &e, &m, &w);
      return "(_ fp.to_sbv " + std::to_string(w) + ")";
    case SymbolTag::FP_TO_UBV:
      mgr->is_fp_to_ubv(s, &e, &m, &w);
      return "(_ fp.to_ubv " + std::to_string(w) + ")";
    case SymbolTag::INT_TO_BV:
      mgr->is_int_to_bv(s, &i);
      return "(_ to_bv " + std::to_string(i) + ")";
    default:
      refuse(s);
  }
}

// The first symbol to use a text owns it, and the same symbol may ask again any number of times.
// In version 1, symbols named x!1 and x_h33_1 both come out as x_h33_1; the second one throws
// instead of merging silently with the first.
void SmtLibTermPrinter::check_unique_spelling(const Symbol* s, const std::string& text) {
  auto [it, added] = spelling_owner.insert({text, s});
  if (!added && it->second != s) {
    throw error(std::string("symbols ") + it->second->get_name() + " and " + s->get_name() + " would share the name " +
                text + " in SMT-LIB format");
  }
}

// Goes from the cheapest test to the dearest: the table by symbol, then kinds that are spelled
// alike at all types, then the table by tag, and last the texts that are built from a value or
// from indices. Built texts are stored in symbol_names. Uninterpreted names are not, so each use
// of one passes the collision check.
std::string SmtLibTermPrinter::to_smtlib(const Symbol* s) {
  auto known = symbol_names.find(s);
  if (known != symbol_names.end()) {
    return known->second;
  }
  // Equality and if-then-else have a symbol for each type, so they are recognised by a query, and
  // the answer is then stored for that one symbol.
  if (mgr->is_equality(s)) {
    return symbol_names[s] = "=";
  }
  if (mgr->is_term_ite(s)) {
    return symbol_names[s] = "ite";
  }
  if (mgr->is_variable(s)) {
    // The first character of a variable's internal name is skipped and does not appear in the
    // output. Variables also bypass the collision check that uninterpreted symbols go through.
    return to_smtlib(std::string(s->get_name() + 1));
  }
  if (mgr->is_interpreted(s)) {
    SymbolTag::tag tag = mgr->get_tag(s);
    auto named = tag_names.find(tag);
    if (named != tag_names.end()) {
      return named->second;
    }
    QNumber n;
    if (mgr->is_number(s, &n)) {
      return symbol_names[s] = numeral_text(s, n);
    }
    if (mgr->is_enum_value(s)) {
      // Enum values are put in bars even when their name could stand bare. Their sort's
      // declaration spells them through this same method, so both places agree.
      return symbol_names[s] = barred(s->get_name());
    }
    return symbol_names[s] = indexed_operator_text(s, tag);
  }
  std::string name = s->get_name();
  std::string text;
  // A name that starts with @ is written together with its sort, as in (as @a Int), so that the
  // reader learns the sort from the text itself.
  if (!name.empty() && name[0] == '@') {
    text = "(as " + to_smtlib(name) + " " + to_smtlib(s->get_output_type()) + ")";
  } else {
    text = to_smtlib(name);
  }
  check_unique_spelling(s, text);
  return text;
}

std::string SmtLibTermPrinter::to_smtlib(const Type* t) {
  auto known = type_names.find(t);
  if (known != type_names.end()) {
    return known->second;
  }
  std::string text;
  // The text is built in a local string, so if append_type throws, the half-written sort is
  // dropped and type_names does not change.
  append_type(text, t);
  // Only short texts are kept: a sort nested thousands deep would keep a
  // text per level, each holding the one below (a quadratic store).
  if (text.size() <= MAX_CACHED_SORT_TEXT) {
    type_names[t] = text;
  }
  return text;
}

// Appends the text of t to whatever out already holds and calls itself for the parts. The known
// spellings are consulted at each level, so a part whose text was stored earlier is copied and not
// walked again.
void SmtLibTermPrinter::append_type(std::string& out, const Type* t) {
  auto known = type_names.find(t);
  if (known != type_names.end()) {
    out += known->second;
  } else if (smtlib1) {
    out += smtlib1_type_text(t);
  } else {
    unsigned long w = 0;
    std::size_t e = 0;
    std::size_t m = 0;
    const std::size_t before = out.size();
    // Parts are appended to the one text: building each level's text from
    // copies of the one below cost a time quadratic in the depth.
    if (t->get_num_components() == 3 && t->get_component(0) == mgr->get_array_marker_type()) {
      out += "(Array ";
      append_type(out, t->get_component(1));
      out += " ";
      append_type(out, t->get_component(2));
      out += ")";
    } else if (mgr->is_bv_type(t, &w)) {
      out += "(_ BitVec " + std::to_string(w) + ")";
    } else if (mgr->is_fp_type(t, &e, &m)) {
      out += "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(m + 1) + ")";
    } else if (t->is_simple()) {
      out += barred(t->get_name());
    } else if (t->get_num_components() > 1 && t->get_component(0)->is_simple()) {
      // An instance of a declared sort of arity n: its name and n arguments.
      out += "(" + barred(t->get_component(0)->get_name());
      for (std::size_t i = 1; i < t->get_num_components(); ++i) {
        out += " ";
        append_type(out, t->get_component(i));
      }
      out += ")";
    }
    // out may hold the caller's text already, so an unprintable sort shows as unchanged length and
    // not as an empty string.
    if (out.size() == before) {
      // An empty text would read as a missing sort somewhere else.
      throw error("can't print the sort " + t->to_str());
    }
  }
  // Sorts are shared, their text is not: a chain of definitions, each
  // naming the one before twice, doubles the text at every step.
  if (out.size() > MAX_SORT_TEXT) {
    throw error("a sort takes more than " + std::to_string(MAX_SORT_TEXT) + " characters to write");
  }
}

// For a function this gives the argument sorts and then the result, so a function from two Ints to
// Int yields "Int Int Int". A Bool result is left out, since print_symbol_declaration shows it by
// using :extrapreds. Bool as an argument still throws.
std::string SmtLibTermPrinter::smtlib1_type_text(const Type* t) {
  std::string text;
  unsigned long w = 0;
  const bool array = t->get_num_components() == 3 && t->get_component(0) == mgr->get_array_marker_type();
  std::vector<const Type*> args;
  const Type* result = nullptr;
  if (t == mgr->get_bool_type()) {
    throw error("SMT-LIB v1 format doesn't have an explicit Bool type");
  }
  if (mgr->is_function_type(t, &args, &result)) {
    for (const Type* a : args) {
      text += to_smtlib(a) + " ";
    }
    if (result != mgr->get_bool_type()) {
      text += to_smtlib(result);
    }
  } else if (array) {
    const Type* index = t->get_component(1);
    const Type* element = t->get_component(2);
    unsigned long wi = 0;
    unsigned long we = 0;
    if (index == mgr->get_int_type() && element == mgr->get_int_type()) {
      text = "Array";
    } else if (!mgr->is_bv_type(index, &wi)) {
      throw error("unsupported index type for Array: " + index->to_str());
    } else if (!mgr->is_bv_type(element, &we)) {
      throw error("unsupported element type for Array: " + element->to_str());
    } else {
      text = "Array[" + std::to_string(wi) + ":" + std::to_string(we) + "]";
    }
  } else if (mgr->is_bv_type(t, &w)) {
    text = "BitVec[" + std::to_string(w) + "]";
  } else if (mgr->is_fp_type(t) || t == mgr->get_fprounding_type()) {
    throw error("type " + t->to_str() + " unsupported in SMT-LIB v1");
  } else if (t->is_simple()) {
    text = to_smtlib(t->get_name());
  }
  return text;
}

// ------------------------------------------------------------------- hooks

void SmtLibTermPrinter::print_start(std::ostream& out) {
  // Reset even for a single term that gets no header, because print_end writes one closing
  // parenthesis for each let counted here.
  open_lets = 0;
  if (single_term) {
    return;
  }
  if (smtlib1) {
    out << "(benchmark unnamed\n";
    if (!status.empty()) {
      out << ":status " << status << "\n";
    }
    if (!logic.empty()) {
      out << ":logic " << logic << "\n";
    }
    out << ":source { printed by Zoltrix }\n";
  } else {
    if (!logic.empty()) {
      out << "(set-logic " << logic << ")\n";
    }
    if (!status.empty()) {
      out << "(set-info :status " << status << ")\n";
    }
    out << "(set-info :source |printed by Zoltrix|)\n";
  }
}

void SmtLibTermPrinter::print_type_declaration(std::ostream& out, const Type* t) {
  // Built-in sorts are known to the reader, and compound ones are written out in full where they
  // are used, so just the simple sorts that are left need a declaration.
  if (single_term || t == mgr->get_bool_type() || t == mgr->get_real_type() || t == mgr->get_int_type() ||
      t == mgr->get_fprounding_type() || !t->is_simple()) {
    return;
  }
  hsh::HashSet<const Symbol*> values;
  bool enumerated = mgr->is_enum_type(t, &values);
  if (smtlib1) {
    if (enumerated) {
      throw error("can't print enum type " + t->to_str() + " in SMT-LIB format");
    }
    std::string name = to_smtlib(t);
    out << ":extrasorts (" << name << ")\n";
    return;
  }
  std::string name = to_smtlib(t);
  if (enumerated) {
    std::vector<const Symbol*> sorted(values.begin(), values.end());
    // A hash set has no useful order. Sorting by id makes the list of values come out the same for
    // the same symbols.
    std::sort(sorted.begin(), sorted.end(), [](const Symbol* a, const Symbol* b) { return a->get_id() < b->get_id(); });
    std::string list;
    for (const Symbol* v : sorted) {
      list += (list.empty() ? "" : " ") + to_smtlib(v);
    }
    // declare-enum-sort is not a command of the SMT-LIB standard, so the reader of this output has
    // to know it.
    out << "(declare-enum-sort " << name << " (" << list << "))\n";
  } else {
    out << "(declare-sort " << name << " 0)\n";
  }
}

void SmtLibTermPrinter::print_symbol_declaration(std::ostream& out, const Symbol* s) {
  if (single_term || mgr->is_interpreted(s) || mgr->is_variable(s)) {
    return;
  }
  // Spelling the symbol itself registers its name against collisions.
  to_smtlib(s);
  // Declares the name alone. For a name that starts with @ the text from the call above would be
  // the (as ...) form, which cannot stand in a declaration.
  std::string name = to_smtlib(std::string(s->get_name()));
  if (smtlib1) {
    // Version 1 declares predicates and functions under different keywords. A Bool constant counts
    // as a predicate without arguments: p becomes :extrapreds ((p)), and its type must not be
    // spelled, because asking for Bool throws.
    bool pred = s->get_output_type() == mgr->get_bool_type();
    std::string line = std::string(pred ? ":extrapreds ((" : ":extrafuns ((") + name;
    if (s->get_type() != mgr->get_bool_type()) {
      line += " " + to_smtlib(s->get_type());
    }
    out << line << "))\n";
    return;
  }
  // The line is put together first and written in one go, so a sort that cannot be printed throws
  // before any part of the declaration reaches the output.
  std::string line = "(declare-fun " + name;
  std::vector<const Type*> args;
  const Type* result = nullptr;
  if (s->get_arity() > 0 && mgr->is_function_type(s->get_type(), &args, &result)) {
    line += " (";
    for (std::size_t i = 0; i < args.size(); ++i) {
      line += (i ? " " : "") + to_smtlib(args[i]);
    }
    line += ") " + to_smtlib(result);
  } else {
    line += " () " + to_smtlib(s->get_type());
  }
  out << line << ")\n";
}

void SmtLibTermPrinter::print_define_section_start(std::ostream& out) {
  if (smtlib1) {
    if (!single_term) {
      out << "\n:formula\n";
    }
    return;
  }
  // With use_defines the assert cannot open yet, as the define-fun commands come before it and are
  // commands themselves; print_formula_term opens it after them. A single term outside a trace is
  // not a command at all.
  if (use_defines || (single_term && !api_trace)) {
    return;
  }
  out << (annotation_suffix.empty() ? "(assert " : "(assert (! ");
}

// Leaves label untouched when the term needs none, which callers see as an empty string. An
// annotated constant does get one, so that its annotation is written once, at the definition.
void SmtLibTermPrinter::get_define_label(const Term_* t, std::string& label) {
  bool annotated = !smtlib1 && annotations && annotations->count(t);
  if (t->get_arity() == 0 && !annotated) {
    return;
  }
  std::string text;
  if (smtlib1) {
    // Version 1 marks a formula variable with $ and a term variable with ?, which matches the
    // choice between flet and let in print_define_start.
    text = t->get_symbol()->get_output_type() == mgr->get_bool_type() ? "$" : "?";
  }
  if (printer_config && (!printer_config->defines_prefix.empty() || smtlib1)) {
    text += printer_config->defines_prefix;
  } else {
    text += ".def_";
  }
  text += std::to_string(t->get_id());
  // A user symbol may already have this name, and the label would then hide it. With id 42 and the
  // default prefix the label is .def_42, or .def_42_ if the signature already holds .def_42.
  while (mgr->get_signature()->get_symbol(text.c_str())) {
    text += "_";
  }
  label = text;
}

// A definition with parameters is used by applying it, so a label with free variables x and y
// becomes (.def_7 x y). The order must be that of the parameter list written by
// print_free_variable_list.
void SmtLibTermPrinter::print_label_application(std::ostream& out, const std::string& label, const Term_*,
                                                const std::vector<const Symbol*>& free_vars) {
  if (smtlib1 || free_vars.empty()) {
    out << label;
    return;
  }
  out << "(" << label;
  for (const Symbol* v : free_vars) {
    out << " " << to_smtlib(v);
  }
  out << ")";
}

// The texts of the children are finished before this is called, and each may be a full term or a
// label, so nothing is walked here. An annotated term is wrapped as (! term :key value).
void SmtLibTermPrinter::print_term_and_children(std::ostream& out, const Term_* t,
                                                const std::vector<std::string>& child_texts) {
  const Symbol* s = t->get_symbol();
  const Annotations::mapped_type* notes = nullptr;
  if (!smtlib1 && annotations) {
    auto it = annotations->find(t);
    if (it != annotations->end()) {
      notes = &it->second;
      out << "(! ";
    }
  }
  std::string head = to_smtlib(s);
  if (s->get_arity() > 0) {
    out << "(";
  }
  out << head;
  const Type* bound = nullptr;
  // Child 0 of a quantifier is its variable and child 1 its body. The variable needs its sort
  // beside it, which is why the general argument loop cannot write this form.
  if (mgr->is_quantifier(s, &bound)) {
    out << " ((" << child_texts[0] << " " << to_smtlib(bound) << ")) " << child_texts[1] << ")";
  } else if (s->get_arity() > 0) {
    // The symbol relates two integers whose difference is divisible by k, while divisible takes
    // one argument. The arguments are therefore put inside a subtraction: a and b with k = 3 give
    // ((_ divisible 3) (- a b)).
    bool congruence = mgr->get_tag(s) == SymbolTag::INT_MOD_CONGR;
    if (congruence) {
      out << " (-";
    }
    for (std::size_t i = 0; i < t->get_arity(); ++i) {
      // Version 2 does not mix Int and Real without a conversion, so an Int argument in a Real
      // position is wrapped: x + y with an Int x becomes (+ (to_real x) y). Argument i is matched
      // with component i + 1 of the function type.
      if (!smtlib1 && s->get_type()->get_component(i + 1) == mgr->get_real_type() &&
          t->get_child(i)->get_symbol()->get_output_type() == mgr->get_int_type()) {
        out << " (to_real " << child_texts[i] << ")";
      } else {
        out << " " << child_texts[i];
      }
    }
    if (congruence) {
      out << ")";
    }
    out << ")";
  }
  if (notes) {
    for (const auto& [key, value] : *notes) {
      out << " :" << key << " " << value;
    }
    out << ")";
  }
}

// Opens a definition that print_define_end finishes after the caller has written the body. In
// commands mode it is a complete define-fun with the free variables as parameters; otherwise it is
// a let that stays open around all that follows.
void SmtLibTermPrinter::print_define_start(std::ostream& out, const std::string& label, const Term_* t) {
  if (commands_mode()) {
    out << "(define-fun " << label << " (";
    auto it = free_var_map.find(t);
    if (it != free_var_map.end()) {
      print_free_variable_list(out, t, it->second);
    }
    out << ") " << to_smtlib(t->get_symbol()->get_output_type()) << " ";
    return;
  }
  // A let at the outside of a formula cannot mention a variable bound further in. print_atom puts
  // such lets inside the quantifier instead, and it empties free_var_map first so that this check
  // does not stop them.
  if (!smtlib1 && !use_defines) {
    auto it = free_var_map.find(t);
    if (it != free_var_map.end() && !it->second.empty()) {
      throw error("printing without use-defines is not supported for quantified formulas");
    }
  }
  if (smtlib1) {
    out << (t->get_symbol()->get_output_type() == mgr->get_bool_type() ? "(flet (" : "(let (");
  } else {
    out << "(let ((";
  }
  out << label << " ";
  // Paid back later by print_end, or by the CLOSE step of do_print_atom for a let inside a
  // quantifier.
  ++open_lets;
}

void SmtLibTermPrinter::print_free_variable_list(std::ostream& out, const Term_*,
                                                 const std::vector<const Symbol*>& vars) {
  for (std::size_t i = 0; i < vars.size(); ++i) {
    out << (i ? " " : "") << "(" << to_smtlib(vars[i]) << " " << to_smtlib(vars[i]->get_type()) << ")";
  }
}

void SmtLibTermPrinter::print_define_end(std::ostream& out, const Term_*) {
  if (commands_mode()) {
    out << ")\n";
    return;
  }
  // Closes the binding, and in version 2 also the list around it, as in (let ((a t)) body). The
  // let itself stays open, because the text that uses the label goes inside it.
  out << (smtlib1 ? ")" : "))") << (line_breaks ? "\n" : " ");
}

void SmtLibTermPrinter::print_formula_term(std::ostream& out, const std::string& text, const Term_*) {
  if (smtlib1) {
    if (line_breaks) {
      out << "\n" << text << "\n";
    } else {
      out << text;
    }
    return;
  }
  // The definitions were commands of their own, so the assert that print_define_section_start left
  // out begins here.
  if (commands_mode()) {
    out << (annotation_suffix.empty() ? "(assert " : "(assert (! ");
  }
  out << text;
}

void SmtLibTermPrinter::print_end(std::ostream& out) {
  // Closing goes from the inside out: the lets, then the annotation with the parenthesis of its (!
  // form, then the assert. Two open lets and the suffix :named a give ")) :named a))".
  out << std::string(static_cast<std::size_t>(open_lets), ')');
  open_lets = 0;
  if (smtlib1) {
    if (!single_term) {
      out << "\n)\n";
    }
    return;
  }
  if (!single_term || api_trace) {
    if (!annotation_suffix.empty()) {
      out << " " << annotation_suffix << ")";
    }
    out << ")";
  }
  if (line_breaks) {
    out << "\n";
  }
}

void SmtLibTermPrinter::print_single_term(std::ostream& out, const Term_* t, bool flag) {
  // single_term turns off the header, the declarations and the closing of a benchmark, which
  // leaves the bare term. flag decides whether line breaks are written.
  Restore<bool> single(single_term, true);
  Restore<bool> breaks(line_breaks, flag);
  print_formula(out, t);
}

// ------------------------------------------------------- lists and traces

void SmtLib2TermPrinter::print_terms(std::ostream& out, const std::vector<const Term_*>& terms) {
  // Gathered over all terms before anything is written, since the declarations must come ahead of
  // the first definition that uses them.
  SymbolSet symbols;
  TypeSet types;
  for (const Term_* t : terms) {
    collect_symbols_and_types(mgr, t, symbols, types);
  }
  print_start(out);
  for (const Type* ty : types) {
    print_type_declaration(out, ty);
  }
  for (const Symbol* s : symbols) {
    print_symbol_declaration(out, s);
  }
  print_define_section_start(out);
  // One cache serves the whole list, so a term that was given a label can be referred to by that
  // label from later terms.
  TextCache cache;
  for (const Term_* t : terms) {
    std::string text = do_print_term(out, t, cache);
    std::string label;
    get_define_label(t, label);
    // An unannotated constant has no label: it needs no define.
    if (label.empty() || label == text) {
      continue;
    }
    print_define_start(out, label, t);
    out << text;
    print_define_end(out, t);
    cache[t] = label;
  }
  // The terms appear as definitions and are not asserted. The formula is just true, which gives
  // the lets a body and the script an assertion.
  print_formula_term(out, "true", mgr->get_true_term());
  print_define_section_end(out);
  print_end(out);
}

void SmtLib2TermPrinter::apitracer_print_term(std::ostream& out, const Term_* t, const std::string& annotation) {
  Restore<bool> single(single_term, true);
  Restore<bool> trace(api_trace, true);
  Restore<std::string> suffix(annotation_suffix, annotation);
  // Let labels end with the assert that holds them, so a cached one would be unbound in the next
  // command. Labels made by define-fun stay valid for later commands, and the cache is kept for
  // them.
  if (!use_defines) {
    trace_cache.clear();
  }
  print_define_section_start(out);
  std::string text = do_print_term(out, t, trace_cache);
  print_formula_term(out, text, t);
  print_end(out);
}

// ------------------------------------------------------------ single terms

namespace {

// Arithmetic, bit-vector arithmetic and floating-point arithmetic terms are
// cheap to repeat, so they are bound only when used four times or more.
bool bound_when_used_often(SymbolTag::tag tag) {
  switch (tag) {
    case SymbolTag::PLUS:
    case SymbolTag::TIMES:
    case SymbolTag::DIVIDE:
    case SymbolTag::FLOOR:
    case SymbolTag::BV_NEG:
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB:
    case SymbolTag::BV_MUL:
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_SDIV:
    case SymbolTag::BV_UREM:
    case SymbolTag::BV_SREM:
    case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR:
    case SymbolTag::BV_ASHR:
    case SymbolTag::BV_ROL:
    case SymbolTag::BV_ROR:
    case SymbolTag::BV_ZEXT:
    case SymbolTag::BV_SEXT:
    case SymbolTag::FP_NEG:
    case SymbolTag::FP_ADD:
    case SymbolTag::FP_SUB:
    case SymbolTag::FP_MUL:
    case SymbolTag::FP_DIV:
    case SymbolTag::FP_SQRT:
    case SymbolTag::FP_ABS:
    case SymbolTag::FP_MIN:
    case SymbolTag::FP_MAX:
    case SymbolTag::FP_CAST:
    case SymbolTag::FP_ROUND_TO_INT:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV:
    case SymbolTag::FP_TO_SBV:
    case SymbolTag::FP_TO_UBV:
    case SymbolTag::FP_AS_IEEEBV:
      return true;
    // Terms with other tags, such as ite or select, are bound from their second use on.
    default:
      return false;
  }
}

class CountCallback {
 public:
  explicit CountCallback(hsh::HashMap<const Term_*, unsigned>& counts) : counts_(counts) {}

  int visit(const Term_* u, bool preorder) {
    // Counts how often a term stands as an argument, so both places in (f a a) count for a.
    // Counting on the way down alone keeps each parent from being counted twice. The term being
    // printed is nobody's argument, so it gets no count and no label.
    if (preorder) {
      for (const Term_* a : *u) {
        ++counts_[a];
      }
    }
    return 2;
  }

 private:
  hsh::HashMap<const Term_*, unsigned>& counts_;
};

// The order of bindings rests on a subterm having a smaller id than the terms built from it:
// sorted this way, a let is open before another let uses its label.
bool by_id(const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); }

}  // namespace

// Writes one term without header or declarations. With share set, subterms that are used
// repeatedly are bound by lets: those without free variables at the front, the others inside the
// quantifier that binds their variable. Without it each use is written in full.
void SmtLibTermPrinter::print_atom(std::ostream& out, const Term_* t, bool share) {
  Restore<bool> single(single_term, true);
  Restore<bool> breaks(line_breaks, false);
  struct Cleanup {
    SmtLibTermPrinter* p;
    ~Cleanup() {
      p->free_var_set_map.clear();
      p->open_lets = 0;
    }
  } cleanup{this};
  // A print left by an exception may have left lets open and free
  // variables of another term behind: neither belongs to this term.
  open_lets = 0;
  free_var_map.clear();
  hsh::HashMap<const Term_*, std::string> labels;
  if (share) {
    hsh::HashMap<const Term_*, unsigned> counts;
    CountCallback cb(counts);
    TermVisitor<CountCallback> walk(&cb, true);
    walk.visit(t, false);
    std::vector<const Term_*> selected;
    for (const auto& [c, n] : counts) {
      // A bvadd used three times is written out three times, while a select used twice gets a
      // label. Terms without arguments are never bound, since a label would be no shorter.
      if (n >= 2 && c->get_arity() > 0 && (n >= 4 || !bound_when_used_often(mgr->get_tag(c->get_symbol())))) {
        selected.push_back(c);
      }
    }
    std::sort(selected.begin(), selected.end(), by_id);
    if (!selected.empty()) {
      free_var_set_map = mgr->get_free_variable_set_map(t);
    }
    for (const Term_* c : selected) {
      std::string label;
      get_define_label(c, label);
      // All chosen terms get a label here, but a term with free variables gets no let yet:
      // do_print_atom writes it at the end of the quantifier concerned. Setting the label before
      // the body is printed does no harm, as the root of a print is always written out in full.
      labels[c] = label;
      auto fv = free_var_set_map.find(c);
      if (fv == free_var_set_map.end() || fv->second.empty()) {
        print_define_start(out, label, c);
        do_print_atom(c, out, labels);
        print_define_end(out, c);
      }
    }
  }
  do_print_atom(t, out, labels);
  print_end(out);
}

// Each step writes a piece or pushes further steps. The step pushed last runs first, so the pushes
// below stand in the reverse of the order in which the text appears.
void SmtLibTermPrinter::do_print_atom(const Term_* root, std::ostream& out,
                                      hsh::HashMap<const Term_*, std::string>& labels) {
  // An explicit stack of pending steps keeps the depth of a term off the
  // call stack. A quantifier's body is written into a buffer of its own,
  // since the bindings that depend on its variable go before the body.
  enum Kind { TERM, ARG, TEXT, DEFINE_START, DEFINE_END, QUANTIFIER_END, CLOSE, UNLABEL };
  // text holds literal output, or the label for DEFINE_START. n is the argument index for ARG and
  // the number of lets to close for CLOSE.
  struct Step {
    Kind kind;
    const Term_* term;
    std::string text;
    std::size_t n;
  };
  std::vector<Step> todo{{TERM, root, std::string(), 0}};
  // One buffer for each quantifier whose body is being written, with cur pointing at the innermost
  // one or at out. Holding the streams by pointer keeps their addresses fixed when the vector
  // grows.
  std::vector<std::unique_ptr<std::ostringstream>> buffers;
  std::ostream* cur = &out;
  while (!todo.empty()) {
    // Moved out before the pop because the cases below push onto the same vector, which may move
    // its elements.
    Step step = std::move(todo.back());
    todo.pop_back();
    switch (step.kind) {
      case TEXT:
        *cur << step.text;
        break;
      case DEFINE_START:
        print_define_start(*cur, step.text, step.term);
        break;
      case DEFINE_END:
        print_define_end(*cur, step.term);
        break;
      case UNLABEL:
        labels.erase(step.term);
        break;
      case CLOSE:
        *cur << std::string(step.n, ')') << ")";
        // These lets were counted by print_define_start and are closed here, so they must not be
        // closed again by print_end. The extra parenthesis written above belongs to the
        // quantifier.
        open_lets -= static_cast<int>(step.n);
        break;
      case ARG: {
        const Term_* u = step.term;
        const Term_* a = u->get_child(step.n);
        // The same conversion as in print_term_and_children: an Int argument in a Real position
        // gets to_real.
        bool to_real = !smtlib1 && u->get_symbol()->get_type()->get_component(step.n + 1) == mgr->get_real_type() &&
                       a->get_symbol()->get_output_type() == mgr->get_int_type();
        *cur << (to_real ? " (to_real " : " ");
        if (to_real) {
          todo.push_back({TEXT, nullptr, ")", 0});
        }
        // Labels are looked up for arguments and not in the TERM case. That is how the body of a
        // binding is written out in full instead of as its own label.
        auto label = labels.find(a);
        if (label != labels.end()) {
          *cur << label->second;
        } else {
          todo.push_back({TERM, a, std::string(), 0});
        }
        break;
      }
      case TERM: {
        const Term_* u = step.term;
        const Symbol* s = u->get_symbol();
        std::string head = to_smtlib(s);
        if (s->get_arity() > 0) {
          *cur << "(";
        }
        *cur << head;
        const Type* bound = nullptr;
        if (mgr->is_quantifier(s, &bound)) {
          *cur << " ((" << to_smtlib(u->get_child(0)->get_symbol()) << " " << to_smtlib(bound) << ")) ";
          buffers.push_back(std::make_unique<std::ostringstream>());
          cur = buffers.back().get();
          // Pushed below the body, so it runs when the body is complete in its buffer.
          todo.push_back({QUANTIFIER_END, u, std::string(), 0});
          todo.push_back({TERM, u->get_child(1), std::string(), 0});
          break;
        }
        if (s->get_arity() == 0) {
          break;
        }
        todo.push_back({TEXT, nullptr, ")", 0});
        bool congruence = mgr->get_tag(s) == SymbolTag::INT_MOD_CONGR;
        if (congruence) {
          todo.push_back({TEXT, nullptr, ")", 0});
        }
        // Pushed from last to first, which leaves argument 0 on top. The closing parentheses were
        // pushed before and so come out after all arguments.
        for (std::size_t i = u->get_arity(); i-- > 0;) {
          todo.push_back({ARG, u, std::string(), i});
        }
        if (congruence) {
          *cur << " (-";
        }
        break;
      }
      case QUANTIFIER_END: {
        const Symbol* v = step.term->get_child(0)->get_symbol();
        // Taken before the pop, which destroys the stream. cur must be set again afterwards
        // because it still points into it.
        std::string body = buffers.back()->str();
        buffers.pop_back();
        cur = buffers.empty() ? &out : static_cast<std::ostream*>(buffers.back().get());
        // Bindings by ascending id, so that a binding is written before
        // any other binding whose body uses its label.
        std::vector<const Term_*> inner;
        for (const auto& entry : labels) {
          auto fv = free_var_set_map.find(entry.first);
          // Picks the labels whose term depends on the variable bound here. Labels that depend on
          // outer variables alone stay in the table for a quantifier further out.
          if (fv != free_var_set_map.end() && fv->second.count(v)) {
            inner.push_back(entry.first);
          }
        }
        std::sort(inner.begin(), inner.end(), by_id);
        // Output order is the lets, the body, then the closing parentheses. If f(x) has id 7 and
        // is used twice under x, the result is (forall ((x Int)) (let ((.def_7 (f x))) (p .def_7
        // .def_7))).
        todo.push_back({CLOSE, nullptr, std::string(), inner.size()});
        todo.push_back({TEXT, nullptr, body, 0});
        // The labels stay until the bindings are written: a later binding
        // of this quantifier refers to an earlier one by its label.
        for (const Term_* w : inner) {
          // Outside this quantifier the lets are closed, so a label left in the table would be
          // written where nothing binds it.
          todo.push_back({UNLABEL, w, std::string(), 0});
        }
        // Going from the highest id down puts the binding with the lowest id on top of the stack,
        // so it is written first.
        for (std::size_t i = inner.size(); i-- > 0;) {
          todo.push_back({DEFINE_END, inner[i], std::string(), 0});
          todo.push_back({TERM, inner[i], std::string(), 0});
          todo.push_back({DEFINE_START, inner[i], labels[inner[i]], 0});
        }
        break;
      }
    }
  }
}

}  // namespace zolt
