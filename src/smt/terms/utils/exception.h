#ifndef ZOLT_UTILS_EXCEPTION_H
#define ZOLT_UTILS_EXCEPTION_H

#include <exception>
#include <sstream>
#include <string>

namespace zolt {

// Base of every error the solver throws. Each component nests its own class
// derived from this one (usually called `error`) and throws it by value.
class Exception : public std::exception {
 public:
  Exception(const std::string& message, bool raise_assertion = true);
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);
  ~Exception() override;

  // Current text of the message (refreshed from the stream on every call).
  const std::string& get_msg() const;
  const char* what() const noexcept override;

  // Debugging hook: a place to stop in a debugger; does nothing.
  void dump_msg_and_raise_assertion() {}

 protected:
  std::ostringstream& stream() { return msg_; }

 private:
  std::ostringstream msg_;
  mutable std::string text_;
};

}  // namespace zolt

#endif
