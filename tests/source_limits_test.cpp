// Whole builds of sources past what the passes can hold, through tovra18:
// each stops with a numbered message that says which limit was passed and
// how far it goes, never a crash or a runaway pass; names that hold quotes
// reach the messages whole.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e.h"

namespace {

std::string repeat(const std::string &text, int times) {
  std::string out;
  for (int k = 0; k < times; k++) out += text;
  return out;
}

const std::string MAIN = "void main(void) { for (;;) continue; }\n";

struct limit_build {
  const char *name;
  std::string source;
  const char *expected;  // in the build's messages
};

TEST(SourceLimits, EachLimitIsAMessageNamingIt) {
  const limit_build cases[] = {
      // 112 bytes that grew to 2 GB and aborted prevo ("exit status 134").
      {"nested doubling macros", "#define a(x) x x\nint v = " + repeat("a(", 28) + "1" + repeat(")", 28) + ";\n" + MAIN,
       "(3340) macro \"a\" expands to more than 16777216 characters in one line"},
      // These overflowed the parser's stack.
      {"array dimensions", "int a[" + repeat("1][", 50000) + "1];\n" + MAIN,
       "(3346) type nests more than 200 levels of typedefs and structures deep"},
      {"structure definitions", "struct s {" + repeat("struct {", 50000) + "int x;" + repeat("} f;", 50000) + "} v;\n" + MAIN,
       "(3345) structure and union definitions nest more than 200 deep"},
      {"a ?: chain", "int x, r;\nvoid main(void) { r = " + repeat("x?", 50000) + "x" + repeat(":x", 50000) + "; for (;;) continue; }\n",
       "(295) expression too complex: it nests more than 500 levels deep"},
      // A valid chain the code generator once refused as "(714) unexpected".
      {"a ?: chain of 600", "int x, r;\nvoid main(void) { r = " + repeat("x?x:", 600) + "x; for (;;) continue; }\n",
       "(295) expression too complex: it nests more than 500 levels deep"},
      // Once "cannot open include file" of the file itself.
      {"a source that includes itself", "#include \"main.c\"\n" + MAIN,
       "(3343) \"main.c\" includes itself: files nest more than 200 deep"},
  };
  for (const limit_build &c : cases) {
    SCOPED_TRACE(c.name);
    e2e::folder dir;
    dir.write("main.c", c.source);
    auto start = std::chrono::steady_clock::now();
    int status = dir.run(e2e::program("tovra18") + " --chip=18F452 main.c");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string out = dir.read("out") + dir.read("err");
    EXPECT_EQ(status, 1) << out.substr(0, 3000);
    EXPECT_NE(out.find(c.expected), std::string::npos) << out.substr(0, 3000);
    EXPECT_EQ(out.find("(714)"), std::string::npos) << out.substr(0, 3000);
    EXPECT_FALSE(dir.exists("main.hex"));
    EXPECT_LT(seconds, 30.0);
  }
}

// A quote in a source's name ended the name in the line markers: messages
// named "q" and the rest was lost.
TEST(SourceLimits, ANameWithAQuoteReachesTheMessagesWhole) {
  e2e::folder dir;
  dir.write("q\"b.c", "int x;\nconst char *f = __FILE__;\nvoid main(void) { x = 1; for (;;) continue; }\n");
  int status = dir.run(e2e::program("tovra18") + " --chip=18F452 'q\"b.c'");
  std::string out = dir.read("out") + dir.read("err");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("q\"b.c: 2: (1090) \"f\" is never used"), std::string::npos) << out;
  EXPECT_TRUE(dir.exists("q\"b.hex"));
}

}  // namespace
