// Types of declarations and the declaration of variables, functions,
// constants and array DEFINEs, arrays element by element.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/NFunction.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"

namespace {

// Turns parsed type expressions into SymbType objects and enters names with those types into a
// symbol layer. A caller first gets a type from Compile_InstantiateType, which may already declare
// enumeration values and the values of small ranges as constants, and then hands it to one of the
// declaring functions. Compile_DeclareVariable takes the type over and goes through arrays
// recursively; its folded variant records a large array as one entry. Names are resolved in their
// context and tested against the layer before anything is entered for them. Errors are raised
// through the environment's error manager and read the global marvo_yylineno, so line changes are
// scoped.
NodeMgr_ptr decl_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }

// The getter comes in as a function pointer, so one test covers the options used here; an
// environment with no options handler counts as having the option off.
bool option_set(MarvoEnv_ptr env, bool (*get)(OptsHandler_ptr)) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  return opts != nullptr && get(opts);
}

// Sets the global parser line for one scope and puts the old one back on every exit, also when an
// error unwinds through it. Copying is disabled because a second copy would restore the line at
// the wrong moment.
struct DeclLineGuard {
  int saved;
  explicit DeclLineGuard(int line) : saved(marvo_yylineno) { marvo_yylineno = line; }
  ~DeclLineGuard() { marvo_yylineno = saved; }
  DeclLineGuard(const DeclLineGuard&) = delete;
  DeclLineGuard& operator=(const DeclLineGuard&) = delete;
};

// The largest declarations made symbol by symbol: every value of a range
// becomes a constant and every element of an array a variable, so a size
// beyond these (taken from the user's text) is refused before anything is
// made.
constexpr long long kMaxRangeValues = 1LL << 20;
constexpr long long kMaxArrayElements = 1LL << 20;

// The report of a declaration too large, headed by the file and the line
// of the declaration.
[[noreturn]] void refuse_size(MarvoEnv_ptr env, const char* what, node_ptr name, long long size, const char* unit,
                              long long limit, const char* advice) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // Text printed between this call and ErrorMgr_finish_parsing_err belongs to one report. The
  // finishing call must not return, as the function is declared noreturn.
  ErrorMgr_start_parsing_err(errmgr);
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                         "%s '%N' has %lld %s, more than the %lld allowed%s", what, name, size, unit, limit, advice);
  ErrorMgr_finish_parsing_err(errmgr);
}

// The number of variables an array type stands for: its elements, each
// counted as the elements of its own array type.
long long array_leaves(SymbType_ptr type) {
  // A non-array ends the recursion and counts as one variable.
  if (!SymbType_is_array(type)) return 1;
  // Widened before the subtraction, because bounds near both ends of int would overflow a 32-bit
  // difference.
  const long long count =
      static_cast<long long>(SymbType_get_array_upper_bound(type)) - SymbType_get_array_lower_bound(type) + 1;
  // For array 0..2 of array 1..4 of boolean, the outer count is 3 and the inner call gives 4 * 1,
  // so the result is 12.
  return count * array_leaves(SymbType_get_array_subtype(type));
}

// The bits of one word element of an array type (1 for other elements).
long long array_leaf_width(SymbType_ptr type) {
  while (SymbType_is_array(type)) type = SymbType_get_array_subtype(type);
  // The width is kept at 1 or more, so that multiplying by it can't turn a number of elements into
  // zero or a negative number.
  return SymbType_is_word(type) ? std::max(1, SymbType_get_word_width(type)) : 1;
}

// Uses the shared node for a value, so an index built here is the same pointer as one built
// elsewhere for the same number, and element names can be matched by pointer.
node_ptr declare_number(MarvoEnv_ptr env, int value) {
  return NodeMgr_find_node(decl_nodes(env), NUMBER, NODE_FROM_INT(value), Nil);
}

// The NUMBER a bound or width stands for in the context, or null.
node_ptr constant_number(SymbTable_ptr st, node_ptr e, node_ptr context) {
  // The resolver also returns word constants as numbers; the type test lets only plain NUMBER
  // nodes through, since the callers read the result with node_get_int.
  node_ptr n = CompileFlatten_resolve_number(st, e, context);
  return n != Nil && node_get_type(n) == NUMBER ? n : Nil;
}

// Looks at the last component of a dotted name only, and compares its text once it is known to be
// an ATOM, whose car holds the string. enum_values uses it to let this one variable have dotted
// values.
bool is_process_selector(node_ptr name) {
  node_ptr last = name;
  if (last != Nil && node_get_type(last) == DOT) last = cdr(last);
  if (last == Nil || node_get_type(last) != ATOM) return false;
  const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(last)));
  return text != nullptr && std::string(text) == "_process_selector_";
}

// One test for both arguments and return type; a null type is refused as well, so callers need no
// check of their own.
bool allowed_in_function(SymbType_ptr t) {
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_real(t) ||
                          SymbType_is_signed_word(t) || SymbType_is_unsigned_word(t));
}

[[noreturn]] void function_type_error(MarvoEnv_ptr env, node_ptr name, const char* message) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  ErrorMgr_start_parsing_err(errmgr);
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "Declaration of function '%N':\n",
                         name);
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s", message);
  ErrorMgr_finish_parsing_err(errmgr);
}

// A top-level name whose last component is a constant already.
void check_not_ambiguous(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name) {
  // Variables at top level are named DOT(Nil, x), while constants are entered under the bare x.
  // The layer would see two different names, so the bare component has to be tested separately.
  if (name != Nil && node_get_type(name) == DOT && car(name) == Nil &&
      !SymbLayer_can_declare_constant(layer, cdr(name))) {
    ErrorMgr_error_ambiguous(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)), name);
  }
}

[[noreturn]] void refuse(SymbTable_ptr st, node_ptr name) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
  // The parameter test comes first because it gives the more exact message; any other taken name
  // is reported as a redefinition.
  if (SymbTable_is_symbol_parameter(st, name)) ErrorMgr_error_shadowing(errmgr, name);
  ErrorMgr_error_redefining(errmgr, name);
}

// The values of an enumeration, checked and declared.
node_ptr enum_values(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr type) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  // The normalised list comes out in the reverse order of the parsed one, and this reversed list
  // is what the enumeration type is built from.
  node_ptr values = CompileFlatten_normalise_value_list(env, car(type));
  for (node_ptr l = values; l != Nil; l = cdr(l)) {
    node_ptr v = car(l);
    const int kind = v != Nil ? node_get_type(v) : 0;
    if (kind == DOT && !is_process_selector(name)) {
      // Must be set before the report: the value's own line is used if it has one, otherwise the
      // line of its list cell.
      DeclLineGuard line(node_get_lineno(v) != 0 ? node_get_lineno(v) : node_get_lineno(l));
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "unexpected \".\" in a costant name \n");
    }
    if (kind == TRUE || kind == FALSE) ErrorMgr_error_invalid_enum_value(MarvoEnv_get_error_mgr(env), v);
  }
  // Declared only after the loop has accepted all the values, so a bad value late in the list
  // leaves no constants of this enumeration behind.
  flatten_declare_constants_within_list(st, layer, values);
  return values;
}

}  // namespace

// Builds a new type that the caller has to hand over or destroy. The name serves messages and the
// process selector test and is not declared here, but the constants of enumerations and small
// ranges are entered in the layer as a side effect. Bounds and widths are evaluated in the given
// context. Array, word array and function types call this function again for their parts.
SymbType_ptr Compile_InstantiateType(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr type,
                                     node_ptr context) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  NodeMgr_ptr nodes = decl_nodes(env);
  // Reports below name the declaration's line. The array case overwrites the global with a bound's
  // line, and this guard undoes that too.
  DeclLineGuard line(node_get_lineno(type));
  // The wrapper carries no information for the type itself; it is removed before the kind is read,
  // or the switch would end in its default.
  if (node_get_type(type) == NONCONTINUOUS) type = car(type);
  const int kind = node_get_type(type);
  switch (kind) {
    case BOOLEAN:
      return SymbType_create(env, TAG_BOOLEAN, Nil);
    case CLOCK:
      return SymbType_create(env, TAG_CLOCK, Nil);
    case INT:
      return SymbType_create(env, TAG_INTEGER, Nil);
    case REAL:
      return SymbType_create(env, TAG_REAL, Nil);
    case CONTINUOUS:
      return SymbType_create(env, TAG_CONTINUOUS, Nil);
    case SCALAR:
      return SymbType_create(env, TAG_ENUM, enum_values(st, layer, name, type));
    case TWODOTS: {
      node_ptr low = constant_number(st, car(type), context);
      node_ptr high = constant_number(st, cdr(type), context);
      // A bound that doesn't reduce to a plain number, such as one naming a variable, is refused
      // here, so the reads below have real NUMBER nodes.
      if (low == Nil || high == Nil) ErrorMgr_error_invalid_subrange(errmgr, type);
      const int l = node_get_int(low);
      const int u = node_get_int(high);
      // Equal bounds are allowed: 4..4 is a range of one value, while 5..4 is refused.
      if (u < l) ErrorMgr_error_empty_range(errmgr, name, l, u);
      const long long values = static_cast<long long>(u) - l + 1;
      // The limit itself is accepted: 0..1048575 has 1048576 values and passes, 0..1048576 has one
      // more and is refused.
      if (values > kMaxRangeValues) {
        refuse_size(env, "the range of", name, values, "values", kMaxRangeValues,
                    ":\nan unbounded integer type, or a word type, with the SMT engines takes such values");
      }
      // A range keeps its bounds. A small one declares its values as
      // constants, as a listed enumeration does; a larger one makes them
      // only where a consumer enumerates them (an unused port of a million
      // values costs nothing).
      SymbType_ptr range = SymbType_create_range(env, l, u);
      if (!SymbType_is_large_range(range)) {
        flatten_declare_constants_within_list(st, layer, SymbType_get_enum_type_values(range));
      }
      return range;
    }
    case UNSIGNED_WORD:
    case SIGNED_WORD: {
      node_ptr width = constant_number(st, car(type), context);
      // Tested before the value is read, since the next step takes the integer out of the node.
      if (width == Nil) ErrorMgr_error_not_constant_width_of_word_type(errmgr, name);
      // Numbers are shared nodes that keep the line of their first use: the
      // type's own width node carries the declaration's line, which a
      // report of a bad width names.
      width = NodeMgr_new_lined_node(nodes, NUMBER, NODE_FROM_INT(node_get_int(width)), Nil,
                                     node_get_lineno(type) != 0 ? node_get_lineno(type) : marvo_yylineno);
      // Signed and unsigned words share all the steps above; only the tag differs.
      return SymbType_create(env, kind == UNSIGNED_WORD ? TAG_UNSIGNED_WORD : TAG_SIGNED_WORD, width);
    }
    case ARRAY_TYPE: {
      node_ptr range = car(type);
      node_ptr bounds[2] = {car(range), cdr(range)};
      int values[2] = {0, 0};
      // The lower bound is evaluated and reported first, so when both are bad the message names
      // the lower one.
      for (int i = 0; i < 2; ++i) {
        node_ptr n = constant_number(st, bounds[i], context);
        if (n == Nil) {
          StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                                 "Unexpected value at token '%N'\n", bounds[i]);
          marvo_yylineno = node_get_lineno(bounds[i]) != 0 ? node_get_lineno(bounds[i]) : marvo_yylineno;
          ErrorMgr_error_expected_number(errmgr);
        }
        values[i] = node_get_int(n);
      }
      // Equal bounds pass and give one element. The message is printed in two parts, the indices
      // first and the rule through the raising call.
      if (values[1] < values[0]) {
        StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                               "Unexpected empty array index range for variable '%N': %d..%d", name, values[0],
                               values[1]);
        marvo_yylineno = node_get_lineno(bounds[1]) != 0 ? node_get_lineno(bounds[1]) : marvo_yylineno;
        ErrorMgr_rpterr(errmgr, "Lower bound must be lower or equal to the upper bound.");
      }
      const long long count = static_cast<long long>(values[1]) - values[0] + 1;
      // Checked before the element type is built, so an oversized index range is refused without
      // the work of going through its element type.
      if (count > kMaxArrayElements) refuse_size(env, "the array", name, count, "elements", kMaxArrayElements, "");
      // One element type stands for all elements. It is built under the name of the first, so for
      // an array a with bounds 2..5 a report from inside the element type speaks of a[2].
      SymbType_ptr element = Compile_InstantiateType(
          st, layer, NodeMgr_find_node(nodes, ARRAY, name, declare_number(env, values[0])), cdr(type), context);
      // From here on only the array is destroyed when a size is refused; the element is reached
      // through it.
      SymbType_ptr array = SymbType_create_array(element, values[0], values[1]);
      // Arrays of arrays: the elements of every level together.
      const long long leaves = array_leaves(array);
      if (leaves > kMaxArrayElements) {
        SymbType_destroy(array);
        refuse_size(env, "the array", name, leaves, "elements", kMaxArrayElements, "");
      }
      // Words of every element are booleans too: the product counts.
      const long long bits = leaves * array_leaf_width(array);
      if (bits > kMaxArrayElements) {
        SymbType_destroy(array);
        refuse_size(env, "the array", name, bits, "bits in its words", kMaxArrayElements, "");
      }
      return array;
    }
    case NFUNCTION_TYPE: {
      // The signature copies the types: these go on every exit.
      struct Owned {
        std::vector<SymbType_ptr> types;
        ~Owned() {
          for (SymbType_ptr t : types) SymbType_destroy(t);
        }
      } owned;
      SymbType_ptr ret = Compile_InstantiateType(st, layer, name, cdr(type), context);
      // Recorded at once, before the arguments are built: if one of them raises an error, the
      // destructor still frees the return type.
      owned.types.push_back(ret);
      // Kept apart from the owned list because the signature wants a contiguous array of the
      // argument types alone, without the return type in front.
      std::vector<SymbType_ptr> args;
      for (node_ptr l = car(type); l != Nil; l = cdr(l)) {
        args.push_back(Compile_InstantiateType(st, layer, name, car(l), context));
        owned.types.push_back(args.back());
      }
      // Restrictions are tested once all the types exist; the return type goes first, so it is the
      // one reported when both are wrong.
      if (!allowed_in_function(ret)) {
        function_type_error(env, name,
                            "Error: Currently allowed return types are boolean, integer, real and (un)signed words\n");
      }
      for (SymbType_ptr a : args) {
        if (!allowed_in_function(a)) {
          function_type_error(
              env, name, "Error: Currently allowed arguments types are boolean, integer, real and (un)signed words\n");
        }
      }
      // A function without arguments passes a null array together with a count of 0.
      NFunction_ptr signature =
          NFunction_create_uninterpreted(static_cast<int>(args.size()), args.empty() ? nullptr : args.data(), ret);
      return SymbType_create_nfunction(env, signature);
    }
    case WORDARRAY_TYPE: {
      node_ptr width = constant_number(st, car(type), context);
      if (width == Nil) ErrorMgr_error_not_constant_width_of_word_array_type(errmgr, name);
      // Number of address bits, not of elements: a width of 3 stands for 8 elements.
      const int n = node_get_int(width);
      SymbType_ptr element =
          Compile_InstantiateType(st, layer, NodeMgr_find_node(nodes, WORDARRAY, name, width), cdr(type), context);
      // Enumerated elements are expanded whatever the option says; other elements only when the
      // option asks for it.
      if (SymbType_is_enum(element) || option_set(env, opt_expand_wordarrays)) {
        // This first element type served to find out its kind. It is built again below under an
        // ARRAY name; the values it declared as constants are accepted the second time because
        // they are constants already.
        SymbType_destroy(element);
        // The expanded array is indexed by plain integers: 2^n - 1 must
        // fit a positive 32-bit signed integer.
        if (n < 0 || n > 31) {
          ErrorMgr_rpterr(
              errmgr, "Size of wordarray too large: %d bits\nMaximum allowed value for expansion is %d bits (0-2^31)",
              n, 31);
        }
        // In practice the stricter bound: 20 address bits give exactly 1048576 elements and pass,
        // 21 are refused.
        if ((1LL << n) > kMaxArrayElements)
          refuse_size(env, "the array", name, 1LL << n, "elements", kMaxArrayElements, "");
        SymbType_ptr expanded =
            Compile_InstantiateType(st, layer, NodeMgr_find_node(nodes, ARRAY, name, width), cdr(type), context);
        // A width of 3 gives the bounds 0..7. The shift is done in 64 bits because for 31 bits the
        // power itself does not fit an int, only the power minus one does.
        return SymbType_create_array(expanded, 0, static_cast<int>((int64_t{1} << n) - 1));
      }
      // The element type is stored in the type's body as a node pointer, and find_node matches
      // bodies by pointer. So the shared instance goes in, and the local one is freed right after.
      SymbType_ptr shared = SymbType_make_memory_shared(element);
      SymbType_destroy(element);
      return SymbType_create(env, TAG_WORDARRAY,
                             NodeMgr_find_node(nodes, CONS, width, reinterpret_cast<node_ptr>(shared)));
    }
    case INTARRAY_TYPE: {
      SymbType_ptr element =
          Compile_InstantiateType(st, layer, NodeMgr_find_node(nodes, INTARRAY, name, car(type)), car(type), context);
      // Tested before the shared instance is made; the element is freed first because the report
      // at the end of this branch does not come back.
      if (SymbType_is_enum(element)) {
        SymbType_destroy(element);
        StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                               "Enum/Range as element type for unbounded arrays not supported '%N", type);
        StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "'\n");
        ErrorMgr_error_not_supported_feature(errmgr, "");
      }
      // Same exchange as for word arrays, except that there is no width: the shared element type
      // is the car of the body, not the cdr.
      SymbType_ptr shared = SymbType_make_memory_shared(element);
      SymbType_destroy(element);
      return SymbType_create(env, TAG_INTARRAY,
                             NodeMgr_find_node(nodes, CONS, reinterpret_cast<node_ptr>(shared), Nil));
    }
    default:
      ErrorMgr_internal_error(errmgr, "Compile_InstantiateType: type = %d", kind);
  }
}

namespace {

// A declaration takes its type: one refused (an ambiguous or a taken name)
// frees it before the error unwinds.
void refuse_or_keep(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr full, SymbType_ptr type) {
  // Destroys the type if either check below raises an error. Once kept is set, responsibility is
  // back with the caller, which must store the type or free it.
  struct FreeOnError {
    SymbType_ptr type;
    bool kept = false;
    ~FreeOnError() {
      if (!kept && type != nullptr) SymbType_destroy(type);
    }
  } guard{type};
  check_not_ambiguous(st, layer, full);
  if (!SymbLayer_can_declare_var(layer, full)) refuse(st, full);
  guard.kept = true;
}

}  // namespace

// Takes over the type in every case. Returns true when variables were declared, and false when
// there was no type or the name became a constant definition instead. The kind is 0 for state, 1
// for frozen and 2 for input variables and is passed unchanged to the elements of arrays.
bool Compile_DeclareVariable(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type, node_ptr context,
                             int kind) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = decl_nodes(env);
  node_ptr full = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
  // Runs before the null test, so a taken name is reported even when there is no type to declare.
  refuse_or_keep(st, layer, full, type);
  if (type == nullptr) return false;
  switch (SymbType_get_tag(type)) {
    case TAG_BOOLEAN:
    case TAG_INTEGER:
    case TAG_REAL:
    case TAG_CONTINUOUS:
    case TAG_CLOCK:
    case TAG_SIGNED_WORD:
    case TAG_UNSIGNED_WORD:
    case TAG_INTARRAY:
      break;
    case TAG_ENUM: {
      // A variable of type {a} can only ever be a, so it becomes a definition with the body a,
      // unless the option keeps such variables.
      if (SymbType_is_single_value_enum(type) && !option_set(env, opt_keep_single_value_vars)) {
        SymbLayer_declare_define(layer, full, context, car(SymbType_get_enum_type_values(type)));
        StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                               "WARNING: single-value variable '%N' has been stored as a constant\n", full);
        // The definition does not use the type, so it is freed here; false tells the caller that
        // no variable exists.
        SymbType_destroy(type);
        return false;
      }
      break;
    }
    case TAG_WORDARRAY:
      if (option_set(env, opt_expand_wordarrays)) {
        const int width = SymbType_get_wordarray_awidth(type);
        SymbType_ptr element = SymbType_get_wordarray_subtype(type);
        WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
        // The array's own name is entered before its elements. Width and element type are read
        // first, as the type now belongs to the layer.
        SymbLayer_declare_variable_array(layer, full, type);
        // Each address is a word constant of the array's address width: with width 2 the indices
        // run from 0 to 3. The 64-bit counter keeps the shifted limit from overflowing an int.
        for (int64_t i = 0; i < (int64_t{1} << width); ++i) {
          node_ptr index = NodeMgr_find_node(
              nodes, NUMBER_UNSIGNED_WORD,
              reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(i), width)),
              Nil);
          // Each element gets its own copy of the type, because the recursive call takes over what
          // it is given.
          Compile_DeclareVariable(st, layer, NodeMgr_find_node(nodes, ARRAY, full, index), SymbType_copy(element),
                                  context, kind);
        }
        return true;
      }
      break;
    case TAG_ARRAY: {
      const int low = SymbType_get_array_lower_bound(type);
      const int high = SymbType_get_array_upper_bound(type);
      SymbType_ptr element = SymbType_get_array_subtype(type);
      SymbLayer_declare_variable_array(layer, full, type);
      for (int i = low; i <= high; ++i) {
        node_ptr index = declare_number(env, i);
        // Indices become constants of the layer as plain numbers. Two arrays with overlapping
        // bounds share them, hence the test before each declaration.
        if (SymbLayer_can_declare_constant(layer, index)) SymbLayer_declare_constant(layer, index);
        // The result is ignored on purpose of the array: elements with a single value turn into
        // definitions, yet the array as a whole still counts as declared.
        Compile_DeclareVariable(st, layer, NodeMgr_find_node(nodes, ARRAY, full, index), SymbType_copy(element),
                                context, kind);
      }
      return true;
    }
    default:
      error_unreachable_code();
  }
  // Reached only by types that stay a single symbol; expanded arrays have returned above.
  switch (kind) {
    case 0:
      SymbLayer_declare_state_var(layer, full, type);
      break;
    case 1:
      SymbLayer_declare_frozen_var(layer, full, type);
      break;
    case 2:
      SymbLayer_declare_input_var(layer, full, type);
      break;
    default:
      error_unreachable_code();
  }
  return true;
}

bool Compile_DeclareVariableFolded(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type,
                                   node_ptr context, int kind) {
  // Small arrays, and arrays whose elements are declared as constants one
  // by one (single values), are declared as usual.
  constexpr long long kFoldElements = 1LL << 12;
  SymbType_ptr leaf = type;
  while (leaf != nullptr && SymbType_is_array(leaf)) leaf = SymbType_get_array_subtype(leaf);
  // Single values matter here because each such element may become a definition of its own, which
  // one folded entry can't express.
  const bool single_value = leaf != nullptr && SymbType_is_single_value_enum(leaf);
  // The null test has to come first, as the later ones read the type. With the threshold at 4096,
  // an array of 4095 elements is declared one by one and one of 4096 is folded.
  if (type == nullptr || !SymbType_is_array(type) || array_leaves(type) < kFoldElements || single_value) {
    return Compile_DeclareVariable(st, layer, name, type, context, kind);
  }
  node_ptr full = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
  // The path above leaves these checks to Compile_DeclareVariable; the folded path doesn't go
  // through it and must make them itself.
  refuse_or_keep(st, layer, full, type);
  SymbLayer_declare_variable_array(layer, full, type);
  // Follows the declaration of the array, since it marks that entry as folded. The kind numbers
  // are mapped to the table's own symbol types.
  SymbTable_fold_variable_array(st, full, kind == 0 ? STT_STATE_VAR : kind == 1 ? STT_FROZEN_VAR : STT_INPUT_VAR);
  return true;
}

bool Compile_DeclareFunction(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, SymbType_ptr type, node_ptr context,
                             int mode) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  node_ptr full = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
  check_not_ambiguous(st, layer, full);
  if (!SymbLayer_can_declare_var(layer, full)) refuse(st, full);
  // A function needs its bare last component free as well as its full name, so m.f is also tested
  // as f.
  node_ptr last = full != Nil && node_get_type(full) == DOT ? cdr(full) : full;
  if (!SymbLayer_can_declare_function(layer, last)) ErrorMgr_error_ambiguous(MarvoEnv_get_error_mgr(env), full);
  if (type == nullptr) return false;
  if (mode != 1) error_unreachable_code();
  SymbLayer_declare_function(layer, full, context, type);
  return true;
}

// Declares a definition and, for an array body, one for every element below it. For d with the
// body [[a, b], [c, d2]], entries are made for d, d[0], d[1] and the four elements, so that
// d[1][0] has the body c. The name must be fully resolved already.
void instantiate_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name, node_ptr context, node_ptr body) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  if (!SymbLayer_can_declare_define(layer, name)) ErrorMgr_error_redefining(MarvoEnv_get_error_mgr(env), name);
  // Also ends the recursion: an empty body or an ordinary expression is a plain definition.
  if (body == Nil || node_get_type(body) != ARRAY_DEF) {
    SymbLayer_declare_define(layer, name, context, body);
    return;
  }
  SymbLayer_declare_array_define(layer, name, context, body);
  int i = 0;
  for (node_ptr l = car(body); l != Nil; l = cdr(l), ++i) {
    instantiate_array_define(st, layer, NodeMgr_find_node(decl_nodes(env), ARRAY, name, declare_number(env, i)),
                             context, car(l));
  }
}

// Enters the values that are new and accepts those that are constants already, so two enumerations
// may share a value. A value whose name is taken by something else, such as a variable, is an
// error; values before it in the list stay declared.
void flatten_declare_constants_within_list(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr values) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = decl_nodes(env);
  for (node_ptr l = values; l != Nil; l = cdr(l)) {
    node_ptr v = car(l);
    // Dotted values are resolved from the top level, with no context; others are looked up as
    // shared atoms, so that equal values meet in one node.
    node_ptr name = v != Nil && node_get_type(v) == DOT
                        ? ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, v, Nil))
                        : NodeMgr_find_atom(nodes, v);
    if (SymbLayer_can_declare_constant(layer, name) && !SymbTable_is_symbol_declared(st, name)) {
      SymbLayer_declare_constant(layer, name);
    } else if (!SymbTable_is_symbol_constant(st, name)) {
      ErrorMgr_error_redefining(MarvoEnv_get_error_mgr(env), name);
    }
  }
}

// Adds only the innermost elements, not the arrays around them: a with bounds 0..1 over 2..3 adds
// a[0][2], a[0][3], a[1][2] and a[1][3]. The type must be an array, as its bounds are read without
// a test.
void compile_add_vars_to_hierarhcy(node_ptr name, SymbType_ptr type, FlatHierarchy_ptr fh) {
  MarvoEnv_ptr env = FlatHierarchy_get_environment(fh);
  SymbType_ptr element = SymbType_get_array_subtype(type);
  for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
    node_ptr elem = NodeMgr_find_node(decl_nodes(env), ARRAY, name, declare_number(env, i));
    if (element != nullptr && SymbType_is_array(element)) {
      compile_add_vars_to_hierarhcy(elem, element, fh);
    } else {
      FlatHierarchy_add_var(fh, elem);
    }
  }
}
