/*
 * Holds the error text in a stream that derived classes can append to, and snapshots it into a
 * string on each read.
 */
#include "smt/terms/utils/exception.h"

namespace zolt {

Exception::Exception(const std::string& message, bool raise_assertion) : msg_(std::ios_base::out) {
  msg_ << message;
  if (raise_assertion) {
    dump_msg_and_raise_assertion();
  }
}

Exception::Exception(const Exception& other) : std::exception(other), msg_(std::ios_base::out) {
  // Inserting, rather than seeding the buffer, leaves the write position at the end, so later
  // output appends.
  msg_ << other.msg_.str();
}

Exception& Exception::operator=(const Exception& other) {
  if (this != &other) {
    std::string text = other.msg_.str();
    msg_.str(std::string());
    // str() keeps error flags, and a failed stream would drop the insertion below.
    msg_.clear();
    msg_ << text;
  }
  return *this;
}

Exception::~Exception() = default;

const std::string& Exception::get_msg() const {
  text_ = msg_.str();
  return text_;
}

const char* Exception::what() const noexcept {
  try {
    // Overwrites the cached string, so pointers from earlier calls may dangle.
    text_ = msg_.str();
    return text_.c_str();
  } catch (...) {
    // Copying the text may allocate and throw, which would terminate the program here.
    return "";
  }
}

}  // namespace zolt
