// Compilation of a QCT parse tree into a specification: one component per
// COMPONENT with its declarations, contracts, assertions, operations,
// sub-components, connections, refinements, validation properties and
// behaviour, then the checks of the whole and the instantiation of its
// parametric architecture.
#ifndef TELD_TOOL_CORE_COMPILE_TELDCOMPILE_H
#define TELD_TOOL_CORE_COMPILE_TELDCOMPILE_H

#include <string>

#include "checker/core/parser/reader_guards.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/OptsHandler.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/compile/TypeCheckerTeld.h"

// Both fill spec, an empty specification, from tree (the parse tree of a
// whole specification, only read) and return it; on the first error the
// report is printed, spec is destroyed and null returned. The partial
// compilation stops before instantiating the parametric architecture.
TeldSpec_ptr TeldCompile_compile(TeldSpec_ptr spec, node_ptr tree);
TeldSpec_ptr TeldCompile_compile_partial(TeldSpec_ptr spec, node_ptr tree);

// The steps of the two: the partial one leaves the type checker it made in
// checker (null when it fails); the completion checks and finishes the
// specification. Each destroys spec and returns null on an error.
TeldSpec_ptr teld_compile_compile_partial(TeldSpec_ptr spec, node_ptr tree, TypeCheckerTeld_ptr* checker);
TeldSpec_ptr teld_compile_complete_compilation(TeldSpec_ptr spec, TypeCheckerTeld_ptr checker);

// Records what the declared type tells about the whole specification
// (continuous, clock and noncontinuous types, enumeration values), then
// declares decl (name, type) in comp.
void TeldSpec_declare_symbol(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr decl);

// Sets the specification's flags for the timed operators expr uses.
void teld_compile_set_time_interpretation(TeldSpec_ptr spec, node_ptr expr);

// For its scope, reports and written models name source (null: standard
// input) as the specification's file, through the option "input_file";
// the old value is put back on every path.
using TeldSourceNameScope = ParserInputFileGuard;

#endif
