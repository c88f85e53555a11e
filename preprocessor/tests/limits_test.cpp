// What prevo can hold at scale and on hostile input: the macros of a
// generated device header are looked up in constant time; what the macros
// of one line expand to is bounded, and memory running out is a message
// naming the input and line, never an abort.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/test_support.h"

#include "run_prevo.h"

namespace {

// A device header defines tens of thousands of registers and bits; 320,000
// names once took two minutes, each look-up walking one of a few long chains.
TEST(prevo_scale, hundreds_of_thousands_of_macros_take_seconds) {
  std::string header;
  for (int k = 0; k < 320000; k++)
    header += "#define REG_" + std::to_string(k) + "_BITS " + std::to_string(k % 251) + "\n";
  auto start = std::chrono::steady_clock::now();
  prevo_result r = run_prevo({{"regs.h", header}, {"x.c", "#include \"regs.h\"\nREG_319999_BITS REG_7_BITS\n"}},
                             "x.c");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n225 7\n"), std::string::npos);
  // Well under a second on an idle machine; the bound leaves room for a
  // loaded one and still fails a table that grows with the count squared.
  EXPECT_LT(seconds, 20.0);
}

std::string repeat(const std::string &text, int times) {
  std::string out;
  for (int k = 0; k < times; k++) out += text;
  return out;
}

// Nested doubling macros once grew to gigabytes and aborted: a few dozen
// bytes of source are 2^28 tokens. Each form is refused within a second,
// naming the macro whose expansion passed the limit.
TEST(prevo_expansion, a_line_past_the_limit_is_refused_naming_the_macro) {
  struct expansion_case {
    const char *name;
    std::string source;
    const char *macro;
  } cases[] = {
      {"nested calls", "#define a(x) x x\nint v = " + repeat("a(", 28) + "1" + repeat(")", 28) + ";\n", "a"},
      {"a chain of names read as they expand", [] {
         std::string s = "#define a0 x\n";
         for (int k = 1; k < 30; k++)
           s += "#define a" + std::to_string(k) + " a" + std::to_string(k - 1) + " a" + std::to_string(k - 1) + "\n";
         return s + "a29\n";
       }(), "a0"},
      {"a wide argument used many times", "#define s(x) " + repeat("#x ", 10000) + "\ns(" + std::string(60000, 'y') + ")\n", "s"},
      {"in a condition", "#define a(x) x x\n#if " + repeat("a(", 28) + "1" + repeat(")", 28) + "\n#endif\n", "a"},
  };
  for (const expansion_case &c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    prevo_result r = run_prevo({{"x.c", c.source}}, "x.c x.pre", nullptr, {"x.pre"});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
    EXPECT_TRUE(r.numbers.count(3340)) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find(std::string("macro \"") + c.macro + "\" expands to more than 16777216 characters"),
              std::string::npos)
        << r.err.substr(0, 2000);
    EXPECT_EQ(r.written["x.pre"], "");  // a failed run leaves no output
    EXPECT_LT(seconds, 10.0);
  }
  // The limit is the line's: the next line expands as usual.
  prevo_result r = run_prevo({{"x.c", "#define a(x) x x\n" + repeat("a(", 28) + "1" + repeat(")", 28) + "\na(2)\n"}}, "x.c");
  EXPECT_NE(r.out.find("\n2 2\n"), std::string::npos) << r.out.substr(0, 200);
  // Well below it nothing is said: 2^20 tokens of one line.
  r = run_prevo({{"x.c", "#define a(x) x x\n" + repeat("a(", 20) + "1" + repeat(")", 20) + "\n"}}, "x.c");
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(r.out.size(), 2 * (1u << 20) + std::string("\n# 1 \"x.c\"\n\n").size());
}

// Memory running out, here under an address-space limit on a line of 30
// million characters, is a message with the file and the line being read.
TEST(prevo_memory, running_out_is_a_message_naming_the_line) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's run-time needs more address space than the limit leaves";
#endif
  std::string folder = make_scratch_dir("prevo-memory-");
  write_file(folder + "/x.c", "int a;\n" + std::string(30000000, 'b') + "\n");
  run_result r = run_in(folder, "ulimit -v 60000; exec '" + staged_program("prevo") + "' x.c x.pre");
  EXPECT_EQ(r.status, 1) << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find("x.c: 2: (3341) out of memory"), std::string::npos) << r.err.substr(0, 2000);
  EXPECT_FALSE(file_exists(folder + "/x.pre"));
}

}  // namespace
