#pragma once
// How windows reach each other: one-way notices are Qt signals, and a
// question one window asks another is an Ask, a typed link that the main
// window wires after it created its pages. A link to a window that does not
// exist stays unwired: asking it throws FrameError with its name, so a
// missing wire fails loudly instead of answering nothing.
#include <functional>
#include <string>
#include <utility>

#include "frame/WindowFrame.h"

namespace kovra {

template <class Signature>
class Ask;

template <class R, class... Args>
class Ask<R(Args...)> {
 public:
  explicit Ask(const char* name) : name_(name) {}
  void Wire(std::function<R(Args...)> fn) { fn_ = std::move(fn); }
  bool Wired() const { return static_cast<bool>(fn_); }
  R operator()(Args... args) const {
    if (!fn_) throw FrameError(std::string("link not wired: ") + name_);
    return fn_(std::forward<Args>(args)...);
  }

 private:
  const char* name_;
  std::function<R(Args...)> fn_;
};

}  // namespace kovra
