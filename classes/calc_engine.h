#pragma once
// The arithmetic behind the calculator screen. It knows nothing of keys or
// display: the screen hands it numbers as decimal texts (as typed or shown)
// and reads its result back as text.
//
// One engine lives for the whole run (calcEngine()); its state, the memory
// included, survives leaving the calculator and coming back. Tests build
// their own with CalcEngine{}.
#include <optional>
#include <string>
#include <string_view>

namespace cm {

// What an operator key asks for. `result` is "="; it is never stored as the
// pending operator.
enum class CalcOp { add, subtract, multiply, divide, percent, result };

// "add", "subtract", "multiply", "divide", "percent", "result" <-> CalcOp.
std::optional<CalcOp> calcOpFromName(std::string_view name);
const char* calcOpName(CalcOp op);

// Reads a decimal text ("12", "0.5", "7.", "-3", ".5", "1e+15") after
// removing spaces and underscores. Anything else ("", ".", "ERROR", "inf",
// "nan", "0x10", "12abc") and numbers too large for a double give nothing;
// numbers too small for one read as zero of their sign.
std::optional<double> parseCalcNumber(std::string_view text);

// Prints a number as the C conversion %.14g does (in the C locale):
// 1/3 -> "0.33333333333333", 1e14 -> "1e+14", -0 -> "-0".
std::string formatCalcNumber(double value);

class CalcEngine {
 public:
  // Left operand; after a computation, the result.
  std::optional<double> operand1;
  // Right operand. Only ever set while an operator is pending.
  std::optional<double> operand2;
  // Last result.
  double result = 0;
  // After "=": the right operand that the next "=" applies again.
  // After clearOperand(): the last result.
  std::optional<double> tmpOperand;
  double memory = 0;
  // Pending operator (never CalcOp::result). Named with a trailing
  // underscore because `operator` is a C++ keyword.
  std::optional<CalcOp> operator_;
  // A division by zero (or a result beyond the range of a double) happened
  // and no clear() has followed. The screen shows "ERROR" while it is set.
  bool error = false;

  // Hands the engine a number. It becomes operand1 when no right operand
  // is awaited (no left operand yet, no operator pending, or the left
  // operand is the result of "="), otherwise operand2. Giving back the
  // printed form of operand1 keeps its exact value. Returns false, and
  // changes nothing, when the text is not a decimal number.
  bool setOperand(std::string_view text);

  // An operator key or "=": finishes the pending operation if both operands
  // are there, then (unless op is "=") makes op the pending operator. "="
  // keeps the operator and remembers the right operand, so that a further
  // "=" repeats it. Returns whether a computation took place (also when it
  // failed and set `error`).
  bool setOperator(CalcOp op);
  // The same by name; an unknown name does nothing and returns false.
  bool setOperator(std::string_view name);

  // The printed form of `result`.
  std::string getResult() const;

  // The printed form of the negated number; no field changes. A text that
  // is not a number comes back unchanged.
  std::string invert(std::string_view text) const;

  // Every field but `memory` back to its start value (`error` false).
  void clear();
  // Drops the operands: tmpOperand := result; operator_ and error stay.
  void clearOperand();

  void memoryClear();
  // memory +/-= the number, then setOperand() with the same text. A text
  // that is not a number changes nothing; a sum beyond the range of a
  // double leaves the memory as it was.
  void memoryAdd(std::string_view text);
  void memorySubtract(std::string_view text);
  // Puts the memory where the number being entered goes (operand2 while a
  // right operand is awaited, operand1 otherwise) and returns its printed
  // form.
  std::string memoryRecall();

 private:
  void takeAsOperand1(double value);
  bool awaitsRightOperand() const;
  void fail();
};

// The engine of this run, created on first use.
CalcEngine& calcEngine();

}  // namespace cm
