#pragma once
// A platform thread that runs a closure: for tests that need a worker of the program's kind.

#include <functional>
#include <utility>

#include "platform/Thread.h"

namespace testsupport {

class LambdaThread : public plat::TThread {
 public:
  explicit LambdaThread(std::function<void()> body) : body_(std::move(body)) {}

 protected:
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
};

}  // namespace testsupport
