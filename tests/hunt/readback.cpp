// Traces read back by their numbers: from teld_show_traces, from the XML
// report (the tool's trace elements and the model checker's embedded
// counterexamples), and compared with what the text report printed.
#include "readback.h"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace hunt::readback {
namespace {

const char* const kMark = "@@ readback trace ";

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const std::size_t end = s.find(';', i);
    if (end == std::string::npos) {
      out += s[i];
      continue;
    }
    const std::string name = s.substr(i + 1, end - i - 1);
    if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "amp")
      out += '&';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else if (!name.empty() && name[0] == '#')
      out += static_cast<char>(std::stoi(name.substr(1)));
    else
      out += s.substr(i, end - i + 1);
    i = end;
  }
  return out;
}

std::string attribute(const std::string& tag, const std::string& name) {
  const std::regex re("\\b" + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(tag, m, re) ? unescape(m[1].str()) : "";
}

// A trace of the XML with its values per step: those of the states, and
// apart those of the transition that leaves each step.
struct XmlTrace {
  contracts::Trace trace;  // steps: the state values; inputs: the transition's
  int id = -1;
};

XmlTrace& step_room(XmlTrace& t, std::size_t k) {
  while (t.trace.steps.size() <= k) t.trace.steps.emplace_back();
  while (t.trace.inputs.size() <= k) t.trace.inputs.emplace_back();
  return t;
}

// The tool's form: Trace, State (id, startLoop), Section (name),
// Assignment (variable, value). The transition events of state k leave
// step k - 1; the parameters hold in every step.
XmlTrace tool_trace(const std::string& body, int id) {
  XmlTrace t;
  t.id = id;
  static const std::regex tag(R"(<(State|Section|Assignment)\b([^>]*)>)");
  int state = -1;
  std::string section;
  std::map<std::string, std::string> parameters;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::string kind = (*it)[1].str();
    const std::string attrs = (*it)[2].str();
    if (kind == "State") {
      state = std::stoi(attribute(attrs, "id")) - 1;
      step_room(t, static_cast<std::size_t>(state));
      // The last loop start, as the text reader takes it.
      if (attribute(attrs, "startLoop") == "true") t.trace.loop = state;
      section.clear();
    } else if (kind == "Section") {
      section = attribute(attrs, "name");
    } else {
      const std::string var = attribute(attrs, "variable");
      const std::string value = attribute(attrs, "value");
      if (section == "Parameters") {
        parameters[var] = value;
      } else if (section == "Transition Events" && state > 0) {
        t.trace.inputs[static_cast<std::size_t>(state - 1)][var] = value;
      } else if (state >= 0) {
        t.trace.steps[static_cast<std::size_t>(state)][var] = value;
      }
    }
  }
  for (auto& step : t.trace.steps) step.insert(parameters.begin(), parameters.end());
  return t;
}

// The model checker's form: counter-example, node, state (id), value
// (variable) with the value as text, input and combinatorial (id: the
// transition into that state, given in the node of the state before),
// loops (the ids of the states that start a loop, the last one taken as
// the text reader takes the last mark).
XmlTrace core_trace(const std::string& body, int id) {
  XmlTrace t;
  t.id = id;
  static const std::regex tag(
      R"(<(state|input|combinatorial)\b([^>]*)>|<value\b([^>]*)>([^<]*)</value>|<loops>([^<]*)</loops>)");
  int state = -1;
  bool transition = false;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      const int k = std::stoi(attribute(m[2].str(), "id")) - 1;
      transition = m[1].str() != "state";
      if (!transition) {
        state = k;
        step_room(t, static_cast<std::size_t>(k));
      }
    } else if (m[3].matched) {
      const std::string var = attribute(m[3].str(), "variable");
      const std::string value = unescape(m[4].str());
      if (transition && state >= 0) {
        t.trace.inputs[static_cast<std::size_t>(state)][var] = value;
      } else if (state >= 0) {
        t.trace.steps[static_cast<std::size_t>(state)][var] = value;
      }
    } else if (m[5].matched) {
      std::stringstream loops(m[5].str());
      for (std::string each; std::getline(loops, each, ',');) {
        const std::size_t at = each.find_first_not_of(' ');
        if (at != std::string::npos) t.trace.loop = std::stoi(each.substr(at)) - 1;
      }
    }
  }
  return t;
}

// A timed trace gives a clock that time moved on as its value before plus
// the time passed ("x = x + 3.0"), which the text reader leaves at the
// value before: neither is compared.
bool relative(const std::string& var, const std::string& value) { return value.rfind(var + " + ", 0) == 0; }

bool same_values(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b,
                 std::string& which) {
  for (const auto& [var, value] : a) {
    auto it = b.find(var);
    if (relative(var, value) || it == b.end() || relative(var, it->second)) continue;
    if (it->second != value) {
      which = var + " = " + value + " against " + it->second;
      return false;
    }
  }
  return true;
}

// The text traces a and b are the same run: steps, loop and every value
// both give.
bool same_run(const contracts::Trace& a, const contracts::Trace& b, std::string& why) {
  if (a.steps.size() != b.steps.size()) {
    why = std::to_string(a.steps.size()) + " states against " + std::to_string(b.steps.size());
    return false;
  }
  if (a.loop != b.loop) {
    why = "the loop starts at state " + std::to_string(a.loop + 1) + " against " + std::to_string(b.loop + 1);
    return false;
  }
  for (std::size_t k = 0; k < a.steps.size(); ++k) {
    std::string which;
    if (!same_values(a.steps[k], b.steps[k], which)) {
      why = "state " + std::to_string(k + 1) + ": " + which;
      return false;
    }
  }
  return true;
}

// The XML trace x holds the run of the text trace t: as many states, the
// loop at the same one, its state values and its transitions' values
// those t shows (t gives at each state the values of the state and of the
// transitions before it, as the text prints them).
bool holds_run(const contracts::Trace& t, const contracts::Trace& x, std::string& why) {
  if (t.steps.size() != x.steps.size()) {
    why = std::to_string(x.steps.size()) + " states against " + std::to_string(t.steps.size()) + " shown";
    return false;
  }
  if (t.loop != x.loop) {
    why =
        "its loop starts at state " + std::to_string(x.loop + 1) + " against " + std::to_string(t.loop + 1) + " shown";
    return false;
  }
  for (std::size_t k = 0; k < t.steps.size(); ++k) {
    std::string which;
    if (!same_values(x.steps[k], t.steps[k], which) ||
        (k < t.inputs.size() && k + 1 < x.steps.size() && !same_values(x.inputs[k], t.inputs[k], which))) {
      why = "state " + std::to_string(k + 1) + ": " + which + " shown";
      return false;
    }
  }
  return true;
}

}  // namespace

std::string with_xml(const std::string& check, const std::string& report) { return check + " -f xml -o " + report; }

std::string script(int most) {
  std::string s = "teld_show_traces -t\n";
  for (int n = 1; n <= most; ++n)
    s += "echo " + std::string(kMark) + std::to_string(n) + "\nteld_show_traces -v " + std::to_string(n) + "\n";
  return s;
}

std::string before_traces(const std::string& text) {
  const std::size_t at = text.find(kMark);
  return at == std::string::npos ? text : text.substr(0, at);
}

Traces read(const std::string& text, const std::string& dir, const std::vector<std::string>& reports) {
  Traces out;
  static const std::regex count(R"(There (?:is|are) (\d+) traces? currently available)");
  std::smatch m;
  if (std::regex_search(text, m, count)) out.count = std::stoi(m[1].str());
  // Each trace shown alone, between its mark and the next one.
  for (std::size_t at = text.find(kMark); at != std::string::npos;) {
    const std::size_t number_at = at + std::string(kMark).size();
    const int n = std::atoi(text.c_str() + number_at);
    const std::size_t next = text.find(kMark, number_at);
    const std::string part = text.substr(number_at, next == std::string::npos ? std::string::npos : next - number_at);
    // The tool's plugins print their header "-> State Ports: N.k <-"
    // after the number, the model checker's "-> State: N.k <-".
    const std::map<int, contracts::Trace> traces = contracts::read_traces(part);
    auto it = traces.find(n);
    if (it != traces.end()) out.shown[n] = it->second;
    const std::map<int, std::vector<int>> marks = contracts::loop_marks(part);
    if (auto m = marks.find(n); m != marks.end()) out.marks[n] = m->second;
    at = next;
  }
  for (const std::string& report : reports) {
    std::ifstream in(dir + "/" + report);
    if (!in) {
      if (out.problem.empty()) out.problem = "no XML report " + report;
      continue;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string xml = buffer.str();
    static const std::regex opening(R"(<(Trace|counter-example)\b([^>]*)>)");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), opening); it != std::sregex_iterator(); ++it) {
      const std::string kind = (*it)[1].str();
      const std::string id_text = attribute((*it)[2].str(), "id");
      const int id = id_text.empty() ? -1 : std::stoi(id_text);
      const std::size_t from = static_cast<std::size_t>(it->position() + it->length());
      const std::size_t to = xml.find("</" + kind + ">", from);
      const std::string body = xml.substr(from, to == std::string::npos ? std::string::npos : to - from);
      if (out.xml.count(id) > 0 && out.problem.empty()) {
        out.problem = "the XML reports hold two traces with id " + id_text;
      }
      out.xml[id] = (kind == "Trace" ? tool_trace(body, id) : core_trace(body, id)).trace;
    }
  }
  return out;
}

std::vector<int> printed_numbers(const std::string& text) {
  static const std::regex state(R"(-> State[^:]*: (\d+)\.1 <-)");
  std::vector<int> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), state); it != std::sregex_iterator(); ++it) {
    out.push_back(std::stoi((*it)[1].str()));
  }
  return out;
}

bool agree(const Traces& t, const std::vector<int>& named, std::string& why,
           const std::map<int, contracts::Trace>* printed) {
  if (!t.problem.empty()) {
    why = t.problem;
    return false;
  }
  std::set<int> seen;
  for (int n : named) {
    if (!seen.insert(n).second) continue;
    const std::string which = "trace " + std::to_string(n) + ": ";
    if (t.count >= 0 && n > t.count) {
      why = which + "named, but teld_show_traces counts " + std::to_string(t.count);
      return false;
    }
    auto shown = t.shown.find(n);
    if (shown == t.shown.end()) {
      why = which + "teld_show_traces " + std::to_string(n) + " shows no trace of that number";
      return false;
    }
    // One loop: a lasso starts its loop once.
    if (auto m = t.marks.find(n); m != t.marks.end() && m->second.size() > 1) {
      why = which + "teld_show_traces marks " + std::to_string(m->second.size()) + " loop starts";
      return false;
    }
    auto x = t.xml.find(n);
    if (x == t.xml.end()) {
      why = which + "not in the XML report";
      return false;
    }
    std::string what;
    if (!holds_run(shown->second, x->second, what)) {
      why = which + "the XML report's differs from teld_show_traces': " + what;
      return false;
    }
    if (printed != nullptr) {
      auto p = printed->find(n);
      if (p != printed->end() && !same_run(p->second, shown->second, what)) {
        why = which + "the report printed another run than teld_show_traces shows: " + what;
        return false;
      }
    }
  }
  return true;
}

}  // namespace hunt::readback
