// The report of the implementation check: for each contract of a leaf
// component a checking line, the counterexample when the implementation
// violates the contract, and the verdict, as text, XML or both.
#ifndef TELD_TOOL_CORE_DUMPERS_CHECKIMPLEMENTATIONDUMPER_H
#define TELD_TOOL_CORE_DUMPERS_CHECKIMPLEMENTATIONDUMPER_H

#include "checker/core/prob/prop/Prop.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/dumpers/TeldCheckDumper.h"

typedef struct CheckImplementationDumper_TAG* CheckImplementationDumper_ptr;

CheckImplementationDumper_ptr CheckImplementationDumper_create(MarvoEnv_ptr env, TeldOutputMgr_ptr output);
// Gives the trace manager its default plugin back if the report was begun
// and not ended.
void CheckImplementationDumper_destroy(CheckImplementationDumper_ptr self);
// Opens the result element and "Component" (XML formats); engines print
// no trace by themselves until the end.
void CheckImplementationDumper_begin(CheckImplementationDumper_ptr self, node_ptr component_name);
void CheckImplementationDumper_end(CheckImplementationDumper_ptr self);
void CheckImplementationDumper_print_checking(CheckImplementationDumper_ptr self, TeldContract_ptr contract,
                                              TeldComponent_ptr component);
// Prints the property's trace when the property is false and the option
// "counter_examples" is on.
void CheckImplementationDumper_print_counterexample(CheckImplementationDumper_ptr self, Prop_ptr property);
// The verdict of the property's status (true, false or unchecked): an
// unchecked one is a bound reached when bounded, unknown otherwise.
void CheckImplementationDumper_print_prop_status(CheckImplementationDumper_ptr self, Prop_ptr property, bool bounded);
// The end of a contract's check that an error ended before its verdict
// (the error has been told), when its checking line was printed: the text
// line is ended, the XML check result gets the value "UNKNOWN", and a held
// summary notes a failure.
void CheckImplementationDumper_print_no_value(CheckImplementationDumper_ptr self);
// A line after the verdict that says what it rests on (text formats).
void CheckImplementationDumper_print_note(CheckImplementationDumper_ptr self, const char* line);
// The receptiveness verdict of a contract (a property status: true,
// false or unchecked), which the receptiveness check prints as text: in
// XML formats a "Contract" element holding a "Receptiveness" element with
// the "Value". Noted on the output manager as any verdict.
void CheckImplementationDumper_print_receptiveness(CheckImplementationDumper_ptr self, TeldContract_ptr contract,
                                                   int status);

#endif
