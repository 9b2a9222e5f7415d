// Sets an environment variable for one scope and restores it afterwards, for
// tests that point the system's temporary directory somewhere of their own.
#pragma once

#include <optional>
#include <string>

#include "support/env.hpp"

namespace dashboard::testing {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name), old_(get_env(name)) { set_env(name, value); }
  ~ScopedEnv() {
    if (old_) {
      set_env(name_, *old_);
    } else {
      unset_env(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace dashboard::testing
