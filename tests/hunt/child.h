// A road's library calls run in a forked child of teld_hunt, so that a
// crash, a hang or a failed assertion of the code under test ends as an
// error answer of one case instead of the whole campaign.
#pragma once

#include <functional>
#include <string>

namespace hunt {

// What the child's function returned; `failed` names how the child ended
// otherwise (a signal, an exit status, the time limit) and is empty when
// the function returned.
struct ChildRun {
  std::string text;
  std::string failed;
  int status = -1;       // the child's exit status, or 128 + the signal that ended it
  bool stopped = false;  // the time limit ended it
};

// Runs `f` in a child process with a wall-clock limit in seconds and a cap
// on its address space; an exception `f` throws comes back as a failure.
ChildRun in_child(const std::function<std::string()>& f, double seconds, long megabytes = 4096);

}  // namespace hunt
