#include "classes/calc_engine.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <cmath>
#include <system_error>

namespace cm {
namespace {

constexpr std::array<const char*, 6> kOpNames = {"add",    "subtract", "multiply",
                                                 "divide", "percent",  "result"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<CalcOp> calcOpFromName(std::string_view name) {
  for (size_t i = 0; i < kOpNames.size(); ++i) {
    if (name == kOpNames[i]) return static_cast<CalcOp>(i);
  }
  return std::nullopt;
}

const char* calcOpName(CalcOp op) { return kOpNames[static_cast<size_t>(op)]; }

std::optional<double> parseCalcNumber(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '_') s += c;
  }

  // Check the whole text against sign? digits [. digits] [e sign? digits],
  // with at least one mantissa digit, and note where the first significant
  // digit stands so that an out-of-range read can tell overflow from
  // underflow.
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const size_t numberStart = i;
  long long intDigits = 0;
  long long leadPos = 0;  // decimal exponent of the first non-zero digit
  bool sawNonZero = false;
  bool sawDigit = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    sawDigit = true;
    if (!sawNonZero && s[i] != '0') sawNonZero = true;
    if (sawNonZero) ++intDigits;
  }
  if (sawNonZero) leadPos = intDigits - 1;
  if (i < s.size() && s[i] == '.') {
    ++i;
    long long fracIndex = 0;
    for (; i < s.size() && isDigit(s[i]); ++i, ++fracIndex) {
      sawDigit = true;
      if (!sawNonZero && s[i] != '0') {
        sawNonZero = true;
        leadPos = -(fracIndex + 1);
      }
    }
  }
  if (!sawDigit) return std::nullopt;
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      expNegative = s[i] == '-';
      ++i;
    }
    if (i >= s.size() || !isDigit(s[i])) return std::nullopt;
    for (; i < s.size() && isDigit(s[i]); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;

  // from_chars takes no leading '+' but handles '-' itself.
  const char* first = s.data() + (negative ? numberStart - 1 : numberStart);
  const char* last = s.data() + s.size();
  double value = 0;
#if defined(__EMSCRIPTEN__)
  // The page's C++ library has no floating-point from_chars. strtod reads the
  // same validated text (its locale is always "C" there); ERANGE stands for
  // from_chars' out of range, which also covers underflow to zero.
  const std::string digits(first, last);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(digits.c_str(), &end);
  const bool outOfRange = errno == ERANGE && (!std::isfinite(value) || value == 0 ||
                                             std::fabs(value) < std::numeric_limits<double>::min());
  const bool whole = end == digits.c_str() + digits.size();
  if (outOfRange) {
    if (sawNonZero && leadPos + exponent < 0) return negative ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (!whole || !std::isfinite(value)) return std::nullopt;
  return value;
#else
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (sawNonZero && leadPos + exponent < 0) return negative ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
  return value;
#endif
}

std::string formatCalcNumber(double value) {
  // to_chars with a precision is specified as printf's %.*g in the C
  // locale, so the decimal point is a '.' whatever the process locale.
  std::array<char, 64> buf{};
#if defined(__EMSCRIPTEN__)
  // No floating-point to_chars in the page's C++ library; its printf is the
  // same %.*g, in the "C" locale.
  int n = std::snprintf(buf.data(), buf.size(), "%.14g", value);
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return "0";
  return std::string(buf.data(), static_cast<size_t>(n));
#else
  auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                 std::chars_format::general, 14);
  if (ec != std::errc()) return "0";
  return std::string(buf.data(), ptr);
#endif
}

bool CalcEngine::awaitsRightOperand() const {
  // A left operand with an operator after it, and not the finished result
  // of "=" (that one is replaced by the next number, as on a pocket
  // calculator).
  return operand1 && operator_ && !tmpOperand;
}

void CalcEngine::takeAsOperand1(double value) {
  // The screen shows a result rounded to 14 digits and hands that text back
  // on "="; keep the exact value so repeated "=" loses nothing.
  if (operand1 && formatCalcNumber(*operand1) == formatCalcNumber(value)) return;
  operand1 = value;
}

bool CalcEngine::setOperand(std::string_view text) {
  const std::optional<double> value = parseCalcNumber(text);
  if (!value) return false;
  if (awaitsRightOperand()) {
    operand2 = *value;
  } else {
    takeAsOperand1(*value);
  }
  return true;
}

void CalcEngine::fail() {
  clear();
  error = true;
}

bool CalcEngine::setOperator(CalcOp op) {
  // A repeated "=" applies the last right operand again; with no operator
  // there is nothing to repeat, and a right operand must not be left behind.
  if (op == CalcOp::result && operand1 && tmpOperand && operator_) operand2 = tmpOperand;
  tmpOperand.reset();

  bool computed = false;
  if (operand1 && operand2 && operator_) {
    const double a = *operand1;
    const double b = *operand2;
    double r = 0;
    switch (*operator_) {
      case CalcOp::add: r = a + b; break;
      case CalcOp::subtract: r = a - b; break;
      case CalcOp::multiply: r = a * b; break;
      case CalcOp::percent: r = a * b / 100; break;
      case CalcOp::divide:
        if (b == 0) {  // also -0
          fail();
          return true;
        }
        r = a / b;
        break;
      case CalcOp::result: break;  // never pending
    }
    if (!std::isfinite(r)) {  // beyond the range of a double
      fail();
      return true;
    }
    result = r;
    if (op == CalcOp::result) tmpOperand = operand2;
    operand1 = result;
    operand2.reset();
    computed = true;
  }
  if (op != CalcOp::result) operator_ = op;
  return computed;
}

bool CalcEngine::setOperator(std::string_view name) {
  const std::optional<CalcOp> op = calcOpFromName(name);
  if (!op) return false;
  return setOperator(*op);
}

std::string CalcEngine::getResult() const { return formatCalcNumber(result); }

std::string CalcEngine::invert(std::string_view text) const {
  const std::optional<double> value = parseCalcNumber(text);
  if (!value) return std::string(text);
  return formatCalcNumber(-*value);
}

void CalcEngine::clear() {
  operand1.reset();
  operand2.reset();
  result = 0;
  tmpOperand.reset();
  operator_.reset();
  error = false;
}

void CalcEngine::clearOperand() {
  tmpOperand = result;
  operand1.reset();
  operand2.reset();
}

void CalcEngine::memoryClear() { memory = 0; }

void CalcEngine::memoryAdd(std::string_view text) {
  const std::optional<double> value = parseCalcNumber(text);
  if (!value) return;
  const double sum = memory + *value;
  if (std::isfinite(sum)) memory = sum;
  setOperand(text);
}

void CalcEngine::memorySubtract(std::string_view text) {
  const std::optional<double> value = parseCalcNumber(text);
  if (!value) return;
  const double difference = memory - *value;
  if (std::isfinite(difference)) memory = difference;
  setOperand(text);
}

std::string CalcEngine::memoryRecall() {
  // The recalled number takes the place of the number being entered.
  if (awaitsRightOperand()) {
    operand2 = memory;
  } else {
    operand1 = memory;
    operand2.reset();
  }
  return formatCalcNumber(memory);
}

CalcEngine& calcEngine() {
  static CalcEngine engine;
  return engine;
}

}  // namespace cm
