#pragma once
// Readable names for parameterised cases: the case's index and its printed
// value (gtest's PrintTo or operator<<), with everything but letters and
// digits turned into single underscores: "3_nivel_out_of_range" instead of
// "3". A value of signs only is spelt out: "5_minus", "0_empty".
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace cmtest {

struct ReadableName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    std::string name = std::to_string(info.index);
    const std::string printed = ::testing::PrintToString(info.param);
    bool gap = true;
    for (size_t k = 0; k < printed.size(); ++k) {
      const char c = printed[k];
      if (name.size() >= 48) break;
      // A minus sign before a number is kept as a word: "-3" -> "minus3".
      const bool digitNext = k + 1 < printed.size() && std::isdigit(static_cast<unsigned char>(printed[k + 1]));
      if (c == '-' && digitNext && gap) {
        name += "_minus";
        gap = false;
        continue;
      }
      if (std::isalnum(static_cast<unsigned char>(c))) {
        if (gap) name += '_';
        name += c;
        gap = false;
      } else {
        gap = true;
      }
    }
    if (name.find('_') == std::string::npos) name += "_" + spelled(printed);
    return name;
  }

  // A value of signs only ("", "-", ".") in words.
  static std::string spelled(const std::string& printed) {
    std::string out;
    for (char c : printed) {
      if (c == '"') continue;
      if (!out.empty()) out += '_';
      out += c == '-' ? "minus" : c == '+' ? "plus" : c == '.' ? "dot" : c == '=' ? "equals" : "sign";
    }
    return out.empty() ? "empty" : out;
  }
};

}  // namespace cmtest
