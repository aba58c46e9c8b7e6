// The list of the files a contract command reads and writes, kept in the
// environment for the length of one command.
#include "tool/core/utils/TeldOutputs.h"

#include <sys/stat.h>

#include <fstream>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

constexpr const char* kKey = "eteldcommandfiles";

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
}

void TeldOutputs_begin_command(MarvoEnv_ptr env) {
  if (Files* files = files_of(env)) files->clear();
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

std::FILE* TeldOutputs_open(MarvoEnv_ptr env, const char* path, teld::OutputMode mode, teld::OutputOpen* why,
                            bool read_back) {
  teld::OutputOpen local;
  std::FILE* file =
      teld::fopen_output_file(path, mode, TeldOutputs_files(env), why != nullptr ? why : &local, read_back);
  // A second output of the command over this one would lose it.
  if (file != nullptr) note(env, path, true);
  return file;
}

std::string TeldOutputs_stage(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* path, teld::OutputMode mode,
                              teld::OutputOpen* why) {
  return batch.stage(path, mode, TeldOutputs_files(env), why);
}

std::FILE* TeldOutputs_open_in(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* path, teld::OutputMode mode,
                               teld::OutputOpen* why, bool read_back) {
  return batch.open(path, mode, TeldOutputs_files(env), why, read_back);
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

void TeldOutputs_quit(MarvoEnv_ptr env) {
  if (!MarvoEnv_has_value(env, kKey)) return;
  delete static_cast<Files*>(MarvoEnv_remove_value(env, kKey));
}
