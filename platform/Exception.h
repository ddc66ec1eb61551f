#pragma once
// Base error of the platform layer; everything the program reports to the user derives from it.

#include <stdexcept>
#include <string>

namespace plat {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// Raised in a worker that asks the UI thread for something after the UI loop has stopped.
class ELoopStopped : public Exception {
 public:
  ELoopStopped() : Exception("The application is shutting down") {}
};

// Raised by a task body that checks its cancel mark.
class EOperationCancelled : public Exception {
 public:
  EOperationCancelled() : Exception("Operation cancelled") {}
};

}  // namespace plat
