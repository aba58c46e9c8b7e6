// Road "faulttree": teld run on a case, and its conditions, cut sets and
// tree files read back (the road is in faulttree.cpp).
#include <cctype>
#include <cstdio>
#include <regex>

#include "faulttree.h"

namespace hunt::faulttree {
namespace {

// Reads a condition as teld prints it: names of events (which hold '-' and
// '.'), TRUE, FALSE, !, &, |, ->, <-> and parentheses. False on anything
// else.
class BoolReader {
 public:
  explicit BoolReader(std::string text) : t_(std::move(text)) {}
  // Succeeds only if the whole text is one formula: "a b" stops before b, at_ falls short of the
  // end, and the result is false. After a failure out may hold a half-read formula and must not be
  // used.
  bool read(Bool& out) {
    if (!iff(out)) return false;
    skip();
    return at_ == t_.size();
  }

 private:
  void skip() {
    while (at_ < t_.size() && t_[at_] == ' ') ++at_;
  }
  // Moves at_ past the token only on a match, so the callers can try one token after another at
  // the same place. At the end of the text the comparison is with an empty string and simply
  // fails.
  bool eat(const char* s) {
    skip();
    const std::size_t n = std::char_traits<char>::length(s);
    if (t_.compare(at_, n, s) != 0) return false;
    at_ += n;
    return true;
  }
  // Takes the operands by value because callers pass their own out as the left one and then assign
  // the result to it. The copy is made before out is overwritten.
  static Bool node(Bool::Kind k, Bool a, Bool b) {
    Bool n;
    n.kind = k;
    n.kids = {std::move(a), std::move(b)};
    return n;
  }
  // One method per level of precedence, loosest first: <->, ->, |, &, then ! and parentheses. Each
  // reads its operands through the next tighter one, so "a | b & !c" becomes a | (b & (!c)). A
  // chain of <-> groups to the left.
  bool iff(Bool& out) {
    if (!implies(out)) return false;
    while (eat("<->")) {
      Bool r;
      if (!implies(r)) return false;
      out = node(Bool::Kind::Iff, out, r);
    }
    return true;
  }
  bool implies(Bool& out) {
    if (!disj(out)) return false;
    if (eat("->")) {
      Bool r;
      // Recursing into implies itself groups to the right: "a -> b -> c" is a -> (b -> c). With a
      // and c false that is true, while (a -> b) -> c would be false.
      if (!implies(r)) return false;
      out = node(Bool::Kind::Implies, out, r);
    }
    return true;
  }
  bool disj(Bool& out) {
    if (!conj(out)) return false;
    while (eat("|")) {
      Bool r;
      if (!conj(r)) return false;
      out = node(Bool::Kind::Or, out, r);
    }
    return true;
  }
  bool conj(Bool& out) {
    if (!unary(out)) return false;
    while (eat("&")) {
      Bool r;
      if (!unary(r)) return false;
      out = node(Bool::Kind::And, out, r);
    }
    return true;
  }
  bool unary(Bool& out) {
    if (eat("!")) {
      Bool k;
      if (!unary(k)) return false;
      out = Bool{Bool::Kind::Not, false, "", {k}};
      return true;
    }
    // Parentheses start again at the loosest level, so any formula may stand inside them; a
    // missing ")" fails the read.
    if (eat("(")) return iff(out) && eat(")");
    skip();
    const std::size_t start = at_;
    // A name: letters, digits, '_', '.', and the '-' before FAILURE_.
    while (at_ < t_.size()) {
      // In "A-FAILURE_I->B" the first '-' belongs to the name, as "-FAILURE_" follows it. The
      // second does not, so the name ends there and "->" is left for implies.
      const char ch = t_[at_];
      if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.') {
        ++at_;
      } else if (ch == '-' && t_.compare(at_, 9, "-FAILURE_") == 0) {
        at_ += 9;
      } else {
        break;
      }
    }
    // Reached at the end of the text or at an operator where an operand is due. It also makes an
    // empty text unreadable, which EventNames relies on to refuse an event without a description.
    if (at_ == start) return false;
    const std::string w = t_.substr(start, at_ - start);
    if (w == "TRUE" || w == "FALSE") {
      out = Bool{Bool::Kind::Const, w == "TRUE", "", {}};
    } else {
      out = Bool{Bool::Kind::Name, false, w, {}};
    }
    return true;
  }
  std::string t_;
  std::size_t at_ = 0;
};

// The basic events of one file, read by name: each event one basic fault
// (its description) and each fault one event, so that the file read event by
// event has the cut sets it has read fault by fault; a constant is no event.
class EventNames {
 public:
  // The description must parse to a bare name: a negation, a constant or a compound formula is
  // refused. One EventNames serves one file, since the pairings it remembers hold only there.
  bool read(const std::string& name, const std::string& desc, Bool& out, std::string& why) {
    if (!BoolReader(desc).read(out) || out.kind != Bool::Kind::Name) {
      why = "event " + name + " is no basic fault: \"" + desc + "\"";
      return false;
    }
    // try_emplace keeps the first pairing and changes nothing on a repeat, so the same event may
    // occur at several places in a tree. After e1 with fault A, e1 with B fails the first check
    // below and e2 with A the second.
    auto [by_name, new_name] = fault_of_.try_emplace(name, desc);
    auto [by_fault, new_fault] = event_of_.try_emplace(desc, name);
    if (!new_name && by_name->second != desc) {
      why = "event " + name + " stands for " + by_name->second + " and " + desc;
      return false;
    }
    if (!new_fault && by_fault->second != name) {
      why = "fault " + desc + " written as two events, " + by_fault->second + " and " + name;
      return false;
    }
    return true;
  }

 private:
  std::map<std::string, std::string> fault_of_, event_of_;
};

}  // namespace

// Runs teld once and leaves what it printed and wrote in the members that compare reads. Holds
// here means only that the output could be read; whether it is right is decided in compare. Error
// and Unknown make compare return before it looks at those members.
Answer FaultTreeRoad::under_test(const Case& c, Workspace& ws) {
  std::string cmd = "set verbose_level 1\nteld_compute_fault_tree -i spec.qct";
  if (!c.param("engine").empty()) cmd += " -a " + c.param("engine");
  const bool xml = c.param("xml") == "1";
  if (xml) cmd += " -f xml -o tree.xml";
  const Workspace::Run run = ws.teld("-teld-discrete-time", cmd + "\n");
  if (run.stopped) return Answer::unknown("teld did not end in its time");
  // The first letter is left out so that both "Internal" and "internal" match.
  if (run.status != 0 || contains(run.text, "nternal error")) {
    return Answer::error("teld exited with status " + std::to_string(run.status));
  }
  // The road object keeps its members between cases, so results of the previous one must go before
  // new ones are read.
  results_.clear();
  cut_sets_.clear();
  files_.clear();
  sets_printed_ = false;
  tree_unknown_ = contains(run.text, "The fault tree is UNKNOWN");
  static const std::regex result(R"(Result: (\S+) := (.*)$)");
  bool in_sets = false;
  for (const std::string& l : lines(run.text)) {
    std::smatch m;
    if (std::regex_search(l, m, result)) {
      if (m[2].str() == "UNKNOWN") {
        // An empty optional records that teld gave no answer for this event, which compare counts
        // as undecided. An event with no entry at all is skipped there.
        results_[m[1].str()] = std::nullopt;
        continue;
      }
      Bool b;
      if (!BoolReader(m[2].str()).read(b)) return Answer::error("cannot read the condition \"" + m[2].str() + "\"");
      results_[m[1].str()] = b;
      continue;
    }
    if (l.rfind("Minimal cut sets of ", 0) == 0) {
      // A shortened list would make compare see missing cut sets as disagreements, so the whole
      // case is given up as unknown.
      if (contains(l, "not listed")) return Answer::unknown("more cut sets than listed");
      in_sets = !contains(l, "none");
      // Set even when the line says "none", so that a top event without cut sets is told apart
      // from output that lacks the listing.
      sets_printed_ = true;
      continue;
    }
    if (in_sets && l.rfind("  {", 0) == 0) {
      std::set<std::string> s;
      // Drops the two spaces and the brace in front and the brace behind: "  {a, b}" has 8
      // characters, and 4 from position 3 are "a, b". For "  {}" the body is empty and the empty
      // set is stored, which compare takes as happening under every assignment.
      const std::string body = l.substr(3, l.size() - 4);
      std::size_t at = 0;
      while (at < body.size()) {
        std::size_t comma = body.find(", ", at);
        if (comma == std::string::npos) comma = body.size();
        s.insert(body.substr(at, comma - at));
        at = comma + 2;
      }
      cut_sets_.insert(s);
      continue;
    }
    in_sets = false;
  }
  if (!tree_unknown_ && !sets_printed_) return Answer::error("no minimal cut sets printed");
  // Without a known tree no file is read; files_ stays empty and compare reports the tree as
  // undecided.
  if (tree_unknown_) return Answer::holds();
  // The tree as each file says it.
  if (xml) {
    Bool b;
    std::string why;
    if (!read_xml(ws.path("tree.xml"), b, why)) return Answer::error("tree.xml: " + why);
    files_["tree.xml"] = b;
  } else {
    Bool b;
    std::string why;
    const std::string top = "Sys.c-FAILURE_O";
    if (!read_xml(ws.path(top + "-ft.xml"), b, why)) return Answer::error(top + "-ft.xml: " + why);
    files_[top + "-ft.xml"] = b;
    if (!read_tables(ws.path(top + "-gates.txt"), ws.path(top + "-events.txt"), b, why)) {
      return Answer::error(top + "-gates.txt: " + why);
    }
    files_[top + "-gates.txt"] = b;
  }
  return Answer::holds();
}

// The XML tree: <gate type="AND|OR|NULL" ...> over gates and
// <event name="..." description="..."/>, each event one fault.
bool FaultTreeRoad::read_xml(const std::string& path, Bool& out, std::string& why) {
  std::string text;
  if (!read_file(path, text)) {
    why = "not written";
    return false;
  }
  // The attributes match lazily, so the slash of a self-closing tag lands in the fourth group and
  // not among them.
  static const std::regex tag(R"(<(/?)(fault-tree|gate|event)\b([^>]*?)(/?)>)");
  // The delimiter x is needed because the pattern itself contains )" and would end a plain raw
  // string early.
  static const std::regex attr(R"x((\w+)="([^"]*)")x");
  std::vector<Bool> stack;
  std::vector<Bool> roots;
  EventNames events;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string kind = m[2].str();
    if (kind == "fault-tree") continue;
    std::map<std::string, std::string> at;
    const std::string attrs = m[3].str();
    for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attr); a != std::sregex_iterator(); ++a)
      at[(*a)[1].str()] = unescape((*a)[2].str());
    if (m[1].str() == "/") {
      if (stack.empty()) {
        why = "a gate closed that is not open";
        return false;
      }
      // A gate joins its parent only when it closes, with its children complete. It is copied off
      // the stack first, since after the pop the top is the parent.
      Bool done = stack.back();
      stack.pop_back();
      (stack.empty() ? roots : stack.back().kids).push_back(done);
      continue;
    }
    Bool b;
    if (kind == "event") {
      if (!events.read(at["name"], at["description"], b, why)) return false;
      (stack.empty() ? roots : stack.back().kids).push_back(b);
      continue;
    }
    const std::string type = at["type"];
    // A NULL gate passes its single input through, which an Or over one child does as well.
    b.kind = type == "AND" ? Bool::Kind::And : Bool::Kind::Or;
    if (type != "AND" && type != "OR" && type != "NULL") {
      why = "gate type " + type;
      return false;
    }
    if (m[4].str() == "/") {
      (stack.empty() ? roots : stack.back().kids).push_back(b);
    } else {
      stack.push_back(b);
    }
  }
  // Rejects gates left open, a file with no gate or event, and several trees side by side.
  if (!stack.empty() || roots.size() != 1) {
    why = "not one tree";
    return false;
  }
  out = roots[0];
  return true;
}

// The tables: each gate line "name, type, "event", inputs G:gate or
// E:event"; each event line "name, type, description".
bool FaultTreeRoad::read_tables(const std::string& gates_path, const std::string& events_path, Bool& out,
                                std::string& why) {
  std::string gt, et;
  if (!read_file(gates_path, gt) || !read_file(events_path, et)) {
    why = "not written";
    return false;
  }
  auto split = [](std::string l) {
    // read_file reads in binary mode, so a carriage return before the line end can still be there
    // and would stick to the last field.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    std::vector<std::string> f;
    std::size_t at = 0;
    for (;;) {
      const std::size_t tab = l.find('\t', at);
      f.push_back(l.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    return f;
  };
  std::map<std::string, Bool> events;
  EventNames names;
  for (const std::string& l : lines(et)) {
    const auto f = split(l);
    // Skips the heading row and lines too short to carry a third field, blank ones among them.
    if (f.size() < 3 || f[0] == "Name") continue;
    Bool b;
    if (!names.read(f[0], f[2], b, why)) return false;
    events[f[0]] = b;
  }
  std::map<std::string, std::vector<std::string>> gates;
  std::map<std::string, std::string> types;
  std::string first;
  for (const std::string& l : lines(gt)) {
    const auto f = split(l);
    if (f.size() < 3 || f[0] == "Name") continue;
    // The first gate listed is taken as the top of the tree, from which build starts.
    if (first.empty()) first = f[0];
    types[f[0]] = f[1];
    // Inputs start at the fourth field. Only fields like "G:G1" or "E:E1" count: a letter, a colon
    // and at least one more character.
    for (std::size_t k = 3; k < f.size(); ++k)
      if (f[k].size() > 2 && f[k][1] == ':') gates[f[0]].push_back(f[k]);
  }
  if (first.empty()) {
    why = "no gate";
    return false;
  }
  std::function<bool(const std::string&, Bool&, int)> build = [&](const std::string& g, Bool& b, int depth) {
    // Gates name each other freely, so a cycle would recurse without end; the depth limit stops
    // it, and refuses a tree nested deeper than 64 as well.
    if (depth > 64 || !types.count(g)) {
      why = "gate " + g + " not listed, or gates in a cycle";
      return false;
    }
    b.kind = types[g] == "AND" ? Bool::Kind::And : Bool::Kind::Or;
    // The recursive calls may add entries to gates while this loop runs, which is fine for a
    // std::map: its references stay valid on insertion.
    for (const std::string& in : gates[g]) {
      const std::string name = in.substr(2);
      Bool k;
      if (in[0] == 'E') {
        if (!events.count(name)) {
          why = "event " + name + " not listed";
          return false;
        }
        k = events[name];
      } else if (!build(gate_row(types, name), k, depth + 1)) {
        return false;
      }
      b.kids.push_back(k);
    }
    return true;
  };
  return build(first, out, 0);
}

// A gate input names a gate by its name, which the row may carry with a
// suffix ("G1" in the row "G1_000").
std::string FaultTreeRoad::gate_row(const std::map<std::string, std::string>& types, const std::string& name) {
  // An exact name wins over a suffixed one. The underscore in the prefix test keeps "G1" from
  // matching "G10_000". A name without a row comes back unchanged, and build then reports it as
  // not listed.
  if (types.count(name)) return name;
  for (const auto& [row, type] : types)
    if (row.rfind(name + "_", 0) == 0) return row;
  return name;
}

// Appends to out without clearing it, so callers pass an empty string. False means that the file
// could not be opened.
bool FaultTreeRoad::read_file(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

std::string FaultTreeRoad::unescape(std::string s) {
  // &amp; comes last: "&amp;lt;" has to give the text "&lt;", and replacing &amp; earlier would
  // let it turn into "<".
  const std::vector<std::pair<std::string, std::string>> entities{
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  return s;
}

}  // namespace hunt::faulttree
