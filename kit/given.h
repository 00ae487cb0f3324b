#pragma once
// A value that each game must state in its own values table. Given<T> has no
// default, so a table that leaves the value out does not compile: the kit
// holds no game's numbers by accident.
#include <concepts>
#include <utility>

namespace cm {

template <class T>
class Given {
 public:
  template <class... A>
    requires(sizeof...(A) > 0) && std::constructible_from<T, A...>
  Given(A&&... a) : v_(std::forward<A>(a)...) {}  // NOLINT: implicit on purpose
  operator const T&() const { return v_; }      // NOLINT
  const T& get() const { return v_; }

 private:
  T v_;
};

}  // namespace cm
