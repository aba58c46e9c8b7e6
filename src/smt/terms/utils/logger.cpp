/*
 * Decides message by message whether diagnostic text reaches the stream. A message opens with a
 * section name, which may suppress it, takes a level, and is written while that level lies between
 * 0 and the verbosity. Ending or flushing it resets both, so the next one starts at level 0 and
 * unsuppressed. Section names are kept as owned copies.
 */
#include "smt/terms/utils/logger.h"

#include "smt/terms/utils/terminal.h"

#include <iostream>
#include <vector>

namespace zolt {

Logger::Logger()
    : verbosity_(0),
      level_(0),
      out_(&std::cout),
      suppressed_(false),
      all_sections_(false),
      progress_(false),
      spinner_pending_(false),
      spinner_("-\\|/"),
      spinner_pos_(0) {}

Logger::~Logger() {
  std::vector<const char*> names;
  for (const char* s : sections_) {
    names.push_back(s);
  }
  // The set is emptied before the strings are freed, so it never holds a dangling key.
  sections_.clear();
  for (const char* s : names) {
    delete[] s;
  }
}

Logger& Logger::operator()(const char* section) {
  suppressed_ = !section_enabled(section);
  return *this;
}

Logger& Logger::operator<<(const loglevel& l) {
  // The -1 that TTYLog leaves off a terminal must survive a later loglevel, or the message would
  // come back.
  if (level_ >= 0) {
    level_ = l.level;
  }
  return *this;
}

Logger& Logger::operator<<(const TTYLog&) {
  if (!is_terminal(*out_)) {
    level_ = -1;
  }
  return *this;
}

Logger& Logger::operator<<(const EndLog&) {
  if (active()) {
    *out_ << std::endl;
    if (progress_) {
      spinner_pending_ = true;
    }
  }
  level_ = 0;
  suppressed_ = false;
  return *this;
}

Logger& Logger::operator<<(const FlushLog&) {
  if (active()) {
    out_->flush();
  }
  level_ = 0;
  suppressed_ = false;
  return *this;
}

void Logger::enable_section(const char* name) {
  if (sections_.find(name) != sections_.end()) {
    return;
  }
  std::size_t n = std::strlen(name);
  char* copy = new char[n + 1];
  std::memcpy(copy, name, n + 1);
  try {
    sections_.insert(copy);
  } catch (...) {
    // The copy has no owner until the insertion succeeds.
    delete[] copy;
    throw;
  }
}

void Logger::disable_section(const char* name) {
  auto it = sections_.find(name);
  if (it == sections_.end()) {
    return;
  }
  const char* stored = *it;
  sections_.erase(name);
  // Freed only after the erase, which looks the key up by its text.
  delete[] stored;
}

bool Logger::section_enabled(const char* name) const {
  if (all_sections_) {
    return true;
  }
  if (name[0] == '\0') {
    return true;
  }
  if (sections_.empty()) {
    return false;
  }
  return sections_.find(name) != sections_.end();
}

void Logger::show_interactive_progress() {
  if (!progress_ || !is_terminal(*out_)) {
    return;
  }
  *out_ << '\r' << spinner_[spinner_pos_];
  out_->flush();
  // Wraps around the four characters of spinner_.
  if (++spinner_pos_ == 4) {
    spinner_pos_ = 0;
  }
}

void Logger::clear_interactive_progress() {
  if (spinner_pending_) {
    if (is_terminal(*out_)) {
      *out_ << '\r';
    }
    spinner_pending_ = false;
  }
}

void Logger::clear_pending_spinner() { clear_interactive_progress(); }

}  // namespace zolt
