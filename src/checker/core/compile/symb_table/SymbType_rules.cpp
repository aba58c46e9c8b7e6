// The type system's implicit conversions: assignment of a value to a
// symbol of another type, the greater of two types, the least type two
// types both convert into, and the passage between a type and the type of
// sets of its values. Types are shared and compared by identity.
#include "checker/core/compile/symb_table/symb_table.h"

#include "checker/core/utils/EnvObject.h"

namespace {

// Both ends must agree exactly: ranges of equal length such as 0..3 and 1..4 do not match. Call it
// only once both arguments are known to be arrays.
bool same_bounds(SymbType_ptr a, SymbType_ptr b) {
  return SymbType_get_array_lower_bound(a) == SymbType_get_array_lower_bound(b) &&
         SymbType_get_array_upper_bound(a) == SymbType_get_array_upper_bound(b);
}

}  // namespace

// The order of the tests matters: identity first, then a clock is replaced by the type of its
// values and the rules start over, then the kind of left decides. The relation has a direction:
// real takes integer, but integer does not take real. Both arguments must be shared instances,
// since the first test compares pointers.
SymbType_ptr SymbType_convert_right_to_left(SymbType_ptr left, SymbType_ptr right) {
  if (left == right) return left;
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(left);
  // a clock converts as the type of its values in the model's time domain
  if (SymbType_is_clock(left)) {
    // The answer is then the value type and not the clock type: in continuous time, a clock taking
    // an integer recurses as real taking integer and gives real. A time domain that is untimed or
    // unset ends in the fatal branch of SymbTablePkg_clock_inner_type.
    return SymbType_convert_right_to_left(SymbTablePkg_clock_inner_type(env), right);
  }
  if (SymbType_is_clock(right)) {
    return SymbType_convert_right_to_left(left, SymbTablePkg_clock_inner_type(env));
  }
  if (SymbType_is_real(left)) return SymbType_is_integer(right) ? left : nullptr;
  if (SymbType_is_int_symbolic_enum(left)) {
    return SymbType_is_integer(right) || SymbType_is_pure_symbolic_enum(right) ? left : nullptr;
  }
  if (SymbType_is_continuous(left)) {
    return SymbType_is_integer(right) || SymbType_is_real(right) ? left : nullptr;
  }
  if (SymbType_is_array(left) || SymbType_is_array(right)) {
    if (!SymbType_is_array(left) || !SymbType_is_array(right) || !same_bounds(left, right)) {
      return nullptr;
    }
    SymbType_ptr element =
        SymbType_convert_right_to_left(SymbType_get_array_subtype(left), SymbType_get_array_subtype(right));
    if (element == nullptr) return nullptr;
    // Going through the registry keeps identity: when array 0..3 of real takes array 0..3 of
    // integer, the element result is real, so the lookup hands back left itself.
    return SymbTablePkg_array_type(element, SymbType_get_array_lower_bound(left), SymbType_get_array_upper_bound(left));
  }
  if (SymbType_get_tag(left) == TAG_INTEGER_SYMBOLIC_SET) {
    return SymbType_is_set(right) ? left : nullptr;
  }
  return nullptr;
}

// The second direction is tried only when the first fails, so integer and real give real in either
// argument order.
SymbType_ptr SymbType_get_greater(SymbType_ptr a, SymbType_ptr b) {
  SymbType_ptr result = SymbType_convert_right_to_left(a, b);
  return result != nullptr ? result : SymbType_convert_right_to_left(b, a);
}

// Unlike SymbType_get_greater, this may answer with a type that is neither argument: integer and a
// pure symbolic enumeration meet in the integer-symbolic enumeration.
SymbType_ptr SymbType_get_minimal_common(SymbType_ptr a, SymbType_ptr b) {
  if (a == b) return a;
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(a);
  auto integer_or_real = [](SymbType_ptr t) { return SymbType_is_integer(t) || SymbType_is_real(t); };
  if (integer_or_real(a) && integer_or_real(b)) return SymbTablePkg_real_type(env);
  if ((SymbType_is_continuous(a) && SymbType_is_infinite_precision(b)) ||
      (SymbType_is_continuous(b) && SymbType_is_infinite_precision(a))) {
    return SymbTablePkg_continuous_type(env);
  }
  auto symbolic_mix = [](SymbType_ptr t) {
    return SymbType_is_integer(t) || SymbType_is_pure_symbolic_enum(t) || SymbType_is_int_symbolic_enum(t);
  };
  if (symbolic_mix(a) && symbolic_mix(b)) return SymbTablePkg_int_symbolic_enum_type(env);
  if ((SymbType_is_clock(a) && SymbType_is_infinite_precision(b)) ||
      (SymbType_is_clock(b) && SymbType_is_infinite_precision(a))) {
    // An integer result needs discrete time and an integer partner. A clock with an integer gives
    // integer in discrete time and real in continuous time; a clock with a real gives real in
    // both.
    const bool discrete = SymbType_is_integer(SymbTablePkg_clock_inner_type(env));
    return discrete && (SymbType_is_integer(a) || SymbType_is_integer(b)) ? SymbTablePkg_integer_type(env)
                                                                          : SymbTablePkg_real_type(env);
  }
  if (SymbType_is_array(a) || SymbType_is_array(b)) {
    if (!SymbType_is_array(a) || !SymbType_is_array(b) || !same_bounds(a, b)) return nullptr;
    SymbType_ptr element = SymbType_get_minimal_common(SymbType_get_array_subtype(a), SymbType_get_array_subtype(b));
    if (element == nullptr) return nullptr;
    return SymbTablePkg_array_type(element, SymbType_get_array_lower_bound(a), SymbType_get_array_upper_bound(a));
  }
  if (SymbType_is_set(a) || SymbType_is_set(b)) {
    SymbType_ptr real_set = SymbTablePkg_real_set_type(env);
    SymbType_ptr integer_set = SymbTablePkg_integer_set_type(env);
    // The real set is settled before the general answer below: it joins only with the integer set,
    // and with a symbolic set the result is null.
    if (a == real_set) return b == integer_set || b == real_set ? real_set : nullptr;
    if (b == real_set) return a == integer_set ? real_set : nullptr;
    return SymbTablePkg_integer_symbolic_set_type(env);
  }
  return nullptr;
}

SymbType_ptr SymbType_make_set_type(SymbType_ptr t) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(t);
  if (SymbType_is_boolean(t)) return SymbTablePkg_boolean_set_type(env);
  if (SymbType_is_integer(t)) return SymbTablePkg_integer_set_type(env);
  if (SymbType_is_real(t)) return SymbTablePkg_real_set_type(env);
  if (SymbType_is_pure_symbolic_enum(t)) return SymbTablePkg_symbolic_set_type(env);
  if (SymbType_is_int_symbolic_enum(t)) return SymbTablePkg_integer_symbolic_set_type(env);
  if (SymbType_is_set(t)) return t;
  return nullptr;
}

SymbType_ptr SymbType_make_from_set_type(SymbType_ptr t) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(t);
  switch (SymbType_get_tag(t)) {
    case TAG_BOOLEAN_SET:
      return SymbTablePkg_boolean_type(env);
    case TAG_INTEGER_SET:
      return SymbTablePkg_integer_type(env);
    case TAG_REAL_SET:
      return SymbTablePkg_real_type(env);
    case TAG_SYMBOLIC_SET:
      // What comes back is the shared enumeration with its representative values, so an
      // enumeration taken to its set type and back keeps its sort but loses its own values.
      return SymbTablePkg_pure_symbolic_enum_type(env);
    case TAG_INTEGER_SYMBOLIC_SET:
      return SymbTablePkg_int_symbolic_enum_type(env);
    default:
      return t;
  }
}
