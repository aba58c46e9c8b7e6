// The list of the files a contract command reads and writes, kept in the
// environment for the length of one command.
#include "tool/core/utils/TeldOutputs.h"

#include <sys/stat.h>

#include <fstream>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/StreamMgr.h"
#include "tool/core/utils/TeldDomain.h"

namespace {

constexpr const char* kKey = "eteldcommandfiles";
// The outputs of the running command not yet in place: resolved name and
// name as given.
constexpr const char* kPendingKey = "eteldcommandpending";
using Pending = std::vector<std::pair<std::string, std::string>>;

Pending* pending_of(MarvoEnv_ptr env) {
  return static_cast<Pending*>(MarvoEnv_has_value(env, kPendingKey) ? MarvoEnv_get_value(env, kPendingKey) : nullptr);
}

using Files = std::vector<teld::FileId>;

// The list of the environment, null before TeldOutputs_init (an
// environment without the contract package keeps none).
Files* files_of(MarvoEnv_ptr env) {
  return static_cast<Files*>(MarvoEnv_has_value(env, kKey) ? MarvoEnv_get_value(env, kKey) : nullptr);
}

const Files kNone;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

void TeldOutputs_init(MarvoEnv_ptr env) {
  if (files_of(env) == nullptr) MarvoEnv_set_value(env, kKey, new Files());
  if (pending_of(env) == nullptr) MarvoEnv_set_value(env, kPendingKey, new Pending());
}

void TeldOutputs_begin_command(MarvoEnv_ptr env) {
  if (Files* files = files_of(env)) files->clear();
  if (Pending* pending = pending_of(env)) pending->clear();
}

namespace {

void note(MarvoEnv_ptr env, const char* path, bool written) {
  teld::FileId id;
  if (path == nullptr || std::string(path) == "-" || !teld::file_id_of(path, &id)) return;
  id.written = written;
  Files* files = files_of(env);
  if (files == nullptr) return;
  for (const teld::FileId& f : *files) {
    if (f.device == id.device && f.inode == id.inode) return;
  }
  files->push_back(std::move(id));
}

}  // namespace

void TeldOutputs_note_file(MarvoEnv_ptr env, const char* path) { note(env, path, false); }

void TeldOutputs_note_map_entries(MarvoEnv_ptr env, const char* map_path) {
  // Only a regular file has entries to take: a device or a pipe is its
  // reader's to refuse, and may never end.
  struct stat st;
  if (map_path == nullptr || ::stat(map_path, &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream in(map_path);
  const std::string map(map_path);
  const std::size_t slash = map.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : map.substr(0, slash + 1);
  // A line is a component name and a file name, the file name possibly
  // quoted; what else a line holds is its reader's to report.
  for (std::string line; std::getline(in, line);) {
    std::size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) continue;
    std::string impl;
    if (line[i] == '\'' || line[i] == '"') {
      const std::size_t close = line.find(line[i], i + 1);
      if (close == std::string::npos) continue;
      impl = line.substr(i + 1, close - i - 1);
    } else {
      const std::size_t start = i;
      while (i < line.size() && !is_blank(line[i])) ++i;
      impl = line.substr(start, i - start);
    }
    // A relative file stands beside the map, as its reader takes it.
    TeldOutputs_note_file(env, (impl[0] != '/' ? dir + impl : impl).c_str());
  }
}

const std::vector<teld::FileId>& TeldOutputs_files(MarvoEnv_ptr env) {
  const Files* files = files_of(env);
  return files != nullptr ? *files : kNone;
}

const char* TeldOutputs_clashing_file(MarvoEnv_ptr env, const char* path) {
  teld::FileId id;
  if (path == nullptr || !teld::file_id_of(path, &id)) return nullptr;
  for (const teld::FileId& f : TeldOutputs_files(env)) {
    if (f.device == id.device && f.inode == id.inode) return f.name.c_str();
  }
  return nullptr;
}

namespace {

// An output of the command not yet in place under that name, refused as
// one of its outputs; otherwise the name is taken.
bool claim_pending(MarvoEnv_ptr env, const char* path, teld::OutputOpen* why) {
  Pending* pending = pending_of(env);
  const std::string key = teld::output_key(path);
  if (pending == nullptr || key.empty()) return true;
  for (const auto& [k, name] : *pending) {
    if (k != key) continue;
    why->error = "it is an output of the command";
    why->clashing_input = name;
    why->clashing_written = true;
    return false;
  }
  pending->emplace_back(key, path);
  return true;
}

}  // namespace

std::FILE* TeldOutputs_open(MarvoEnv_ptr env, const char* path, teld::OutputMode mode, teld::OutputOpen* why,
                            bool read_back) {
  teld::OutputOpen local;
  teld::OutputOpen& w = why != nullptr ? *why : local;
  w = teld::OutputOpen{};
  // Written beside its place and moved in when closed: a command that
  // stops before leaves what was there. A file read back is rewritten in
  // place by its writer (truncated through its descriptor), and is the
  // file itself.
  std::FILE* file = read_back ? teld::fopen_output_file(path, mode, TeldOutputs_files(env), &w, true)
                              : teld::fopen_staged(path, mode, TeldOutputs_files(env), &w);
  // A second output of the command over this one would lose it.
  if (file != nullptr && !claim_pending(env, path, &w)) {
    std::fclose(file);
    return nullptr;
  }
  if (file != nullptr) note(env, path, true);
  return file;
}

std::string TeldOutputs_stage(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* path, teld::OutputMode mode,
                              teld::OutputOpen* why) {
  teld::OutputOpen local;
  teld::OutputOpen& w = why != nullptr ? *why : local;
  std::string staged = batch.stage(path, mode, TeldOutputs_files(env), &w);
  if (!staged.empty() && !claim_pending(env, path, &w)) return std::string();
  return staged;
}

std::FILE* TeldOutputs_open_in(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* path, teld::OutputMode mode,
                               teld::OutputOpen* why, bool read_back) {
  teld::OutputOpen local;
  teld::OutputOpen& w = why != nullptr ? *why : local;
  std::FILE* file = batch.open(path, mode, TeldOutputs_files(env), &w, read_back);
  if (file != nullptr && !claim_pending(env, path, &w)) return nullptr;
  return file;
}

bool TeldOutputs_commit(MarvoEnv_ptr env, teld::OutputBatch& batch, bool say_replaced, bool report_failure) {
  std::vector<std::string> replaced;
  if (say_replaced) {
    for (const std::string& target : batch.staged()) {
      if (batch.replaces(target.c_str())) replaced.push_back(target);
    }
  }
  const bool ok = batch.commit();
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  for (const std::string& target : batch.written()) {
    note(env, target.c_str(), true);
    for (const std::string& r : replaced) {
      if (r == target) StreamMgr_print_error(streams, "Warning: the existing file %s was replaced\n", target.c_str());
    }
  }
  if (!ok && report_failure) {
    StreamMgr_print_error(streams, "Error: output file %s cannot be written: %s\n", batch.failed_target().c_str(),
                          batch.failure().c_str());
    // A move that fails after others (a file that appeared meanwhile)
    // leaves those in place: they are named.
    for (const std::string& target : batch.written()) {
      StreamMgr_print_error(streams, "Warning: %s was written before the failure\n", target.c_str());
    }
  }
  return ok;
}

std::string TeldOutputs_refusal(const char* path, const teld::OutputOpen& why) {
  if (!why.clashing_input.empty()) {
    return std::string("Error: output file ")
        .append(path)
        .append(" would overwrite ")
        .append(why.clashing_input)
        .append(why.clashing_written ? ", an output of the command\n" : ", an input of the command\n");
  }
  return std::string("Error: output file ").append(path).append(" cannot be written: ").append(why.error).append("\n");
}

void TeldOutputs_tell_refusal(MarvoEnv_ptr env, const char* path, const teld::OutputOpen& why) {
  if (!why.clashing_input.empty()) {
    Teld_warning_or_error_message(env, false, "%s", TeldOutputs_refusal(path, why).c_str());
  }
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s", TeldOutputs_refusal(path, why).c_str());
}

void TeldOutputs_quit(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, kPendingKey)) delete static_cast<Pending*>(MarvoEnv_remove_value(env, kPendingKey));
  if (!MarvoEnv_has_value(env, kKey)) return;
  delete static_cast<Files*>(MarvoEnv_remove_value(env, kKey));
}
