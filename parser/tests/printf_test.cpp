// Printf-style format checks of calls to functions named by
// "#pragma printf_check" and of the library's printf family, and the
// feature masks of -Fp.
#include <gtest/gtest.h>

#include "run_parsk.h"

namespace {

TEST(ParskPrintf, FormatsAgainstArguments) {
  struct row {
    const char *call;
    std::vector<int> numbers;
    unsigned long mask;
  } rows[] = {
      {"p(\"%5.2f\", d)", {}, 0x81a000},
      {"p(\"%ld\", i)", {326}, 0x800090},
      {"p(\"%ld\", l)", {}, 0x800090},
      {"p(\"%lld\", l)", {}, 0x800090},
      {"p(\"%*d\", i, i)", {}, 0x828080},
      {"p(\"%.*s\", i, s)", {}, 0x870000},
      // A format that is not a literal: every flag, width and precision,
      // %%, and the conversions of the arguments' types.
      {"p(fmt, i)", {}, 0xfb85af},
      {"p(fmt, s, d)", {}, 0x495f86f},
      {"p(fmt, &l)", {}, 0x91c23f},
      {"p(fmt, &i, &h)", {}, 0x91c22f},
      {"p(\"%%\")", {}, 0x900000},
      {"p(\"%d %d\", i)", {331}, 0x800080},
      {"p(\"%d\", i, i)", {324}, 0xeb85ad},
      {"p(\"%s\", i)", {330}, 0x840000},
      {"p(\"%n\", &i)", {}, 0x800200},
      {"p(\"%ln\", &i)", {330}, 0x800210},
      {"p(\"%d\", d)", {328}, 0x800080},
      {"p(\"%f\", i)", {329}, 0x802000},
      {"p(\"%hhd %bd\", i, i)", {1299}, 0x2800080},
      {"p(\"%q\", i)", {975, 325}, 0x800000},
      {"p(\"%5\", i)", {969, 325}, 0x808000},
      {"p(\"%lf\", d)", {971, 325}, 0x802010},
      {"p(\"%Lf %LG\", d, d)", {}, 0x4803040},
      {"p(\"%Ld\", i)", {972, 325}, 0x800080},
      {"p(\"%hn\", &h)", {}, 0x800200},
      {"p(\"%hhn\", &i)", {973, 325}, 0x800200},
      {"p(\"%lhd\", i)", {974, 326}, 0x800090},
      {"p(\"%d.-\", i)", {}, 0x800080},
      {"p(\"%.+d\", i)", {970}, 0x800080},
      {"p(\"%p\", s)", {}, 0x804000},
      {"p(\"%c%x%X%o%u%e%E%g%G%i\", i, i, i, i, i, d, d, d, d, i)", {}, 0xe81dc0},
  };
  for (const row &r : rows) {
    std::string source = "#pragma printf_check p\nint p(const char *, ...);\n"
                         "void f(const char *fmt, int i, long l, double d, char *s, short h) { " +
                         std::string(r.call) + "; }\n";
    parsk_run run = run_parsk(source, "-Fp");
    EXPECT_EQ(run.numbers, r.numbers) << r.call;
    char record[64];
    snprintf(record, sizeof record, "[p f _p %lu ]", r.mask);
    EXPECT_NE(run.ic.find(record), std::string::npos) << r.call << "\n" << run.ic;
  }
}

TEST(ParskPrintf, MasksGatherOverCallsAndQualifyPointerArguments) {
  parsk_run r = run_parsk(
      "#pragma printf_check p far\nint p(const char *, ...);\n"
      "void f(char *s) { p(\"%d\", 1); p(\"%s\", s); }\n",
      "-Fp -QF,far");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.ic.find("[p f _p 8650880 ]"), std::string::npos) << r.ic;
  EXPECT_NE(r.ic.find("(. -> _s `*Fc"), std::string::npos) << r.ic;
  // Without -Fp no feature records are written.
  EXPECT_EQ(run_parsk("#pragma printf_check p\nint p(const char *, ...);\nvoid f(void) { p(\"x\"); }\n")
                .ic.find("[p f"),
            std::string::npos);
}

// The library's printf family is analysed however the program declares it,
// with or without <stdio.h>, at file scope or in a block.
TEST(ParskPrintf, TheLibraryFamilyWithoutItsHeader) {
  struct row {
    const char *source;
    std::vector<std::string> records;  // the "[p f" lines, in order
  } rows[] = {
      // Checked as the header marks them.
      {"int sprintf(char *, const char *, ...);\nchar b[4];\nvoid f(void) { sprintf(b, \"%s\", b); }\n",
       {"[p f _sprintf 8650752 ]"}},
      {"char b[4];\nvoid f(void) { extern int sprintf(char *, const char *, ...); sprintf(b, \"x\"); }\n"
       "void g(void) { extern int sprintf(char *, const char *, ...); sprintf(b, \"%u\", 1u); }\n",
       {"[p f _sprintf 8389632 ]"}},
      // Formats that cannot be read ask for every feature.
      {"int vsprintf(char *, const char *, void *);\nvoid f(char *b, void *ap) { vsprintf(b, \"%d\", ap); }\n",
       {"[p f _vsprintf 83886079 ]"}},
      {"int printf(const char *, ...);\nint (*p)(const char *, ...) = printf;\n", {"[p f _printf 83886079 ]"}},
      // A printf-like function of the program's own gives them instead.
      {"#pragma printf_check(g) const\nint vprintf(const char *, void *);\n"
       "int g(const char *f, ...) { return vprintf(f, 0); }\nvoid h(void) { g(\"%u\", 1u); }\n",
       {"[p f _g 8389632 ]", "[p f _vprintf 8388608 ]"}},
      // Not when its calls are not checked: it takes no "...", or it is
      // called through a pointer.
      {"#pragma printf_check(g) const\nint vprintf(const char *, void *);\n"
       "int g(const char *f, void *ap) { return vprintf(f, ap); }\nvoid h(void) { g(\"%u\", 0); }\n",
       {"[p f _vprintf 83886079 ]"}},
      {"#pragma printf_check(g) const\nint vprintf(const char *, void *);\n"
       "int g(const char *f, ...) { return vprintf(f, 0); }\nint (*p)(const char *, ...) = g;\n",
       {"[p f _g 83886079 ]", "[p f _vprintf 8388608 ]"}},
      // Other things of those names are not the library's.
      {"void f(void) { int printf = 1; printf++; }\n", {}},
  };
  for (const row &r : rows) {
    parsk_run run = run_parsk(r.source, "-Fp");
    EXPECT_EQ(run.status, 0) << r.source << run.err;
    std::vector<std::string> got;
    for (size_t at = run.ic.find("[p f "); at != std::string::npos; at = run.ic.find("[p f ", at + 1))
      got.push_back(run.ic.substr(at, run.ic.find('\n', at) - at));
    EXPECT_EQ(got, r.records) << r.source << "\n" << run.ic;
  }
  // A string argument may point to const data, as with the header.
  parsk_run quals = run_parsk(rows[0].source, "-Fp");
  EXPECT_NE(quals.ic.find("(. -> &U _b `*Cc ]"), std::string::npos) << quals.ic;
  // The code generator must know a function defined here before its record.
  parsk_run own = run_parsk(rows[4].source, "-Fp");
  size_t declared = own.ic.find("[v _g `(i 0 ");
  EXPECT_LT(declared, own.ic.find("[p f _g ")) << own.ic;
}

}  // namespace
