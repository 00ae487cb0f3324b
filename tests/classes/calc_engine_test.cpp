#include "classes/calc_engine.h"
#include "tests/support/param_names.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace cm {
namespace {

// Drives an engine the way the screen does, from a line of words:
//   a number          setOperand
//   + - * / % =       setOperator (add ... result)
//   AC C              clear, clearOperand
//   MC MR             memoryClear, memoryRecall
//   M+:N M-:N         memoryAdd / memorySubtract with the text N
//   ?:TEXT            setOperand with any text (for texts that are not numbers)
// Returns the value of the last setOperator, or false if there was none.
bool run(CalcEngine& e, const std::string& words, std::string* recalled = nullptr) {
  std::istringstream in(words);
  std::string w;
  bool computed = false;
  while (in >> w) {
    if (w == "+") computed = e.setOperator(CalcOp::add);
    else if (w == "-") computed = e.setOperator(CalcOp::subtract);
    else if (w == "*") computed = e.setOperator(CalcOp::multiply);
    else if (w == "/") computed = e.setOperator(CalcOp::divide);
    else if (w == "%") computed = e.setOperator(CalcOp::percent);
    else if (w == "=") computed = e.setOperator(CalcOp::result);
    else if (w == "AC") e.clear();
    else if (w == "C") e.clearOperand();
    else if (w == "MC") e.memoryClear();
    else if (w == "MR") {
      std::string r = e.memoryRecall();
      if (recalled) *recalled = r;
    } else if (w.rfind("M+:", 0) == 0) e.memoryAdd(w.substr(3));
    else if (w.rfind("M-:", 0) == 0) e.memorySubtract(w.substr(3));
    else if (w.rfind("?:", 0) == 0) e.setOperand(w.substr(2));
    else {
      EXPECT_TRUE(e.setOperand(w)) << "not a number: " << w;
    }
  }
  return computed;
}

struct SequenceCase {
  const char* keys;
  const char* result;  // getResult() afterwards
  bool computed;       // what the last setOperator returned
  bool error;
};
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << '"' << c.keys << '"'; }

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequences, GiveResult) {
  const SequenceCase& c = GetParam();
  CalcEngine e;
  bool computed = run(e, c.keys);
  EXPECT_EQ(e.getResult(), c.result) << c.keys;
  EXPECT_EQ(computed, c.computed) << c.keys;
  EXPECT_EQ(e.error, c.error) << c.keys;
}

// Each "=" after the first is handed the text the screen shows, as the
// screen does.
INSTANTIATE_TEST_SUITE_P(
    CalcEngine, Sequences,
    ::testing::Values(
        // Plain operations and printing of their results.
        SequenceCase{"2 + 3 =", "5", true, false},
        SequenceCase{"8 - 3 =", "5", true, false},
        SequenceCase{"3 - 5 =", "-2", true, false},
        SequenceCase{"6 * 7 =", "42", true, false},
        SequenceCase{"1 / 3 =", "0.33333333333333", true, false},
        SequenceCase{"2 / 3 =", "0.66666666666667", true, false},
        SequenceCase{"2 / 4 =", "0.5", true, false},
        SequenceCase{"10 / 4 =", "2.5", true, false},
        SequenceCase{"6 / 3 =", "2", true, false},
        SequenceCase{"0.1 + 0.2 =", "0.3", true, false},
        SequenceCase{"99999999 * 99999999 =", "9.9999998e+15", true, false},
        SequenceCase{"0 * -1 =", "-0", true, false},
        SequenceCase{"7. + 0.50 =", "7.5", true, false},
        // Repeated "=" applies the last right operand again.
        SequenceCase{"2 + 3 = 5 =", "8", true, false},
        SequenceCase{"2 + 3 = 5 = 8 =", "11", true, false},
        SequenceCase{"10 - 2 = 8 = 6 =", "4", true, false},
        SequenceCase{"2 * 3 = 6 =", "18", true, false},
        // Percent: a % b = is b per cent of a; an operator key finishes the
        // pending operation first.
        SequenceCase{"50 % 10 =", "5", true, false},
        SequenceCase{"200 + 10 %", "210", true, false},
        SequenceCase{"200 + 10 % 5 =", "10.5", true, false},
        // Chaining, and operator keys in a row.
        SequenceCase{"2 + 3 *", "5", true, false},
        SequenceCase{"2 + 3 * 4 =", "20", true, false},
        SequenceCase{"2 + *", "0", false, false},
        SequenceCase{"2 + * 3 =", "6", true, false},
        SequenceCase{"=", "0", false, false},
        SequenceCase{"0 =", "0", false, false},
        SequenceCase{"5 =", "0", false, false},
        // A number typed after "=" starts anew; "=" then repeats the last
        // right operand on it.
        SequenceCase{"2 + 3 = 4 * 2 =", "8", true, false},
        SequenceCase{"8 - 3 = 1 =", "-2", true, false},
        // A number typed with no operator pending replaces the left operand.
        SequenceCase{"5 = 3 + 2 =", "5", true, false},
        // Division by zero clears and sets the error until AC.
        SequenceCase{"7 / 0 =", "0", true, true},
        SequenceCase{"7 / -0 =", "0", true, true},
        SequenceCase{"7 / 0 /", "0", true, true},
        SequenceCase{"7 / 0 = AC 6 / 3 =", "2", true, false},
        SequenceCase{"7 / 0 = 6 / 3 =", "2", true, true},
        SequenceCase{"7 / 0 = C", "0", true, true},
        // A result beyond the range of a double is an error, not "inf".
        SequenceCase{"1e308 * 10 =", "0", true, true},
        SequenceCase{"1e200 * 1e100 = 1e+300 =", "0", true, true},
        SequenceCase{"-1e308 - 1e308 =", "0", true, true},
        SequenceCase{"1e308 * 10 = AC 1 + 1 =", "2", true, false},
        // Tiny results go to zero, which is no error.
        SequenceCase{"1e-300 * 1e-300 =", "0", true, false},
        // Clearing the entry: the pending operator stays and the last
        // result becomes the right operand of the next "=".
        SequenceCase{"2 + 3 = C 4 =", "9", true, false},
        SequenceCase{"2 + 3 = AC 4 =", "0", false, false},
        // With no operator pending, "=" leaves no right operand behind that a
        // later pair of operator keys would compute with.
        SequenceCase{"C 4 = + *", "0", false, false},
        // Texts that are not numbers are ignored.
        SequenceCase{"2 + ?:ERROR 3 =", "5", true, false},
        SequenceCase{"2 + 3 = ?:ERROR =", "8", true, false},
        // Memory keys feed the operands.
        SequenceCase{"M+:5 + 2 =", "7", true, false},
        SequenceCase{"M+:5 MR + 2 =", "7", true, false},
        SequenceCase{"M+:5 AC MR - 2 =", "3", true, false},
        SequenceCase{"M+:5 AC 9 - MR =", "4", true, false},
        SequenceCase{"M+:10 AC 2 + 3 = MR =", "13", true, false},
        SequenceCase{"M+:7 AC 2 + 3 M+:3 MR *", "12", true, false},
        SequenceCase{"M+:5 MR + *", "0", false, false}), cmtest::ReadableName());

TEST(CalcEngine, StartValues) {
  CalcEngine e;
  EXPECT_FALSE(e.operand1);
  EXPECT_FALSE(e.operand2);
  EXPECT_FALSE(e.tmpOperand);
  EXPECT_FALSE(e.operator_);
  EXPECT_EQ(e.result, 0);
  EXPECT_EQ(e.memory, 0);
  EXPECT_FALSE(e.error);
  EXPECT_EQ(e.getResult(), "0");
}

TEST(CalcEngine, EqualsRemembersRightOperandAndKeepsOperator) {
  CalcEngine e;
  run(e, "2 + 3 =");
  EXPECT_EQ(e.operand1, 5);
  EXPECT_FALSE(e.operand2);
  EXPECT_EQ(e.tmpOperand, 3);
  EXPECT_EQ(e.operator_, CalcOp::add);
  run(e, "*");
  EXPECT_FALSE(e.tmpOperand);
  EXPECT_EQ(e.operator_, CalcOp::multiply);
}

TEST(CalcEngine, RepeatedEqualsKeepsDigitsHiddenByTheDisplay) {
  // The screen hands back "0.33333333333333"; the engine must go on from
  // the exact third, not from its 14-digit rounding.
  CalcEngine e;
  run(e, "1 / 3 =");
  run(e, e.getResult() + " =");
  run(e, e.getResult() + " =");
  EXPECT_EQ(e.result, 1.0 / 3 / 3 / 3);
  // A different number typed after "=" does replace the result.
  run(e, "2 =");
  EXPECT_EQ(e.result, 2.0 / 3);
}

TEST(CalcEngine, DivisionByZeroLeavesNoOperator) {
  CalcEngine e;
  run(e, "M+:4 7 / 0 =");
  EXPECT_TRUE(e.error);
  EXPECT_FALSE(e.operand1);
  EXPECT_FALSE(e.operand2);
  EXPECT_FALSE(e.tmpOperand);
  EXPECT_FALSE(e.operator_);
  EXPECT_EQ(e.memory, 4);  // clear() keeps the memory
}

TEST(CalcEngine, ClearKeepsMemoryOnly) {
  CalcEngine e;
  run(e, "M+:4 2 + 3 = 7 / 0 =");
  e.clear();
  EXPECT_FALSE(e.operand1);
  EXPECT_FALSE(e.operand2);
  EXPECT_FALSE(e.tmpOperand);
  EXPECT_FALSE(e.operator_);
  EXPECT_EQ(e.result, 0);
  EXPECT_FALSE(e.error);
  EXPECT_EQ(e.memory, 4);
}

TEST(CalcEngine, ClearOperandKeepsOperatorAndError) {
  CalcEngine e;
  run(e, "2 + 3 * 4");
  e.clearOperand();
  EXPECT_FALSE(e.operand1);
  EXPECT_FALSE(e.operand2);
  EXPECT_EQ(e.tmpOperand, 5);
  EXPECT_EQ(e.operator_, CalcOp::multiply);
  EXPECT_EQ(e.result, 5);

  run(e, "7 / 0 =");
  e.clearOperand();
  EXPECT_TRUE(e.error);
}

TEST(CalcEngine, MemoryAddSetsMemoryAndOperand) {
  CalcEngine e;
  e.memoryAdd("5");
  EXPECT_EQ(e.memory, 5);
  EXPECT_EQ(e.operand1, 5);
  EXPECT_EQ(e.memoryRecall(), "5");
  EXPECT_EQ(e.operand1, 5);
  EXPECT_FALSE(e.operand2);  // no operator pending: nothing on the right
}

TEST(CalcEngine, MemoryRecallFillsTheOperandBeingEntered) {
  CalcEngine e;
  e.memoryAdd("5");
  e.clear();
  run(e, "2 +");
  EXPECT_EQ(e.memoryRecall(), "5");
  EXPECT_EQ(e.operand1, 2);
  EXPECT_EQ(e.operand2, 5);
  // A second recall replaces the right operand, not the left.
  e.memoryAdd("1");  // memory 6, operand2 1
  EXPECT_EQ(e.memoryRecall(), "6");
  EXPECT_EQ(e.operand1, 2);
  EXPECT_EQ(e.operand2, 6);
}

TEST(CalcEngine, MemoryArithmetic) {
  CalcEngine e;
  std::string shown;
  run(e, "M+:5 M-:8 MR", &shown);
  EXPECT_EQ(shown, "-3");
  run(e, "M+:0.1 M+:0.2 MC M+:2.5 MR", &shown);
  EXPECT_EQ(shown, "2.5");
  run(e, "MC MR", &shown);
  EXPECT_EQ(shown, "0");
}

TEST(CalcEngine, MemoryIgnoresTextsThatAreNotNumbers) {
  CalcEngine e;
  run(e, "M+:5 AC 2 +");
  e.memoryAdd("ERROR");
  e.memorySubtract("");
  EXPECT_EQ(e.memory, 5);
  EXPECT_EQ(e.operand1, 2);
  EXPECT_FALSE(e.operand2);
}

TEST(CalcEngine, MemoryOverflowKeepsTheMemory) {
  CalcEngine e;
  e.memoryAdd("1e308");
  e.memoryAdd("1e308");
  EXPECT_EQ(e.memory, 1e308);
  e.memorySubtract("-1e308");
  EXPECT_EQ(e.memory, 1e308);
  EXPECT_EQ(e.memoryRecall(), "1e+308");
}

TEST(CalcEngine, SetOperatorByName) {
  CalcEngine e;
  e.setOperand("2");
  EXPECT_FALSE(e.setOperator("add"));
  e.setOperand("3");
  EXPECT_FALSE(e.setOperator("power"));  // unknown: nothing happens
  EXPECT_EQ(e.operand2, 3);
  EXPECT_TRUE(e.setOperator("result"));
  EXPECT_EQ(e.getResult(), "5");
  for (CalcOp op : {CalcOp::add, CalcOp::subtract, CalcOp::multiply, CalcOp::divide,
                    CalcOp::percent, CalcOp::result}) {
    EXPECT_EQ(calcOpFromName(calcOpName(op)), op);
  }
}

struct InvertCase {
  const char* text;
  const char* inverted;
};
void PrintTo(const InvertCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Invert : public ::testing::TestWithParam<InvertCase> {};

TEST_P(Invert, NegatesWithoutChangingState) {
  CalcEngine e;
  run(e, "M+:3 2 + 3 =");
  const CalcEngine before = e;
  EXPECT_EQ(e.invert(GetParam().text), GetParam().inverted);
  EXPECT_EQ(e.operand1, before.operand1);
  EXPECT_EQ(e.operand2, before.operand2);
  EXPECT_EQ(e.tmpOperand, before.tmpOperand);
  EXPECT_EQ(e.operator_, before.operator_);
  EXPECT_EQ(e.result, before.result);
  EXPECT_EQ(e.memory, before.memory);
}

INSTANTIATE_TEST_SUITE_P(CalcEngine, Invert,
                         ::testing::Values(InvertCase{"0.", "-0"}, InvertCase{"-0", "0"},
                                           InvertCase{"12", "-12"}, InvertCase{"5.", "-5"},
                                           InvertCase{"-2.50", "2.5"},
                                           InvertCase{"0.33333333333333", "-0.33333333333333"},
                                           InvertCase{"ERROR", "ERROR"}), cmtest::ReadableName());

struct ParseCase {
  const char* text;
  bool ok;
  double value;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, ReadsDecimalTexts) {
  const ParseCase& c = GetParam();
  std::optional<double> v = parseCalcNumber(c.text);
  ASSERT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
  if (c.ok) {
    EXPECT_EQ(*v, c.value) << c.text;
    EXPECT_EQ(std::signbit(*v), std::signbit(c.value)) << c.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CalcEngine, Parse,
    ::testing::Values(ParseCase{"12", true, 12}, ParseCase{"0.5", true, 0.5},
                      ParseCase{"7.", true, 7}, ParseCase{".5", true, 0.5},
                      ParseCase{"-3", true, -3}, ParseCase{"+4", true, 4},
                      ParseCase{"-0", true, -0.0}, ParseCase{"0.", true, 0},
                      ParseCase{"1e+15", true, 1e15}, ParseCase{"9.9999998e+15", true, 9.9999998e15},
                      ParseCase{"1E-5", true, 1e-5}, ParseCase{" 1 2_3 ", true, 123},
                      ParseCase{"000042.500", true, 42.5},
                      ParseCase{"999999999999999999999999999999999999999999", true, 1e42},
                      ParseCase{"1e-400", true, 0}, ParseCase{"-1e-400", true, -0.0},
                      ParseCase{"0.0000000000000000000000000001e-380", true, 0},
                      ParseCase{"1e-310", true, 1e-310}, ParseCase{"0e999999", true, 0},
                      ParseCase{"", false, 0}, ParseCase{" ", false, 0},
                      ParseCase{".", false, 0}, ParseCase{"-", false, 0},
                      ParseCase{"ERROR", false, 0}, ParseCase{"12abc", false, 0},
                      ParseCase{"1.2.3", false, 0}, ParseCase{"--1", false, 0},
                      ParseCase{"1e", false, 0}, ParseCase{"e5", false, 0},
                      ParseCase{"0x10", false, 0}, ParseCase{"inf", false, 0},
                      ParseCase{"nan", false, 0}, ParseCase{"1e400", false, 0},
                      ParseCase{"100000000000000000000e300", false, 0},
                      ParseCase{"1,5", false, 0}), cmtest::ReadableName());

// Printing must agree with the C library's own %.14g.
class Format : public ::testing::TestWithParam<double> {};

TEST_P(Format, MatchesPrintf) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "%.14g", GetParam());
  EXPECT_EQ(formatCalcNumber(GetParam()), expected);
}

// The case's index and its value in letters and digits: "12_m2_5" for -2.5.
std::string formatCaseName(const ::testing::TestParamInfo<double>& i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", i.param);
  std::string name = std::to_string(i.index) + "_";
  for (const char* c = buf; *c; ++c) {
    if (*c == '-') name += 'm';
    else if (*c == '.') name += '_';
    else if (*c != '+') name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(CalcEngine, Format,
                         ::testing::Values(1.0 / 3, 2.0 / 3, 0.1 + 0.2, 99999999.0 * 99999999.0,
                                           1e-05, 1e+14, -0.0, 0.0, 0.0001, 99999999999999.0,
                                           99999999999999.5, 123456789012345.0, -2.5, 1e21,
                                           1e-300, DBL_MAX, -DBL_MAX, DBL_MIN, 5e-324, 1e42,
                                           0.000123456789012345),
                         formatCaseName);

TEST(CalcEngine, FormatsTheDocumentedForms) {
  EXPECT_EQ(formatCalcNumber(1.0 / 3), "0.33333333333333");
  EXPECT_EQ(formatCalcNumber(1e14), "1e+14");
  EXPECT_EQ(formatCalcNumber(1e-5), "1e-05");
  EXPECT_EQ(formatCalcNumber(99999999999999.0), "99999999999999");
  EXPECT_EQ(formatCalcNumber(-0.0), "-0");
}

TEST(CalcEngine, OneSharedEngineForTheRun) {
  CalcEngine& a = calcEngine();
  EXPECT_EQ(&a, &calcEngine());
  a.memoryAdd("3");
  EXPECT_EQ(calcEngine().memory, 3);
  a.clear();
  a.memoryClear();
}

}  // namespace
}  // namespace cm
