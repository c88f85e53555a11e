// What the parser can hold: nesting deeper than its stack takes (blocks,
// statements, expressions, declarators, structure definitions, types built
// on typedefs and structures) and operator chains longer than the code
// generator reads back are refused with a numbered message naming the
// limit, never a crash;
// a line number past what an int holds is clamped with a warning; the
// output on a full device fails with the system's reason, and a failed run
// leaves no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "parser/tests/run_parsk.h"

namespace {

std::string repeat(const std::string &text, int times) {
  std::string out;
  for (int k = 0; k < times; k++) out += text;
  return out;
}

std::string function_returning(const std::string &expression) {
  return "int f(int x) { return " + expression + "; }\n";
}

struct limit_case {
  const char *name;
  std::string source;
  int status;
  int message;  // expected among the messages; 0: no message at all
};

// The run ends with the status, and the message among its messages (none
// at all when the case has none).
void expect_limit_case(const limit_case &c) {
  SCOPED_TRACE(c.name);
  parsk_run r = run_parsk(c.source);
  EXPECT_EQ(r.status, c.status) << r.err.substr(0, 2000);
  if (c.message) {
    EXPECT_NE(std::find(r.numbers.begin(), r.numbers.end(), c.message), r.numbers.end()) << r.err.substr(0, 2000);
  } else {
    EXPECT_TRUE(r.numbers.empty()) << r.err.substr(0, 2000);
  }
}

TEST(ParskLimits, DeepNestingIsRefusedNeverACrash) {
  const limit_case cases[] = {
      {"blocks, 60000 deep", "void f(void) { " + repeat("{", 60000) + repeat("}", 60000) + " }\n", 1, 3284},
      {"if statements, 60000 deep", "void f(int a) { " + repeat("if (a) ", 60000) + "a = 1; }\n", 1, 3284},
      {"blocks, 900 deep", "void f(void) { " + repeat("{", 900) + repeat("}", 900) + " }\n", 0, 0},
      {"parentheses, 60000 deep", function_returning(repeat("(", 60000) + "x" + repeat(")", 60000)), 1, 295},
      {"a sum of 60000 terms", function_returning(repeat("x+", 60000) + "x"), 1, 295},
      {"a sum of 1000 terms", function_returning(repeat("x+", 1000) + "x"), 1, 295},
      {"a sum of 400 terms", function_returning(repeat("x+", 400) + "x"), 0, 0},
      {"a comma list of 1000", function_returning("(" + repeat("x,", 1000) + "x)"), 1, 295},
      {"a conditional chain of 50000", function_returning(repeat("x?x:", 50000) + "x"), 1, 295},
      {"conditionals nested 50000 deep", function_returning(repeat("x?", 50000) + "x" + repeat(":x", 50000)), 1, 295},
      {"a conditional chain of 450", function_returning(repeat("x?x:", 450) + "x"), 0, 0},
      {"an assignment chain of 50000", function_returning(repeat("x=", 50000) + "x"), 1, 295},
      {"casts, 50000 deep", function_returning(repeat("(int)", 50000) + "x"), 1, 295},
      {"calls, 50000 deep", "int g(int);\n" + function_returning(repeat("g(", 50000) + "x" + repeat(")", 50000)), 1, 295},
      {"subscripts, 50000 deep", "int a[2];\n" + function_returning(repeat("a[", 50000) + "0" + repeat("]", 50000)), 1, 295},
      {"array dimensions, 50000", "int a[" + repeat("1][", 50000) + "1];\n", 1, 3346},
      {"array dimensions, 100", "int a[" + repeat("1][", 99) + "1];\n", 0, 0},
      {"type names in dimensions, 50000 deep",
       "int a[" + repeat("sizeof(char[", 50000) + "1" + repeat("])", 50000) + "];\n", 1, 3344},
      {"parameter lists, 50000 deep", "int f(" + repeat("int (*)(", 50000) + "void" + repeat(")", 50000) + ");\n", 1, 3344},
      {"parameter lists, 90 deep", "int f(" + repeat("int (*)(", 90) + "void" + repeat(")", 90) + ");\n", 0, 0},
      {"parenthesised declarators, 50000 deep", "int " + repeat("(", 50000) + "p" + repeat(")", 50000) + ";\n", 1, 3344},
      {"structure definitions, 50000 deep",
       "struct s {" + repeat("struct {", 50000) + "int x;" + repeat("} f;", 50000) + "} v;\n", 1, 3345},
      {"structure definitions, 100 deep", "struct s {" + repeat("struct {", 100) + "int x;" + repeat("} f;", 100) + "} v;\n", 0, 0},
      {"braces of an initialiser, 50000 deep", "int a[1] = " + repeat("{", 50000) + "1" + repeat("}", 50000) + ";\n", 1, 195},
  };
  for (const limit_case &c : cases) expect_limit_case(c);
}

// Types are walked through the typedefs and tags they are built on: a chain
// of declarations, each on the one before, nests as deep as it is long.
TEST(ParskLimits, TypesBuiltOnTypesAreRefusedPastTheirDepth) {
  auto chain = [](const std::string &first, const std::string &each, const std::string &use, int length) {
    std::string s = first + "\n";
    for (int k = 1; k < length; k++) {
      std::string line = each;
      for (size_t at; (at = line.find("@")) != std::string::npos;) line.replace(at, 1, std::to_string(k - 1));
      for (size_t at; (at = line.find("#")) != std::string::npos;) line.replace(at, 1, std::to_string(k));
      s += line + "\n";
    }
    return s + use + "\n";
  };
  const limit_case cases[] = {
      {"typedefs of arrays", chain("typedef int t0[1];", "typedef t@ t#[1];", "t49999 v;", 50000), 1, 3346},
      {"typedefs of pointers", chain("typedef int *t0;", "typedef t@ *t#;", "t49999 v;", 50000), 1, 3346},
      {"typedefs of functions", chain("typedef int t0(void);", "typedef t@ *t#(void);", "t49999 *v;", 50000), 1, 3346},
      {"structures", chain("struct s0 { int x; };", "struct s# { struct s@ m; };", "struct s49999 v;", 50000), 1, 3346},
      {"structures, 150", chain("struct s0 { int x; };", "struct s# { struct s@ m; };", "struct s149 v;", 150), 0, 0},
  };
  for (const limit_case &c : cases) expect_limit_case(c);
}

// A generated register block may be one structure of very many members;
// each look-up once walked one of 13 chains: 80,000 members took 19 s.
TEST(ParskLimits, AStructureOfManyMembersTakesSeconds) {
  std::string source = "struct big {\n";
  for (int k = 0; k < 160000; k++) source += "  unsigned char m" + std::to_string(k) + ";\n";
  source += "} b;\nunsigned r;\nvoid f(void) { r = b.m5 + b.m159999; }\n";
  auto start = std::chrono::steady_clock::now();
  parsk_run r = run_command("PARSK t.c t.ic", {{"t.c", source}});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  // About a second on an idle machine, past a minute with fixed chains.
  EXPECT_LT(seconds, 15.0);
}

// The message says how deep is too deep.
TEST(ParskLimits, TheMessagesNameTheLimits) {
  parsk_run r = run_parsk(function_returning(repeat("x?x:", 600) + "x"));
  EXPECT_NE(r.err.find("(295) expression too complex: it nests more than 500 levels deep"), std::string::npos) << r.err;
  r = run_parsk("int f(" + repeat("int (*)(", 200) + "void" + repeat(")", 200) + ");\n");
  EXPECT_NE(r.err.find("(3344) declarators nest more than 200 deep"), std::string::npos) << r.err;
}

// An argument that cannot be read, with no separator after it, ends the
// call: the parser reported the same two errors for ever, stopped only by
// the error limit.
TEST(ParskLimits, UnreadableArgumentEndsTheCall) {
  parsk_run r = run_parsk("void g(int);\nvoid h(void) { g({1, 2}); g(1); }\n", "--emax=100000");
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
  EXPECT_LT(r.numbers.size(), 50u) << r.err.substr(0, 2000);
}

TEST(ParskLimits, LineNumbersPastTheIntRangeAreClamped) {
  parsk_run r = run_parsk("# 99999999999 \"t.c\"\nint a;\nint b;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.numbers, std::vector<int>{3285}) << r.err;
  r = run_parsk("# 2147483647 \"t.c\"\nint a;\nint b;\nint c;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.numbers, std::vector<int>{3285}) << r.err;
}

TEST(ParskLimits, OutputOnAFullDeviceOrOverTheInput) {
  parsk_run r = run_command("PARSK t.c /dev/full", {{"t.c", "int a;\n"}});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.numbers, std::vector<int>{3261}) << r.err;
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  r = run_command("PARSK t.c t.c; cat t.c", {{"t.c", "int a;\n"}});
  EXPECT_EQ(r.numbers, std::vector<int>{3260}) << r.err;
  r = run_command("mkdir d; PARSK d out.ic", {});
  EXPECT_EQ(r.numbers, std::vector<int>{3282}) << r.err;
}

// An error leaves the old output as it was, and nothing beside it.
TEST(ParskLimits, FailedRunKeepsTheOldOutput) {
  parsk_run r = run_command("PARSK t.c t.ic; ls", {{"t.c", "int a = ;\n"}, {"t.ic", "OLD"}}, {"t.ic"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files["t.ic"], "OLD");
}

}  // namespace
