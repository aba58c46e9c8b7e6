// Our decision-diagram package against BuDDy on the same workloads (n
// queens, an n×n array multiplier with all output bits), and our package in
// configurations that should not cost (automatic reordering with the method
// "none", a memory cap). Every run is a child process of its own, so that
// its CPU time and peak resident memory are its alone; the two sides of a
// row alternate, so that the load of a shared machine falls on both alike.
// Prints the median of the repetitions and the ratios; a row whose answers
// differ is marked.
//
//   bench_bdd_peer [repetitions]     (default 3)
//   bench_bdd_peer teld|buddy queens|multiplier N
//                                    one run in this process, for a profiler
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "peer_workloads.h"

namespace {

long peakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

double cpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

using Run = std::function<std::string(const std::function<void()>&)>;

PeerResult inChild(const Run& run) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    PeerResult r;
    double start = cpuSeconds();
    std::string answer = run([&] {
      r.cpuSeconds = cpuSeconds() - start;
      r.peakKb = peakKb();
    });
    std::strncpy(r.answer, answer.c_str(), sizeof r.answer - 1);
    ssize_t written = write(fds[1], &r, sizeof r);
    _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
  }
  close(fds[1]);
  PeerResult r;
  std::size_t got = 0;
  while (got < sizeof r) {
    ssize_t k = read(fds[0], reinterpret_cast<char*>(&r) + got, sizeof r - got);
    if (k <= 0) break;
    got += static_cast<std::size_t>(k);
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != sizeof r || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::strcpy(r.answer, "(child failed)");
  }
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Row {
  std::string name;
  Run left, right;
};

void table(const std::string& title, const std::string& leftName, const std::string& rightName,
           const std::vector<Row>& rows, int repetitions) {
  std::cout << "\n"
            << title << "\n\n| workload | " << leftName << " s | " << rightName << " s | time ratio | " << leftName
            << " MB | " << rightName << " MB | memory ratio | answers |\n|---|---|---|---|---|---|---|---|\n";
  for (const Row& row : rows) {
    std::vector<double> lt, rt, lm, rm;
    std::string la, ra;
    bool agree = true;
    for (int i = 0; i < repetitions; i++) {
      PeerResult l = inChild(row.left);
      PeerResult r = inChild(row.right);
      lt.push_back(l.cpuSeconds);
      rt.push_back(r.cpuSeconds);
      lm.push_back(static_cast<double>(l.peakKb) / 1024.0);
      rm.push_back(static_cast<double>(r.peakKb) / 1024.0);
      if (la.empty()) la = l.answer, ra = r.answer;
      agree = agree && la == l.answer && ra == r.answer && la == ra;
    }
    char line[512];
    std::snprintf(line, sizeof line, "| %s | %.2f | %.2f | %.2f | %.1f | %.1f | %.2f | %s |\n", row.name.c_str(),
                  median(lt), median(rt), median(lt) / median(rt), median(lm), median(rm), median(lm) / median(rm),
                  agree ? "agree" : "DIFFER");
    std::cout << line << std::flush;
    if (!agree) std::cout << "  " << leftName << ": " << la << "\n  " << rightName << ": " << ra << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4) {
    PeerKind kind = std::string(argv[2]) == "queens" ? PeerKind::Queens : PeerKind::Multiplier;
    int n = std::atoi(argv[3]);
    bool buddy = std::string(argv[1]) == "buddy";
    PeerResult r = inChild([&](const std::function<void()>& built) {
      return buddy ? peerRunBuddy(kind, n, built) : peerRunTeld(kind, n, 0, built);
    });
    std::printf("%.2f s %.1f MB %s\n", r.cpuSeconds, static_cast<double>(r.peakKb) / 1024.0, r.answer);
    return 0;
  }
  int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::cout << "cores " << sysconf(_SC_NPROCESSORS_ONLN) << ", load average " << load[0] << " " << load[1] << " "
            << load[2] << ", median of " << repetitions << " runs\n";

  auto teld = [](PeerKind k, int n, int setting) {
    return [=](const std::function<void()>& built) { return peerRunTeld(k, n, setting, built); };
  };
  auto buddy = [](PeerKind k, int n) {
    return [=](const std::function<void()>& built) { return peerRunBuddy(k, n, built); };
  };
  std::vector<Row> peers;
  for (int n : {10, 11})
    peers.push_back({std::to_string(n) + " queens", teld(PeerKind::Queens, n, 0), buddy(PeerKind::Queens, n)});
  for (int n : {10, 11}) {
    peers.push_back({std::to_string(n) + "×" + std::to_string(n) + " multiplier", teld(PeerKind::Multiplier, n, 0),
                     buddy(PeerKind::Multiplier, n)});
  }
  table("Against BuDDy (CPU seconds, peak resident MB)", "teld", "BuDDy", peers, repetitions);

  std::vector<Row> settings = {
      {"8 queens, reordering \"none\" on / off", teld(PeerKind::Queens, 8, 1), teld(PeerKind::Queens, 8, 0)},
      {"10 queens, 1 GiB cap / no cap", teld(PeerKind::Queens, 10, 2), teld(PeerKind::Queens, 10, 0)},
  };
  table("Our settings against our defaults", "setting", "default", settings, repetitions);
  getloadavg(load, 3);
  std::cout << "\nload average at the end " << load[0] << " " << load[1] << " " << load[2] << "\n";
  return 0;
}
