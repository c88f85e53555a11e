// The lexer: constants and their C90 types at this target's sizes, strings,
// line markers, "#" lines, in-line assembly and bad input.
#include <gtest/gtest.h>

#include "run_parsk.h"

namespace {

// The record of one expression statement in a function body.
std::string statement_of(const std::string &expression, const std::string &args = "") {
  parsk_run r = run_parsk("void f(void) {\n" + expression + ";\n}\n", args);
  EXPECT_TRUE(r.format_errors.empty()) << expression;
  // The search lands on the body's first record, whatever declarations the compiler writes before
  // it.
  size_t at = r.ic.find("[f ]\n");
  // If the body is missing, the returned text carries the messages, so the failing expectation
  // shows why.
  if (at == std::string::npos) return "(no body) " + r.err;
  // Five is the length of "[f ]\n", so the search resumes just past that record.
  at += 5;
  if (r.ic.compare(at, 3, "\"2\n") == 0) at += 3;
  size_t end = r.ic.find('\n', at);
  // The result is that one record without its newline.
  return r.ic.substr(at, end - at);
}

// The C90 rule at this target's sizes puts an unsuffixed decimal constant in int and then long,
// but a hex one fits unsigned int before long: 40000 passes 32767 and becomes long, while 0x8000
// stays unsigned int. 3000000000 fits only unsigned long and prints as 3000000000 - 4294967296 =
// -1294967296.
TEST(ParskLexer, ConstantsTakeTheirC90Types) {
  struct row {
    // args holds extra command-line options for that row, as with -O or -U; an empty string adds
    // none.
    const char *text, *record, *args;
  } rows[] = {
      {"32767", "[e -> 32767 `i ]", ""},
      {"40000", "[e -> 40000 `l ]", ""},
      {"0xFFFF", "[e -> 65535 `ui ]", ""},
      {"0x8000", "[e -> 32768 `ui ]", ""},
      {"0x10000", "[e -> 65536 `l ]", ""},
      {"40000u", "[e -> 40000 `ui ]", ""},
      {"65536u", "[e -> 65536 `ul ]", ""},
      {"3000000000", "[e -> -1294967296 `ul ]", ""},
      {"1L", "[e -> 1 `l ]", ""},
      {"1uL", "[e -> 1 `ul ]", ""},
      {"0xffffffffl", "[e -> -1 `ul ]", ""},
      {"017", "[e -> 15 `i ]", ""},
      {"0b101", "[e -> 5 `i ]", ""},
      {"100LL", "[e -> 100 `l ]", ""},
      {"100LL", "[e -> 100 `o ]", "-O"},
      {"7ull", "[e -> 7 `uo ]", "-O"},
      {"'a'", "[e -> 97 `i ]", ""},
      {"'\\377'", "[e -> -1 `i ]", ""},
      {"'\\377'", "[e -> 255 `ui ]", "-U"},
      {"'\\x41'", "[e -> 65 `i ]", ""},
      {"'\\n'", "[e -> 10 `i ]", ""},
      // Wide characters are of wchar_t, unsigned char.
      {"L'b'", "[e -> 98 `uc ]", ""},
      {"L'\\377'", "[e -> 255 `uc ]", ""},
      {"sizeof L'b'", "[e -> 1 `ui ]", ""},
      {"sizeof L\"ab\"", "[e -> 3 `ui ]", ""},
      {"1.5", "[e .1.5 ]", ""},
      {".5f", "[e -> .0.5 `f ]", ""},
      {"1e3", "[e .1e3 ]", ""},
      {"2.5e-2L", "[e .2.5e-2 ]", ""},
  };
  // Each failure names both the constant and its options, since the same text appears in more than
  // one row.
  for (const row &r : rows) EXPECT_EQ(statement_of(r.text, r.args), r.record) << r.text << " " << r.args;
}

// Each row gives the messages a source must produce, in order, and the exit status; 'ab' reports a
// message yet leaves the status at 0.
TEST(ParskLexer, LexicalErrors) {
  struct row {
    const char *source;
    std::vector<int> numbers;
    int status;
  } rows[] = {
      {"int x = 0x;\n", {221}, 1},
      {"int x = 09;\n", {223}, 1},
      {"int x = 0b;\n", {222}, 1},
      {"double d = 1e;\n", {220}, 1},
      {"int c = '';\n", {225}, 1},
      {"int c = 'ab';\n", {226}, 0},
      {"char *s = \"abc;\n", {311, 314}, 1},
      {"int c = 'a\n;\n", {311}, 1},
      {"int f(int a, ..);\n", {227}, 1},
      {"int $x;\n", {228}, 1},
      {"#foo bar\nint x;\n", {224}, 1},
      {"#asm\n nop\n", {298}, 1},
      {"int x = 1\n", {314}, 1},
      {"int f(void) { if (1) {\n", {316, 316}, 1},
  };
  for (const row &r : rows) {
    parsk_run run = run_parsk(r.source);
    EXPECT_EQ(run.numbers, r.numbers) << r.source;
    EXPECT_EQ(run.status, r.status) << r.source;
  }
}

TEST(ParskLexer, LineMarkersSetLineAndFile) {
  parsk_run r = run_parsk("# 10 \"a.c\"\nint x;\n# 3 \"inc/b.h\"\n\nint y;\n# 12 \"a.c\"\nint z = ;\n");
  EXPECT_EQ(r.numbers, std::vector<int>{195});
  EXPECT_NE(r.err.find("a.c: 12:"), std::string::npos) << r.err;
  // With an empty name in a marker, the expected records name t.c again.
  r = run_parsk("# 10 \"a.c\"\nint x;\n# 3 \"inc/b.h\"\n\nint y;\n# 12 \"\"\nint z;\n");
  EXPECT_EQ(ic_body_of(r.ic),
            "\"10 a.c\n[v _x `i 1 e ]\n\"4 inc/b.h\n[v _y `i 1 e ]\n\"12 t.c\n[v _z `i 1 e ]\n");
}

// A marker's name is a string literal: a quote, a backslash or a control
// character comes escaped, and reaches messages and the intermediate code
// whole (where a line cannot hold it, as a literal again).
TEST(ParskLexer, LineMarkersReadEscapedNames) {
  parsk_run r = run_parsk("# 1 \"a\\012b\\\"c\\\\d.c\"\nint x;\nint y = ;\n");
  EXPECT_NE(r.err.find("a\nb\"c\\d.c: 2: (195)"), std::string::npos) << r.err;
  // The name holding a newline is written back escaped, while q"r.c has only a quote and goes out
  // bare after its line number.
  r = run_parsk("# 1 \"a\\012b\\\"c\\\\d.c\"\nint x;\n# 1 \"q\\\"r.c\"\nint z;\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.ic.find("\"1 \"a\\012b\\\"c\\\\d.c\"\n"), std::string::npos) << r.ic;
  EXPECT_NE(r.ic.find("\"1 q\"r.c\n"), std::string::npos) << r.ic;
}

TEST(ParskLexer, AdjacentStringsAreOneLiteral) {
  // -W-1 lowers the threshold for warnings enough to show 336, a level -1 warning, when a literal
  // is continued across lines.
  parsk_run same = run_parsk("char *s = \"ab\" \"cd\";\n", "-W-1");
  EXPECT_TRUE(same.numbers.empty());
  EXPECT_NE(same.ic.find("[a 1 97 98 99 100 0 ]"), std::string::npos);
  // The literal continues over two later lines, yet 336 is reported only once for it.
  parsk_run split = run_parsk("char *s = \"ab\"\n# 2 \"t.c\"\n  \"cd\"\n \"ef\";\n", "-W-1");
  EXPECT_EQ(split.numbers, std::vector<int>{336});
  EXPECT_NE(split.ic.find("[a 1 97 98 99 100 101 102 0 ]"), std::string::npos);
  // Wide literals hold the same bytes; joined with narrow ones, the whole is wide.
  parsk_run wide = run_parsk("unsigned char *w = L\"ab\" \"c\" L\"d\";\nunsigned char *n = \"e\" L\"f\";\n");
  EXPECT_TRUE(wide.numbers.empty()) << wide.err;
  EXPECT_NE(wide.ic.find("[a 1 97 98 99 100 0 ]"), std::string::npos) << wide.ic;
  EXPECT_NE(wide.ic.find("[a 2 101 102 0 ]"), std::string::npos) << wide.ic;
}

TEST(ParskLexer, LIsANameUnlessAQuoteFollowsIt) {
  // L directly followed by a quote starts a wide character; elsewhere it is the int variable, as
  // the two _L operands in the record show.
  parsk_run r = run_parsk("int L;\nint f(void) { return L + L'a' - L; }\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.ic.find("[e ) - + _L -> 97 `i _L ]"), std::string::npos) << r.ic;
}

TEST(ParskLexer, StringEscapesAndContinuations) {
  parsk_run r = run_parsk("char *s = \"\\t\\x4142\\101\\\\\\\"z\\\nq\";\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.ic.find("[a 1 9 66 65 92 34 122 113 0 ]"), std::string::npos) << r.ic;
}

TEST(ParskLexer, InlineAssemblyBecomesCommentRecords) {
  // The blank line between the two instructions gives no record, so the second one carries line
  // record 4; the declaration of x comes out before the assembly records.
  parsk_run r = run_parsk("#asm\n\tmovlw 1\n\n  clrf PORTA\n#endasm\nint x;\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ic_body_of(r.ic), "\"6 t.c\n[v _x `i 1 e ]\n\"2 t.c\n[; \tmovlw 1 ;#\n\"4\n[;   clrf PORTA ;#\n");
}

TEST(ParskLexer, BinaryAndTruncatedInputGiveMessagesNotCrashes) {
  // The input holds control bytes and NUL bytes in the middle of a declaration.
  static const char raw[] = "int x;\n\x01\x02\xff\x00\x7f int y\0;\n";
  // Building the string from a length keeps the embedded NULs, which a plain C string would cut at
  // the first one; the minus one drops only the final terminator.
  std::string binary(raw, sizeof raw - 1);
  parsk_run r = run_parsk(binary);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.numbers.empty());
  // Each fragment ends in the middle of a construct, so reaching end of input must still give a
  // message and status 1.
  for (const char *cut : {"struct s { int a;", "int f(int a", "int f(void) { while (", "enum e { A =",
                          "char *s = \"abc", "int a[", "typedef"}) {
    parsk_run t = run_parsk(cut);
    EXPECT_EQ(t.status, 1) << cut;
    EXPECT_FALSE(t.numbers.empty()) << cut;
  }
}

TEST(ParskLexer, LongLinesAndIdentifiers) {
  std::string line = "int v0";
  // This builds a single line of 20000 declarators, v0 through v19999.
  for (int i = 1; i < 20000; i++) line += ", v" + std::to_string(i);
  parsk_run r = run_parsk(line + ";\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.ic.find("[v _v19999 `i 1 e ]"), std::string::npos);
  // Names agree in their first 31 characters unless -N allows more.
  std::string a(40, 'a'), b = std::string(31, 'a') + "bbbbbbbbb";
  std::string two = "int " + a + ";\nchar " + b + ";\n";
  EXPECT_EQ(run_parsk(two).numbers, (std::vector<int>{984, 1098}));
  // With -N60 all 40 characters count, so the names are distinct and no messages appear.
  EXPECT_TRUE(run_parsk(two, "-N60").numbers.empty());
}

TEST(ParskLexer, AttributesAndPragmaOperator) {
  parsk_run r = run_parsk("int x __attribute__((aligned(2), unused));\n_Pragma(\"pack 1\") int y;\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.ic.find("[v _x `i 1 e ]"), std::string::npos);
  EXPECT_NE(r.ic.find("[p p 1 ]"), std::string::npos);
  EXPECT_EQ(run_parsk("int x __attribute__(aligned);\n").numbers, std::vector<int>{317});
  EXPECT_EQ(run_parsk("int x __attribute__((aligned 2));\n").numbers, (std::vector<int>{372, 1323}));
  EXPECT_EQ(run_parsk("_Pragma(pack) int y;\n").numbers, std::vector<int>{318});
}

}  // namespace
