// Copying terms, symbols and types from another term manager: built-in
// symbols are made anew from their operator and parameters, user symbols are
// found or declared by name and type, numerals by value, types by structure.

#include "smt/terms/termmanager.h"
#include "smt/terms/termvisitor.h"

namespace zolt {

namespace {

using WidthRecogniser = bool (TermManager::*)(const Symbol*, unsigned long*) const;
using WidthMaker = const Symbol* (TermManager::*)(unsigned long);
using AmountRecogniser = bool (TermManager::*)(const Symbol*, unsigned long*, unsigned long*) const;
using AmountMaker = const Symbol* (TermManager::*)(unsigned long, unsigned long);

// One row pairs the recogniser that reads an operator's width from the source with the maker that
// builds the same operator in the destination. They are member pointers rather than bound calls
// because the two run on different managers. A new operator keyed by one width needs a row here,
// or copy_parametric falls through to copying it by name.
struct WidthOperator {
  SymbolTag::tag tag;
  WidthRecogniser recognise;
  WidthMaker make;
};

// The recogniser writes the amount and then the width, and the maker takes them in the same order.
// Both are plain unsigned numbers, so the compiler would not notice a swap.
struct AmountOperator {
  SymbolTag::tag tag;
  AmountRecogniser recognise;
  AmountMaker make;
};

// The bit-vector operators and integer conversions keyed by one width.
const WidthOperator width_operators[] = {
    {SymbolTag::BV_NOT, &TermManager::is_bv_not, &TermManager::make_bv_not_symbol},
    {SymbolTag::BV_AND, &TermManager::is_bv_and, &TermManager::make_bv_and_symbol},
    {SymbolTag::BV_OR, &TermManager::is_bv_or, &TermManager::make_bv_or_symbol},
    {SymbolTag::BV_XOR, &TermManager::is_bv_xor, &TermManager::make_bv_xor_symbol},
    {SymbolTag::BV_ULT, &TermManager::is_bv_ult, &TermManager::make_bv_ult_symbol},
    {SymbolTag::BV_SLT, &TermManager::is_bv_slt, &TermManager::make_bv_slt_symbol},
    {SymbolTag::BV_ULE, &TermManager::is_bv_ule, &TermManager::make_bv_ule_symbol},
    {SymbolTag::BV_SLE, &TermManager::is_bv_sle, &TermManager::make_bv_sle_symbol},
    {SymbolTag::BV_COMP, &TermManager::is_bv_comp, &TermManager::make_bv_comp_symbol},
    {SymbolTag::BV_NEG, &TermManager::is_bv_neg, &TermManager::make_bv_neg_symbol},
    {SymbolTag::BV_ADD, &TermManager::is_bv_add, &TermManager::make_bv_add_symbol},
    {SymbolTag::BV_SUB, &TermManager::is_bv_sub, &TermManager::make_bv_sub_symbol},
    {SymbolTag::BV_MUL, &TermManager::is_bv_mul, &TermManager::make_bv_mul_symbol},
    {SymbolTag::BV_UDIV, &TermManager::is_bv_udiv, &TermManager::make_bv_udiv_symbol},
    {SymbolTag::BV_SDIV, &TermManager::is_bv_sdiv, &TermManager::make_bv_sdiv_symbol},
    {SymbolTag::BV_UREM, &TermManager::is_bv_urem, &TermManager::make_bv_urem_symbol},
    {SymbolTag::BV_SREM, &TermManager::is_bv_srem, &TermManager::make_bv_srem_symbol},
    {SymbolTag::BV_LSHL, &TermManager::is_bv_lshl, &TermManager::make_bv_lshl_symbol},
    {SymbolTag::BV_LSHR, &TermManager::is_bv_lshr, &TermManager::make_bv_lshr_symbol},
    {SymbolTag::BV_ASHR, &TermManager::is_bv_ashr, &TermManager::make_bv_ashr_symbol},
    {SymbolTag::INT_FROM_UBV, &TermManager::is_int_from_ubv, &TermManager::make_int_from_ubv_symbol},
    {SymbolTag::INT_FROM_SBV, &TermManager::is_int_from_sbv, &TermManager::make_int_from_sbv_symbol},
    {SymbolTag::INT_TO_BV, &TermManager::is_int_to_bv, &TermManager::make_int_to_bv_symbol},
};

// Rotations and extensions: an amount and the operand width.
const AmountOperator amount_operators[] = {
    {SymbolTag::BV_ROL, &TermManager::is_bv_rotate_left, &TermManager::make_bv_rotate_left_symbol},
    {SymbolTag::BV_ROR, &TermManager::is_bv_rotate_right, &TermManager::make_bv_rotate_right_symbol},
    {SymbolTag::BV_ZEXT, &TermManager::is_bv_zero_extend, &TermManager::make_bv_zero_extend_symbol},
    {SymbolTag::BV_SEXT, &TermManager::is_bv_sign_extend, &TermManager::make_bv_sign_extend_symbol},
};

using FormatRecogniser = bool (TermManager::*)(const Symbol*, std::size_t*, std::size_t*) const;
using FormatMaker = const Symbol* (TermManager::*)(std::size_t, std::size_t);
using ConversionRecogniser = bool (TermManager::*)(const Symbol*, std::size_t*, std::size_t*, std::size_t*) const;
using ConversionMaker = const Symbol* (TermManager::*)(std::size_t, std::size_t, std::size_t);

// A separate row type is needed although it also carries two numbers: these functions take
// std::size_t, and a pointer to std::size_t is not interchangeable with one to unsigned long on
// every platform.
struct FormatOperator {
  SymbolTag::tag tag;
  FormatRecogniser recognise;
  FormatMaker make;
};

// The three numbers are passed through without being interpreted, so a row is right only if its
// recogniser and maker agree on their order.
struct ConversionOperator {
  SymbolTag::tag tag;
  ConversionRecogniser recognise;
  ConversionMaker make;
};

// The floating-point operators keyed by one format.
const FormatOperator format_operators[] = {
    {SymbolTag::FP_EQ, &TermManager::is_fp_equal, &TermManager::make_fp_equal_symbol},
    {SymbolTag::FP_LT, &TermManager::is_fp_lt, &TermManager::make_fp_lt_symbol},
    {SymbolTag::FP_LE, &TermManager::is_fp_le, &TermManager::make_fp_le_symbol},
    {SymbolTag::FP_NEG, &TermManager::is_fp_neg, &TermManager::make_fp_neg_symbol},
    {SymbolTag::FP_ADD, &TermManager::is_fp_add, &TermManager::make_fp_add_symbol},
    {SymbolTag::FP_SUB, &TermManager::is_fp_sub, &TermManager::make_fp_sub_symbol},
    {SymbolTag::FP_MUL, &TermManager::is_fp_mul, &TermManager::make_fp_mul_symbol},
    {SymbolTag::FP_DIV, &TermManager::is_fp_div, &TermManager::make_fp_div_symbol},
    {SymbolTag::FP_SQRT, &TermManager::is_fp_sqrt, &TermManager::make_fp_sqrt_symbol},
    {SymbolTag::FP_ABS, &TermManager::is_fp_abs, &TermManager::make_fp_abs_symbol},
    {SymbolTag::FP_MIN, &TermManager::is_fp_min, &TermManager::make_fp_min_symbol},
    {SymbolTag::FP_MAX, &TermManager::is_fp_max, &TermManager::make_fp_max_symbol},
    {SymbolTag::FP_ROUND_TO_INT, &TermManager::is_fp_round_to_int, &TermManager::make_fp_round_to_int_symbol},
    {SymbolTag::FP_AS_IEEEBV, &TermManager::is_fp_as_ieeebv, &TermManager::make_fp_as_ieeebv_symbol},
    {SymbolTag::FP_ISNAN, &TermManager::is_fp_isnan, &TermManager::make_fp_isnan_symbol},
    {SymbolTag::FP_ISINF, &TermManager::is_fp_isinf, &TermManager::make_fp_isinf_symbol},
    {SymbolTag::FP_ISZERO, &TermManager::is_fp_iszero, &TermManager::make_fp_iszero_symbol},
    {SymbolTag::FP_ISSUBNORMAL, &TermManager::is_fp_issubnormal, &TermManager::make_fp_issubnormal_symbol},
    {SymbolTag::FP_ISNORMAL, &TermManager::is_fp_isnormal, &TermManager::make_fp_isnormal_symbol},
    {SymbolTag::FP_ISNEG, &TermManager::is_fp_isneg, &TermManager::make_fp_isneg_symbol},
    {SymbolTag::FP_ISPOS, &TermManager::is_fp_ispos, &TermManager::make_fp_ispos_symbol},
    {SymbolTag::FP_FROM_IEEEBV, &TermManager::is_fp_from_ieeebv, &TermManager::make_fp_from_ieeebv_symbol},
};

// Conversions between floating point and bit-vectors: three numbers, read
// and made in the same order.
const ConversionOperator conversion_operators[] = {
    {SymbolTag::FP_FROM_SBV, &TermManager::is_fp_from_sbv, &TermManager::make_fp_from_sbv_symbol},
    {SymbolTag::FP_FROM_UBV, &TermManager::is_fp_from_ubv, &TermManager::make_fp_from_ubv_symbol},
    {SymbolTag::FP_TO_SBV, &TermManager::is_fp_to_sbv, &TermManager::make_fp_to_sbv_symbol},
    {SymbolTag::FP_TO_UBV, &TermManager::is_fp_to_ubv, &TermManager::make_fp_to_ubv_symbol},
};

// The work of one copy operation: what has been rebuilt so far, by source
// object. Lives for one public call.
class TermCopyCallback {
 public:
  TermCopyCallback(TermManager* dst, TypeUniverse* dst_types, const TermManager* src, const TypeUniverse* src_types,
                   const TermManager::TermMap& subst)
      : dst_(dst), dst_types_(dst_types), src_(src), src_types_(src_types), subst_(subst) {
    // The built-in types are entered beforehand, so that copy_type maps them straight to the
    // destination's own objects. The application marker matters for function types, whose first
    // component it is: the component-wise copy in rebuild_type then starts with the destination's
    // marker.
    type_copies_[src->get_bool_type()] = dst->get_bool_type();
    type_copies_[src->get_real_type()] = dst->get_real_type();
    type_copies_[src->get_int_type()] = dst->get_int_type();
    type_copies_[src->get_fprounding_type()] = dst->get_fprounding_type();
    type_copies_[src_types->get_application_type()] = dst_types->get_application_type();
  }

  // Called before and after a term's children. The first call only looks for a substitution; the
  // second builds the copy, and by then every child must have its entry in term_copies_.
  int visit(const Term_* u, bool preorder) {
    auto hit = subst_.find(u);
    if (preorder) {
      if (hit != subst_.end()) {
        // The replacement is stored as it is, neither copied nor searched for further
        // substitutions. It must therefore already be a term of the destination. Mapping x to g(x)
        // puts in one g and does not repeat. The children of u are not needed, since the
        // replacement stands for the whole subterm.
        term_copies_[u] = hit->second;
        return 1;
      }
      return 2;
    }
    // The entry was made on the first call; rebuilding u here would overwrite the replacement with
    // a plain copy.
    if (hit != subst_.end()) {
      return 2;
    }
    const Symbol* s = copy_symbol(u->get_symbol());
    args_.clear();
    for (const Term_* c : *u) {
      // The lookup is not tested, so it depends on children being finished before their parent.
      // Substituted children are found the same way, which is how a replacement gets into the
      // enclosing copy.
      args_.push_back(term_copies_.find(c)->second);
    }
    const Term_* copy = dst_->make_term(s, args_);
    term_copies_[u] = copy;
    return 2;
  }

  // Valid only for a term that has been visited with this callback, since a missing entry is not
  // tested for.
  const Term_* copy_of(const Term_* t) const { return term_copies_.find(t)->second; }

  const Symbol* copy_symbol(const Symbol* s) {
    auto hit = symbol_copies_.find(s);
    if (hit != symbol_copies_.end()) {
      return hit->second;
    }
    const Symbol* copy = rebuild_symbol(s);
    // Stored after the rebuild, so a symbol whose copy throws leaves no entry. Later occurrences
    // of the symbol skip the type copy and the name lookup altogether.
    symbol_copies_[s] = copy;
    return copy;
  }

  const Type* copy_type(const Type* t) {
    auto hit = type_copies_.find(t);
    if (hit != type_copies_.end()) {
      return hit->second;
    }
    const Type* copy = rebuild_type(t);
    // rebuild_type calls back into copy_type for component types and may insert into this map
    // meanwhile. The result is therefore stored by key and not through the iterator found earlier.
    type_copies_[t] = copy;
    return copy;
  }

 private:
  // Handles the built-in symbols whose parameters do not fit the tables: types, a modulus, or a
  // mix of numbers. The tag has already picked the operator, so the recognisers are called for the
  // parameters they write and their answers are not tested. Type parameters belong to the source
  // and must go through copy_type before a destination maker sees them.
  const Symbol* rebuild_symbol(const Symbol* s) {
    const Type* T = nullptr;
    const Type* E = nullptr;
    switch (src_->get_tag(s)) {
      case SymbolTag::EQ:
        src_->is_equality(s, &T);
        return dst_->make_equality_symbol(copy_type(T));
      case SymbolTag::ITE:
        src_->is_term_ite(s, &T);
        return dst_->make_term_ite_symbol(copy_type(T));
      case SymbolTag::INT_MOD_CONGR: {
        QNumber modulus;
        src_->is_int_modular_congruence(s, &modulus);
        return dst_->make_int_modular_congruence_symbol(modulus);
      }
      case SymbolTag::BV_CONCAT: {
        unsigned long w1 = 0, w2 = 0;
        src_->is_bv_concat(s, &w1, &w2);
        return dst_->make_bv_concat_symbol(w1, w2);
      }
      case SymbolTag::BV_EXTRACT: {
        unsigned long msb = 0, lsb = 0, w = 0;
        src_->is_bv_extract(s, &msb, &lsb, &w);
        return dst_->make_bv_extract_symbol(msb, lsb, w);
      }
      case SymbolTag::FP_CAST: {
        // A cast is keyed by two formats, hence four numbers, which is one more than the
        // conversion table can hold.
        std::size_t e = 0, m = 0, e2 = 0, m2 = 0;
        src_->is_fp_cast(s, &e, &m, &e2, &m2);
        return dst_->make_fp_cast_symbol(e, m, e2, m2);
      }
      case SymbolTag::ARRAY_READ:
        src_->is_array_read(s, &T, &E);
        // T is copied in a statement of its own because C++ leaves the order of argument
        // evaluation open. This way the first type is always made in the destination before the
        // second, here and in the two cases below.
        T = copy_type(T);
        return dst_->make_array_read_symbol(T, copy_type(E));
      case SymbolTag::ARRAY_WRITE:
        src_->is_array_write(s, &T, &E);
        T = copy_type(T);
        return dst_->make_array_write_symbol(T, copy_type(E));
      case SymbolTag::ARRAY_CONST:
        src_->is_array_const(s, &T, &E);
        T = copy_type(T);
        return dst_->make_array_const_symbol(T, copy_type(E));
      case SymbolTag::FORALL:
        src_->is_forall(s, &T);
        return dst_->make_forall_symbol(copy_type(T));
      case SymbolTag::EXISTS:
        src_->is_exists(s, &T);
        return dst_->make_exists_symbol(copy_type(T));
      default:
        // Reached by operators keyed only by numbers and by symbols with no case above, which
        // include the user's own.
        return copy_parametric(s);
    }
  }

  // Searches the tables for a row with the symbol's tag and lets its recogniser fetch the
  // parameters. For bvzext_4_8 the amount table yields k = 4 and w = 8, and the destination's
  // maker builds the same operator from them. Comparing tags first avoids a map lookup for every
  // row that cannot match.
  const Symbol* copy_parametric(const Symbol* s) {
    SymbolTag::tag tag = src_->get_tag(s);
    for (const WidthOperator& op : width_operators) {
      unsigned long w = 0;
      if (op.tag == tag && (src_->*op.recognise)(s, &w)) {
        return (dst_->*op.make)(w);
      }
    }
    for (const AmountOperator& op : amount_operators) {
      unsigned long k = 0, w = 0;
      if (op.tag == tag && (src_->*op.recognise)(s, &k, &w)) {
        return (dst_->*op.make)(k, w);
      }
    }
    for (const FormatOperator& op : format_operators) {
      std::size_t e = 0, m = 0;
      if (op.tag == tag && (src_->*op.recognise)(s, &e, &m)) {
        return (dst_->*op.make)(e, m);
      }
    }
    for (const ConversionOperator& op : conversion_operators) {
      std::size_t a = 0, b = 0, c = 0;
      if (op.tag == tag && (src_->*op.recognise)(s, &a, &b, &c)) {
        return (dst_->*op.make)(a, b, c);
      }
    }
    // No row accepted the symbol, so it is identified by its name and type instead.
    return copy_by_name(s);
  }

  // A symbol of the same name and the same (copied) type, or a new one. A
  // name the destination gives another type is refused: binding x:Real to
  // a destination x:Int would change the meaning of the copy.
  const Symbol* copy_by_name(const Symbol* s) {
    const char* name = s->get_name();
    Signature* sig = dst_->get_signature();
    const Symbol* found = sig->get_symbol(name);
    QNumber value;
    // Numerals are remade by value only when the destination has no symbol of that name. If it has
    // one, the type comparison below decides, as for other symbols.
    if (!found && src_->is_number(s, &value)) {
      unsigned long w = 0;
      // The value alone does not identify a bit-vector constant, so the width is taken from its
      // type: 5 in 8 bits goes through make_bv_number(5, 8), which also records the value in the
      // destination. Floating-point constants need their format for the same reason, and other
      // numbers are made from the value alone.
      if (src_->is_bv_type(s->get_output_type(), &w)) {
        return dst_->make_bv_number(value, w)->get_symbol();
      }
      std::size_t e = 0, m = 0;
      if (src_->is_fp_type(s->get_output_type(), &e, &m)) {
        return dst_->make_fp_bits_number(value, e, m)->get_symbol();
      }
      return dst_->make_number(value)->get_symbol();
    }
    // The type is translated first, because source and destination types are different objects and
    // the pointer comparison below makes sense only between two destination types.
    const Type* T = copy_type(s->get_type());
    if (found) {
      if (found->get_type() != T) {
        sig->add_symbol(name, T);  // throws: the name has another type there
      }
      return found;
    }
    if (name[0] == '\'') {
      // A bound variable: declared under its own name, as the
      // destination declares its own variables.
      return sig->add_symbol(name, T);
    }
    // An abstract constant has its own maker; make_symbol would take the name and type without
    // being told of that property.
    if (s->is_abstract_constant()) {
      return dst_->make_abstract_constant_symbol(name, T);
    }
    return dst_->make_symbol(name, T);
  }

  // The special shapes are tested before the general ones, and each goes through the destination's
  // own type maker. Only what remains is copied by name or component by component.
  const Type* rebuild_type(const Type* t) {
    const std::vector<const Type*>& comps = t->get_components();
    unsigned long w = 0;
    if (src_->is_bv_type(t, &w)) {
      // get_bv_type also registers the width type in the destination. Copying the pair by its
      // components would skip that step, and is_bv_type could then find no width for the copy.
      return dst_->get_bv_type(w);
    }
    if (comps.size() == 3 && comps[0] == src_->get_array_marker_type()) {
      // The index type is copied in a separate statement so that it always precedes the element
      // type.
      const Type* index = copy_type(comps[1]);
      return dst_->get_array_type(index, copy_type(comps[2]));
    }
    std::size_t e = 0, m = 0;
    if (src_->is_fp_type(t, &e, &m)) {
      return dst_->get_fp_type(e, m);
    }
    // Enumerations are tested ahead of simple types, since that branch carries over only the name
    // and would lose the values. The values travel as strings, so no source symbol reaches the
    // destination.
    hsh::HashSet<const Symbol*> values;
    if (src_->is_enum_type(t, &values)) {
      std::vector<std::string> names;
      names.reserve(values.size());
      for (const Symbol* v : values) {
        names.emplace_back(v->get_name());
      }
      return dst_->get_enum_type(t->get_name(), names);
    }
    if (t->is_simple()) {
      return dst_->get_simple_type(t->get_name(), false);
    }
    // Function types end up here. Their application marker was entered by the constructor, so it
    // translates like any other component, and the recursion handles nested types.
    std::vector<const Type*> copies;
    copies.reserve(comps.size());
    for (const Type* c : comps) {
      copies.push_back(copy_type(c));
    }
    return dst_types_->make_type(copies);
  }

  // None of the managers and universes is owned. New objects go to the destination, while the
  // source is only read through a const pointer.
  TermManager* dst_;
  TypeUniverse* dst_types_;
  const TermManager* src_;
  [[maybe_unused]] const TypeUniverse* src_types_;
  // Held by reference, so the caller's map must outlive this object. The public functions that
  // pass an empty map declare it before the callback for this reason.
  const TermManager::TermMap& subst_;
  // In this map and the two after it the keys belong to the source and the values to the
  // destination.
  TermManager::TermMap term_copies_;
  hsh::HashMap<const Type*, const Type*> type_copies_;
  hsh::HashMap<const Symbol*, const Symbol*> symbol_copies_;
  // Kept as a member so that its storage is reused from term to term. It holds one term's
  // arguments at a time, which works because copying a symbol or type does not touch it.
  TermManager::TermList args_;
};

}  // namespace

const Term_* TermManager::copy_term(const TermManager* source, const Term_* t) {
  // An empty map means that no lookup ever hits, so every subterm is rebuilt.
  TermMap none;
  return copy_term_with_subst(source, t, none);
}

// The keys of subst are source terms and its values terms of this manager. With x mapped to c,
// f(x) becomes f(c); if t itself is a key, its replacement is returned directly.
const Term_* TermManager::copy_term_with_subst(const TermManager* source, const Term_* t, const TermMap& subst) {
  TermCopyCallback cb(this, universe_, source, source->get_type_universe(), subst);
  TermVisitor<TermCopyCallback> visitor(&cb, true);
  visitor.visit(t, false);
  return cb.copy_of(t);
}

void TermManager::copy_terms(const TermManager* source, const TermList& in, TermList& out, bool use_shared_marks) {
  if (in.empty()) {
    return;
  }
  TermMap none;
  // One callback serves the whole list, so a subterm or symbol shared by several terms is rebuilt
  // once and then found in the maps.
  TermCopyCallback cb(this, universe_, source, source->get_type_universe(), none);
  TermVisitor<TermCopyCallback> visitor(&cb, true, use_shared_marks ? &visit_marks_ : nullptr);
  for (const Term_* t : in) {
    visitor.visit(t, true);
    // Copies are appended in the order of the input, and whatever out held before stays in front.
    // The two lists must be distinct, as one grows while the other is walked.
    out.push_back(cb.copy_of(t));
  }
}

void TermManager::copy_symbols(const TermManager* source, const SymbolList& in, SymbolList& out) {
  if (in.empty()) {
    return;
  }
  TermMap none;
  // Symbols need no term visitor, but the shared callback still lets them reuse type copies: two
  // functions over the same array type translate it once.
  TermCopyCallback cb(this, universe_, source, source->get_type_universe(), none);
  for (const Symbol* s : in) {
    out.push_back(cb.copy_symbol(s));
  }
}

void TermManager::copy_types(const TermManager* source, const TypeList& in, TypeList& out) {
  if (in.empty()) {
    return;
  }
  TermMap none;
  // The callback's constructor has already paired the built-in types, so those in the list come
  // back as this manager's own objects, and repeated types yield the same pointer.
  TermCopyCallback cb(this, universe_, source, source->get_type_universe(), none);
  for (const Type* t : in) {
    out.push_back(cb.copy_type(t));
  }
}

}  // namespace zolt
