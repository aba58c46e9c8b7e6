// Every trace a check printed, read back by its number: a check runs with
// its XML report written beside its text one, and after the road's other
// commands each trace is shown alone with teld_show_traces N. The number a
// verdict names must give one trace in the text report (where it prints
// one), in teld_show_traces and in the XML, each trace once in the XML, and
// the roads replay the trace so read on the model and the formula.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "contracts.h"
#include "hunt.h"

namespace hunt::readback {

// The report file a check writes (the XML report with the text one).
constexpr const char* kReport = "report.xml";

// The check's command line with its XML report asked for, into report.
std::string with_xml(const std::string& check, const std::string& report = kReport);

// The commands that show each trace by its number, to end a script with:
// the first number past the last trace fails and ends the script there.
std::string script(int most);

// What a run shows of the traces.
struct Traces {
  std::map<int, contracts::Trace> shown;  // teld_show_traces N, by N
  std::map<int, std::vector<int>> marks;  // the steps teld_show_traces N marks as loop starts
  std::map<int, contracts::Trace> xml;    // the XML report's traces, by id
  int count = -1;                         // what teld_show_traces -t said; -1 when nothing
  std::string problem;                    // a number the XML gives twice, or an XML report not read
};

// The traces of a run whose script ended with script(): text is its
// output, dir the directory its checks wrote their reports in (each one's
// traces read; a number in two of them is one number given twice).
Traces read(const std::string& text, const std::string& dir, const std::vector<std::string>& reports = {kReport});

// The part of a run's output before the traces were shown again.
std::string before_traces(const std::string& text);

// Whether every number in named gives the same trace in each place: shown
// by teld_show_traces, in the XML report (unless the report holds none at
// all, as a check that writes no XML), and printed by the report itself
// (printed, by number, where it prints them), and teld_show_traces marks
// one loop start at most; why says where one differs.
bool agree(const Traces& t, const std::vector<int>& named, std::string& why,
           const std::map<int, contracts::Trace>* printed = nullptr);

// The numbers of the traces a report printed in its text (the states
// "N.k" of an implementation check), in the order printed.
std::vector<int> printed_numbers(const std::string& text);

}  // namespace hunt::readback
