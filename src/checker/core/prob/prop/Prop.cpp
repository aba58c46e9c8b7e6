// Properties: the record, kinds and statuses, texts, expression views,
// printing, creation from text, conversion to an invariant and the
// dispatch of verification to the engines.
#include "checker/core/prob/prop/Prop.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc.h"
#include "checker/core/mc/mcInvar.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prob/prop/Prop_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/wff.h"
#include "kit/Owned.h"

namespace {

// Implements a property as a problem that adds a formula node, a kind, a status and a table of
// operations. prop_init fills the table with the base functions; most public calls read a field or
// go through the table, so a derived kind can replace single operations. A formula may be wrapped
// in a CONTEXT node, which the text and printing code splits into context and body. Creation from
// text picks a parser by kind, and verification picks an engine by kind, starting only from the
// Unchecked status.
MarvoEnv_ptr prop_env(const Prop_ptr self) { return ENV_OBJ_GET_ENV(self); }

// Nil is tested first because node_get_type needs a real node. A CONTEXT node has the context in
// its car and the body in its cdr; any other formula is its own body, with a Nil context.
bool prop_has_context(node_ptr formula) { return formula != Nil && node_get_type(formula) == CONTEXT; }
node_ptr prop_context_of(node_ptr formula) { return prop_has_context(formula) ? car(formula) : Nil; }
node_ptr prop_body_of(node_ptr formula) { return prop_has_context(formula) ? cdr(formula) : formula; }

char* prop_sprint(MarvoEnv_ptr env, node_ptr n) {
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), n);
  // An allocated empty string replaces null, so callers can measure and free the result without a
  // test.
  return text != nullptr ? text : util_strsav("");
}

void prop_finalize(Object_ptr object, void*) {
  prop_deinit(PROP(object));
  MMfree(object);
}

Object_ptr prop_copy(const Object_ptr object) {
  // Allocates exactly one Prop_TAG, so a derived record with further fields must install its own
  // copy operation.
  auto* copy = static_cast<Prop_ptr>(MMalloc(sizeof(Prop_TAG)));
  prop_copy_aux(PROP(object), copy);
  return OBJECT(copy);
}

// What the property prints with the method, as text (to wrap in XML).
std::string prop_print_to_string(const Prop_ptr self, int method) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  if (file == nullptr) error_buffer_writing();
  OStream_ptr stream = OStream_create(file);
  // Cleans up when the function returns or an exception passes through. The stream goes before the
  // FILE it writes to, and the buffer last, because fclose may still write to it. The buffer is
  // held by address since open_memstream can change the pointer as the text grows.
  struct Close {
    OStream_ptr stream;
    std::FILE* file;
    char** buffer;
    ~Close() {
      OStream_destroy_safe(stream);
      std::fclose(file);
      std::free(*buffer);
    }
  } close{stream, file, &buffer};
  Prop_print(self, stream, method);
  // buffer and size are up to date only after a flush or a close, so this must precede building
  // the string.
  std::fflush(file);
  return std::string(buffer, size);
}

// A CDATA section cannot hold "]]>": each one is split between two
// sections, "]]" ending the first and ">" opening the next.
std::string prop_cdata_safe(const std::string& text) {
  std::string out;
  size_t start = 0;
  // For "a]]>b" the marker is at 1: "a]]" is copied, the section is closed and reopened, and start
  // becomes 3, so the next search sees just ">b" and cannot find the same marker again.
  for (size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", start)) {
    out.append(text, start, at + 2 - start);
    out.append("]]><![CDATA[");
    start = at + 2;
  }
  out.append(text, start, std::string::npos);
  return out;
}

const char* prop_status_xml_word(Prop_Status status) {
  switch (status) {
    case Prop_NoStatus:
      return "UNKNOWN";
    case Prop_Unchecked:
      return "UNCHECKED";
    case Prop_True:
      return "TRUE";
    case Prop_False:
      return "FALSE";
    case Prop_Number:
      return "NUMBER";
  }
  error_unreachable_code();
}

// The formula of text parsed as a property of type, null with the parsing
// message; a PSL context is flattened into a path.
node_ptr prop_parse_formula(MarvoEnv_ptr env, const char* text, PropType type) {
  const char* argv[2] = {nullptr, text};
  node_ptr tree = Nil;
  if (type == Prop_Psl) {
    if (Parser_read_psl_from_string(env, 2, argv, &tree) != 0 || tree == Nil) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parsing error: expected an \"%s\" expression.\n", "PSL");
      return Nil;
    }
    // Nested contexts are joined into one path, starting from Nil. The formula is wrapped again
    // even when the text named no context, and the context is then Nil.
    node_ptr context = Nil;
    node_ptr formula = tree;
    if (node_get_type(tree) == CONTEXT) {
      context = CompileFlatten_concat_contexts(env, Nil, car(tree));
      formula = cdr(tree);
    }
    return PslNode_convert_to_node_ptr(PslNode_new_context(
        node_env_node_mgr(env), PslNode_convert_from_node_ptr(context), PslNode_convert_from_node_ptr(formula)));
  }
  if (Parser_ReadCmdFromString(env, 2, argv, PropType_to_parsing_string(type), ";\n", &tree) != 0 || tree == Nil) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Parsing error: expected an \"%s\" expression.\n",
                          PropType_to_string(type));
    return Nil;
  }
  // This parser returns the formula as the car of its tree, while the PSL one above returns it
  // directly.
  return car(tree);
}

}  // namespace

// ---- Life cycle -------------------------------------------------------------------------

void prop_init(Prop_ptr self, MarvoEnv_ptr env) {
  problem_init(PROBLEM(self), env);
  // These two must follow problem_init, which has just installed the Problem versions; with those
  // left in place, the cone and the state machines would be neither released nor copied.
  OBJECT(self)->finalize = prop_finalize;
  OBJECT(self)->copy = prop_copy;
  self->index = 0;
  self->prop = Nil;
  self->name = Nil;
  self->cone = Set_MakeEmpty();
  self->own_cone = Set_MakeEmpty();
  self->type = Prop_NoType;
  self->status = Prop_NoStatus;
  self->number = PROP_UNCHECKED;
  // Zero means no trace; the tabular print shows it as "N/A".
  self->trace = 0;
  self->scalar_fsm = nullptr;
  self->bool_fsm = nullptr;
  self->bdd_fsm = nullptr;
  self->be_fsm = nullptr;
  // A derived kind has to call prop_init before it sets its own operations, or they would be
  // overwritten here.
  self->get_expr = prop_get_expr;
  self->get_type_as_string = prop_get_type_as_string;
  self->print = prop_print;
  self->print_truncated = prop_print_truncated;
  self->print_db_tabular = prop_print_db_tabular;
  self->print_db_xml = prop_print_db_xml;
  self->verify = prop_verify;
  self->convert_to_invar = prop_convert_to_invar;
  self->set_environment_fsms = prop_set_environment_fsms;
}

void prop_deinit(Prop_ptr self) {
  prop_destroy_fsms(self);
  // Only own_cone belongs to the record. The cone field is borrowed and deliberately left alone,
  // and problem_deinit comes last, in the reverse order of prop_init.
  Set_ReleaseSet(self->own_cone);
  self->own_cone = Set_MakeEmpty();
  problem_deinit(PROBLEM(self));
}

void prop_copy_aux(const Prop_ptr self, Prop_ptr copy) {
  problem_copy_aux(PROBLEM(self), PROBLEM(copy));
  copy->index = self->index;
  copy->prop = self->prop;
  copy->name = self->name;
  copy->cone = self->cone;
  // Copied, unlike cone, because prop_deinit of both records releases it; a shared set would be
  // released twice.
  copy->own_cone = Set_Copy(self->own_cone);
  copy->type = self->type;
  // The verdict travels with the copy, so copying a property already found true gives one that
  // prop_verify will not check again.
  copy->status = self->status;
  copy->number = self->number;
  copy->trace = self->trace;
  prop_copy_fsms(self, copy);
  copy->get_expr = self->get_expr;
  copy->get_type_as_string = self->get_type_as_string;
  copy->print = self->print;
  copy->print_truncated = self->print_truncated;
  copy->print_db_tabular = self->print_db_tabular;
  copy->print_db_xml = self->print_db_xml;
  copy->verify = self->verify;
  copy->convert_to_invar = self->convert_to_invar;
  copy->set_environment_fsms = self->set_environment_fsms;
}

Prop_ptr Prop_create(MarvoEnv_ptr env) {
  auto* self = static_cast<Prop_ptr>(MMalloc(sizeof(Prop_TAG)));
  prop_init(self, env);
  return self;
}

Prop_ptr Prop_create_partial(MarvoEnv_ptr env, node_ptr formula, PropType type) {
  Prop_ptr self = Prop_create(env);
  // With -1 there is no index to show, so PROP_PRINT_FMT_INDEX prints the truncated formula
  // instead of a number in brackets.
  self->index = -1;
  // Needed for verification: Prop_create leaves Prop_NoStatus, which prop_verify ignores.
  self->status = Prop_Unchecked;
  self->prop = formula;
  self->type = type;
  return self;
}

Set_t Prop_set_from_formula_list(MarvoEnv_ptr env, node_ptr list, PropType type) {
  Set_t result = Set_MakeEmpty();
  // The properties are created in list order, and a Nil list gives the empty set. The returned set
  // must be kept, as adding a member may yield a different one.
  for (; list != Nil; list = cdr(list)) result = Set_AddMember(result, Prop_create_partial(env, car(list), type));
  return result;
}

Prop_ptr Prop_create_from_string(MarvoEnv_ptr env, const char* text, PropType type) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // An untyped property and a Prop_CompId are treated as errors of the caller and end in
  // error_unreachable_code, whereas the range test further down just prints a message and returns
  // null.
  if (type == Prop_NoType) {
    StreamMgr_print_error(streams, "Required to parse a property of unknonw type.\n");
    error_unreachable_code();
  }
  if (type == Prop_CompId) {
    StreamMgr_print_error(streams,
                          "Required to parse a property of Prop_CompId. Use PropDbAccessor_prop_parse_name instead\n");
    error_unreachable_code();
  }
  // Depends on the order of the enum: a new kind can be parsed here only if its value lies between
  // Prop_Ctl and Prop_Compute.
  if (type < Prop_Ctl || type > Prop_Compute) {
    StreamMgr_print_error(streams, "Required to parse a property of unsupported type.\n");
    return nullptr;
  }
  node_ptr formula = prop_parse_formula(env, text, type);
  if (formula == Nil) return nullptr;
  // Created after parsing has succeeded, so a failed parse leaves no property to destroy. The
  // status is still Prop_NoStatus, and the caller has to set Prop_Unchecked before verification
  // does anything.
  Prop_ptr self = Prop_create(env);
  self->prop = formula;
  self->type = type;
  return self;
}

Prop_ptr Prop_copy(const Prop_ptr self) { return PROP(Object_copy(OBJECT(self))); }
void Prop_destroy(Prop_ptr self) { Object_destroy(OBJECT(self), nullptr); }

// ---- Fields -----------------------------------------------------------------------------

MarvoEnv_ptr Prop_get_env(const Prop_ptr self) { return prop_env(self); }
// Goes through the table, so a derived kind can present another expression. The text functions and
// the base prints read the prop field instead.
node_ptr Prop_get_expr(const Prop_ptr self) { return self->get_expr(self); }
PropType Prop_get_type(const Prop_ptr self) { return self->type; }
Prop_Status Prop_get_status(const Prop_ptr self) { return self->status; }
void Prop_set_status(Prop_ptr self, Prop_Status status) { self->status = status; }
int Prop_get_number(const Prop_ptr self) { return self->number; }
void Prop_set_number(Prop_ptr self, int number) { self->number = number; }
// The special values share one int with real results, so a caller of Prop_get_number must tell
// them apart, as Prop_get_number_as_string does.
void Prop_set_number_infinite(Prop_ptr self) { self->number = PROP_INFINITE; }
void Prop_set_number_undefined(Prop_ptr self) { self->number = PROP_UNDEFINED; }
int Prop_get_trace(const Prop_ptr self) { return self->trace; }
void Prop_set_trace(Prop_ptr self, int trace) { self->trace = trace; }
int Prop_get_index(const Prop_ptr self) { return self->index; }
void Prop_set_index(Prop_ptr self, int index) { self->index = index; }
node_ptr Prop_get_name(const Prop_ptr self) { return self->name; }
void Prop_set_name(Prop_ptr self, node_ptr name) { self->name = name; }
Set_t Prop_get_cone(const Prop_ptr self) { return self->cone; }
// Stores the caller's set without copying it, and prop_deinit does not release it, so the set must
// stay valid as long as the property uses it.
void Prop_set_cone(Prop_ptr self, Set_t cone) { self->cone = cone; }

// ---- Texts ------------------------------------------------------------------------------

char* Prop_get_name_as_string(const Prop_ptr self) { return prop_sprint(prop_env(self), self->name); }
// Leaves the context out; Prop_get_context_text gives that part. The caller frees the returned
// string.
char* Prop_get_text(const Prop_ptr self) { return prop_sprint(prop_env(self), prop_body_of(self->prop)); }

char* Prop_get_context_text(const Prop_ptr self) {
  node_ptr context = prop_context_of(self->prop);
  // Allocated even for this fixed word, so the caller can free the result in either case.
  if (context == Nil) return util_strsav("Main");
  return prop_sprint(prop_env(self), context);
}

const char* Prop_get_type_as_string(const Prop_ptr self) { return self->get_type_as_string(self); }

const char* Prop_get_status_as_string(const Prop_ptr self) {
  switch (self->status) {
    case Prop_NoStatus:
      return "NoStatus";
    case Prop_Unchecked:
      return "Unchecked";
    case Prop_True:
      return "True";
    case Prop_False:
      return "False";
    case Prop_Number:
      return "Number";
  }
  error_unreachable_code();
}

char* Prop_get_number_as_string(const Prop_ptr self) {
  switch (self->number) {
    case PROP_UNCHECKED:
      return util_strsav("Unchecked");
    case PROP_INFINITE:
      return util_strsav("Infinite");
    case PROP_UNDEFINED:
      return util_strsav("Undefined");
    default:
      return util_strsav(std::to_string(self->number).c_str());
  }
}

// ---- Expression views -------------------------------------------------------------------

node_ptr Prop_get_expr_core(const Prop_ptr self) {
  MarvoEnv_ptr env = prop_env(self);
  // Starts from the view that keeps the ltl_bop operators, where PSL is already in core form, then
  // removes them. The distribution step runs again because the removal comes after its first pass.
  return Compile_pop_distrib_ops(env, Compile_remove_ltl_bop(env, Prop_get_expr_core_keep_ltl_bop(self)));
}

node_ptr Prop_get_expr_core_keep_ltl_bop(const Prop_ptr self) {
  MarvoEnv_ptr env = prop_env(self);
  node_ptr expr = Prop_get_expr(self);
  // PSL is the one kind that needs converting to core form; the others go straight to the final
  // step.
  if (self->type == Prop_Psl) {
    expr = PslNode_convert_to_node_ptr(PslNode_convert_psl_to_core(env, PslNode_convert_from_node_ptr(expr)));
  }
  return Compile_pop_distrib_ops(env, expr);
}

node_ptr Prop_get_expr_core_for_coi(const Prop_ptr self) {
  MarvoEnv_ptr env = prop_env(self);
  node_ptr expr = Prop_get_expr(self);
  if (self->type == Prop_Psl) {
    // Removes the forall replicators but, unlike the other views, does not convert PSL to its core
    // form.
    expr = PslNode_convert_to_node_ptr(PslNode_remove_forall_replicators(env, PslNode_convert_from_node_ptr(expr)));
  }
  return Compile_pop_distrib_ops(env, expr);
}

node_ptr Prop_get_flattened_expr(const Prop_ptr self, SymbTable_ptr st) {
  node_ptr core = Prop_get_expr_core(self);
  // The car of the wrapper is the context in which the body is flattened. An expression without a
  // wrapper is returned as it is, not flattened.
  if (prop_has_context(core)) return Compile_FlattenSexp(st, cdr(core), car(core));
  return core;
}

bool Prop_is_psl_ltl(const Prop_ptr self) {
  // The kind is tested first because the expression is read as a PslNode below. Replicators are
  // removed before the question is asked, so a property under forall is judged by what it
  // contains.
  if (self->type != Prop_Psl) return false;
  MarvoEnv_ptr env = prop_env(self);
  return PslNode_is_handled_psl(
      env, PslNode_remove_forall_replicators(env, PslNode_convert_from_node_ptr(Prop_get_expr(self))));
}

bool Prop_is_psl_obe(const Prop_ptr self) {
  return self->type == Prop_Psl && PslNode_is_obe(PslNode_convert_from_node_ptr(Prop_get_expr(self)));
}

// ---- Printing ---------------------------------------------------------------------------

void Prop_print(const Prop_ptr self, OStream_ptr stream, int method) {
  switch (method) {
    case PROP_PRINT_FMT_FORMULA:
      self->print(self, stream);
      return;
    case PROP_PRINT_FMT_FORMULA_TRUNC:
      self->print_truncated(self, stream);
      return;
    case PROP_PRINT_FMT_INDEX:
      if (self->index == -1) {
        self->print_truncated(self, stream);
      } else {
        OStream_printf(stream, "[%d] ", self->index);
      }
      return;
    case PROP_PRINT_FMT_NAME:
      // Falls back in two steps: an unnamed property with index 3 prints "[3] ", and one with
      // index -1 prints its truncated formula.
      if (self->name == Nil) {
        Prop_print(self, stream, PROP_PRINT_FMT_INDEX);
      } else {
        OStream_nprintf(stream, MarvoEnv_get_wff_printer(prop_env(self)), "'%N'", self->name);
      }
      return;
    default:
      error_unreachable_code();
  }
}

void Prop_set_printer(std::FILE* file, void* prop, void* method) {
  OStream_ptr stream = OStream_create(file);
  teld::Owned<OStream_destroy_safe> release(stream);
  // The print method arrives as a number carried in a pointer, and going through intptr_t recovers
  // it. The stream wrapper is released on return, but the file is not closed here.
  Prop_print(PROP(prop), stream, static_cast<int>(reinterpret_cast<intptr_t>(method)));
}

void Prop_print_db(const Prop_ptr self, OStream_ptr stream, int format) {
  switch (format) {
    case PROP_PRINT_FMT_TABULAR:
      self->print_db_tabular(self, stream);
      return;
    case PROP_PRINT_FMT_XML:
      self->print_db_xml(self, stream);
      return;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(prop_env(self)), "Unsupported print format");
  }
}

// ---- Kinds ------------------------------------------------------------------------------

const char* PropType_to_string(PropType type) {
  switch (type) {
    case Prop_NoType:
      return "NoType";
    case Prop_Ctl:
      return "CTL";
    case Prop_Ltl:
      return "LTL";
    case Prop_Psl:
      return "PSL";
    case Prop_Invar:
      return "Invar";
    case Prop_Compute:
      return "Quantitative";
    case Prop_CompId:
      error_unreachable_code_msg("COMPID unhandled!");
  }
  error_unreachable_code();
}

// The trailing space is part of the word handed to the parser. Of the three kind tables, this is
// the one with an entry for Prop_CompId.
const char* PropType_to_parsing_string(PropType type) {
  switch (type) {
    case Prop_NoType:
      return "SIMPWFF ";
    case Prop_Ctl:
      return "CTLWFF ";
    case Prop_Ltl:
      return "LTLWFF ";
    case Prop_Psl:
      return "PSLWFF ";
    case Prop_Invar:
      return "NEXTWFF ";
    case Prop_Compute:
      return "COMPWFF ";
    case Prop_CompId:
      return "COMPID ";
  }
  error_unreachable_code();
}

// Prop_NoType and Prop_CompId have no node type and end in an error, so a caller must rule them
// out first.
int PropType_to_node_type(PropType type) {
  switch (type) {
    case Prop_NoType:
      error_unreachable_code();
    case Prop_Ctl:
      return SPEC;
    case Prop_Ltl:
      return LTLSPEC;
    case Prop_Psl:
      return PSLSPEC;
    case Prop_Invar:
      return INVARSPEC;
    case Prop_Compute:
      return COMPUTE;
    case Prop_CompId:
      error_unreachable_code_msg("COMPID unhandled!");
  }
  error_unreachable_code();
}

// Follows the convention of exit codes: 0 when the kinds agree, 1 after a message, so a nonzero
// result means failure.
int Prop_check_type(const Prop_ptr self, PropType type) {
  if (self->type == type) return 0;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(prop_env(self));
  if (type >= Prop_NoType && type <= Prop_CompId) {
    StreamMgr_print_error(streams, "Error: specified property type is %s, but type %s was expected.\n",
                          Prop_get_type_as_string(self), PropType_to_string(type));
  } else {
    StreamMgr_print_error(streams, "Error: specified property type is %s, but a different type (%d) was expected.\n",
                          Prop_get_type_as_string(self), static_cast<int>(type));
  }
  return 1;
}

// ---- Verification -----------------------------------------------------------------------

void Prop_verify(Prop_ptr self) { self->verify(self); }
Prop_ptr Prop_convert_to_invar(Prop_ptr self) { return self->convert_to_invar(self); }

// ---- Base operations --------------------------------------------------------------------

node_ptr prop_get_expr(const Prop_ptr self) { return self->prop; }
const char* prop_get_type_as_string(const Prop_ptr self) { return PropType_to_string(self->type); }

void prop_print(const Prop_ptr self, OStream_ptr stream) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(prop_env(self));
  // The space separates the body from "IN". It is printed without a context too, so a bare p comes
  // out as "p ".
  OStream_nprintf(stream, printer, "%N ", prop_body_of(self->prop));
  node_ptr context = prop_context_of(self->prop);
  if (context != Nil) OStream_nprintf(stream, printer, "IN %N", context);
}

void prop_print_truncated(const Prop_ptr self, OStream_ptr stream) {
  MarvoEnv_ptr env = prop_env(self);
  char* text = prop_sprint(env, prop_body_of(self->prop));
  // The text is built first because its length decides the form: 40 characters are printed whole,
  // 41 are cut to 40 and followed by the mark.
  if (std::strlen(text) > 40) {
    OStream_printf(stream, "%.40s [...]", text);
  } else {
    OStream_printf(stream, "%s", text);
  }
  MMfree(text);
  node_ptr context = prop_context_of(self->prop);
  if (context != Nil) OStream_nprintf(stream, MarvoEnv_get_wff_printer(env), "IN %N", context);
}

void prop_print_db_tabular(const Prop_ptr self, OStream_ptr stream) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(prop_env(self));
  // The index is padded with zeros to three digits, so 7 prints as 007.
  OStream_printf(stream, "%.3d :", self->index);
  prop_print(self, stream);  // the base form, whatever a derived kind prints
  OStream_printf(stream, "\n");
  OStream_printf(stream, "  [%-15s", Prop_get_type_as_string(self));
  // A quantitative property yields a number rather than a truth value, so this column shows the
  // number in place of the status.
  if (self->type == Prop_Compute) {
    char* number = Prop_get_number_as_string(self);
    OStream_printf(stream, "%-15s", number);
    MMfree(number);
  } else {
    OStream_printf(stream, "%-15s", Prop_get_status_as_string(self));
  }
  if (self->trace == 0) {
    OStream_printf(stream, "N/A    ");
  } else {
    OStream_printf(stream, "%-7d", self->trace);
  }
  if (self->name != Nil) {
    OStream_nprintf(stream, printer, "%N", self->name);
  } else {
    OStream_printf(stream, "N/A");
  }
  OStream_printf(stream, "]\n");
}

void prop_print_db_xml(const Prop_ptr self, OStream_ptr stream) {
  OStream_printf(stream, "  <property>\n");
  OStream_printf(stream, "    <name>");
  if (self->name != Nil) {
    char* name = Prop_get_name_as_string(self);
    // The escaping function writes to the FILE below the stream. Without the flush, text still
    // pending in the stream could appear after the name it should precede.
    OStream_flush(stream);
    Utils_str_escape_xml_file(name, OStream_get_stream(stream));
    MMfree(name);
  }
  OStream_printf(stream, "</name>\n");
  OStream_printf(stream, "    <index>%d</index>\n", self->index);
  OStream_printf(stream, "    <formula><![CDATA[\n");
  // Built as a whole string first, because a "]]>" could be spread over two writes and escape the
  // split. It goes through Prop_print, so a derived kind's own form appears here, unlike in the
  // tabular print.
  OStream_printf(stream, "%s", prop_cdata_safe(prop_print_to_string(self, PROP_PRINT_FMT_FORMULA)).c_str());
  OStream_printf(stream, "\n]]>\n");
  OStream_printf(stream, "</formula>\n");
  OStream_printf(stream, "    <type>");
  OStream_flush(stream);
  Utils_str_escape_xml_file(Prop_get_type_as_string(self), OStream_get_stream(stream));
  OStream_printf(stream, "</type>\n");
  OStream_printf(stream, "    <status>%s</status>\n", prop_status_xml_word(self->status));
  OStream_printf(stream, "    <bound>-1</bound>\n");
  OStream_printf(stream, "    <trace>%d</trace>\n", self->trace);
  OStream_printf(stream, " </property>\n\n");
}

void prop_verify(Prop_ptr self) {
  // A property that already has a verdict is not checked again, and one with Prop_NoStatus is not
  // checked at all.
  if (self->status != Prop_Unchecked) return;
  MarvoEnv_ptr env = prop_env(self);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  switch (self->type) {
    case Prop_Psl:
      if (Prop_is_psl_ltl(self)) {
        Ltl_CheckLtlSpec(env, self);
        return;
      }
      // Only obe properties may continue into the CTL case. For the rest, the code counts on this
      // error call not returning.
      if (!Prop_is_psl_obe(self)) ErrorMgr_error_psl_not_supported_feature(MarvoEnv_get_error_mgr(env));
      [[fallthrough]];
    case Prop_Ctl:
      // The AG-only check needs both options. With opt_ag_only alone, a warning is given and the
      // general CTL check runs instead.
      if (opt_ag_only(opts) && opt_forward_search(opts)) {
        Mc_CheckAGOnlySpec(env, self);
      } else {
        if (opt_ag_only(opts)) ErrorMgr_warning_ag_only_without_reachables(MarvoEnv_get_error_mgr(env));
        Mc_CheckCTLSpec(env, self);
      }
      return;
    case Prop_Ltl:
      Ltl_CheckLtlSpec(env, self);
      return;
    case Prop_Invar:
      Mc_CheckInvar(env, self);
      return;
    case Prop_Compute:
      Mc_CheckCompute(env, self);
      return;
    default:
      error_unreachable_code();
  }
}

Prop_ptr prop_convert_to_invar(Prop_ptr self) {
  // Only the outermost operator counts: CTL "AG p" and LTL "G p" become the invariant p if p is
  // propositional. Null means that the property cannot be converted, and no message is printed.
  int wanted = 0;
  switch (self->type) {
    case Prop_Ctl:
      wanted = AG;
      break;
    case Prop_Ltl:
      wanted = OP_GLOBAL;
      break;
    case Prop_Psl:
    // An invariant returns null as well, so a caller that wants one must test for this kind
    // beforehand.
    case Prop_Invar:
    case Prop_Compute:
      return nullptr;
    default:
      error_unreachable_code();
  }
  node_ptr body = prop_body_of(self->prop);
  if (body == Nil || node_get_type(body) != wanted) return nullptr;
  MarvoEnv_ptr env = prop_env(self);
  node_ptr context = prop_context_of(self->prop);
  node_ptr p = car(body);
  auto st = MarvoEnv_get_symb_table(env);
  // The context is passed along because the names in p are to be resolved in it. A nested temporal
  // operator, as in "AG AF p", fails this test.
  if (!Wff_is_propositional(st, p, context, true)) return nullptr;
  // The body is wrapped in its context again so that its names keep their meaning. The result is a
  // separate property, Unchecked and with index -1; it does not take over the name, and the source
  // is left unchanged.
  return Prop_create_partial(env, NodeMgr_find_node(node_env_node_mgr(env), CONTEXT, context, p), Prop_Invar);
}
