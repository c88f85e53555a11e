// Expressions: the prefix form of each operator family, conversions,
// pointer scaling, sizeof, constant folding, and the messages of bad
// expressions.
#include <gtest/gtest.h>

#include "run_parsk.h"

namespace {

// Shared file-scope declarations: a structure with an object, a pointer and a two-element array of
// it; a variadic prototype; a two-parameter prototype; an unprototyped h; a void function; and one
// with fixed and variable arguments.
const char *kDeclarations =
    "struct s { int a; char b; } sv, *sp, sa[2];\n"
    "int printf(const char *, ...);\n"
    "int g(int, char);\n"
    "int h();\n"
    "void v(void);\n"
    "int x(int a, ...);\n"
    "int *gp;\n";

const char *kLocals =
    "  int a[3], *p, *q, i, j; unsigned u; unsigned char uc; long l; unsigned long ul;\n"
    "  char c; float fl; double d; struct s *pp[2]; void *vp; const int ci = 1; register int *rp;\n";

// The record of one expression statement written after the locals.
std::string record_of(const std::string &statement, const std::string &args = "") {
  // The statement is placed after the locals, in a function of its own, and run with the given
  // arguments.
  parsk_run r = run_parsk(std::string(kDeclarations) + "void f(void)\n{\n" + kLocals + "  " + statement +
                              "\n}\n",
                          args);
  // Format errors are checked before the status, and the first one is printed.
  EXPECT_TRUE(r.format_errors.empty()) << statement << ": " << (r.format_errors.empty() ? "" : r.format_errors[0]);
  // A failed run returns a string that cannot equal any record, so the caller's EXPECT_EQ shows
  // the error text.
  if (r.status != 0) return "status " + std::to_string(r.status) + ": " + r.err;
  // The line marker quoted "12" is followed by the statement's record. See kLocals for why 12.
  std::string marker = "\"12\n";  // the line of the statement
  size_t at = r.ic.find(marker);
  // If the marker is absent, the whole output is returned, which makes the failure show what was
  // produced.
  if (at == std::string::npos) return "no record: " + r.ic;
  at += marker.size();
  // Only the single line after the marker is returned; if no newline follows, substr takes the
  // rest of the output.
  return r.ic.substr(at, r.ic.find('\n', at) - at);
}

// Pointer arithmetic shows int as 2 bytes. p + i multiplies i by 2; 1 + p folds to 2; a[2] adds 4;
// and p - q divides the difference by 2. Structure steps keep a "# `S1" size node instead of a
// number. Members are selected by position from 0: .a is 0 and .b is 1.
TEST(ParskExpressions, OperatorsInPrefixForm) {
  struct row {
    const char *statement, *record;
  } rows[] = {
      {"i = j + 1;", "[e = _i + _j -> 1 `i ]"},
      {"i = j * 2 - i / 3 % 4;", "[e = _i - * _j -> 2 `i % / _i -> 3 `i -> 4 `i ]"},
      {"i = j << 2 | i >> 1 ^ j & 7;", "[e = _i | << _j -> 2 `i ^ >> _i -> 1 `i & _j -> 7 `i ]"},
      {"i = !j + ~i;", "[e = _i + -> ! != _j -> 0 `i `i ~ _i ]"},
      {"i = i < j && j <= 3 || i != j;", "[e = _i -> || && < _i _j <= _j -> 3 `i != _i _j `i ]"},
      {"i = i ? j : 2;", "[e = _i ? != _i -> 0 `i : _j -> 2 `i ]"},
      {"i = (j++, j);", "[e = _i ; ++ _j -> 1 `i _j ]"},
      {"i += 2;", "[e =+ _i -> 2 `i ]"},
      {"i -= j;", "[e =- _i _j ]"},
      {"c *= 3;", "[e =* _c -> 3 `c ]"},
      {"c /= 2;", "[e =/ _c -> 2 `i ]"},
      {"u %= 5;", "[e =% _u -> 5 `ui ]"},
      {"l <<= 1;", "[e =<< _l -> 1 `i ]"},
      {"i >>= 1;", "[e =>> _i -> 1 `i ]"},
      {"c &= 1;", "[e =& _c -> 1 `c ]"},
      {"i ^= 1;", "[e =^ _i -> 1 `i ]"},
      {"i |= j;", "[e =| _i _j ]"},
      {"++i;", "[e =+ _i -> 1 `i ]"},
      {"i--;", "[e -- _i -> 1 `i ]"},
      {"i = -uc;", "[e = _i -U -> _uc `i ]"},
      {"l = i + l;", "[e = _l + -> _i `l _l ]"},
      {"d = fl + i;", "[e = _d -> + _fl -> _i `f `d ]"},
      {"i = *p + p[1];", "[e = _i + *U _p *U + _p -> 2 `ux ]"},
      {"i = a[2];", "[e = _i *U + &U _a -> 4 `ux ]"},
      {"p = p + i;", "[e = _p + _p * -> _i `ux -> 2 `ux ]"},
      {"p = 1 + p;", "[e = _p + -> 2 `ux _p ]"},
      {"p++;", "[e ++ _p -> 2 `ux ]"},
      {"i = p - q;", "[e = _i -> / - -> _p `x -> _q `x -> 2 `x `i ]"},
      {"sp = sp + 1;", "[e = _sp + _sp * -> 1 `ux -> # `S1 `ux ]"},
      {"i = sv.a + sp->b;", "[e = _i + . _sv 0 -> . *U _sp 1 `i ]"},
      {"i = sa->a + (sa + 1)->b;", "[e = _i + . *U &U _sa 0 -> . *U + &U _sa * -> 1 `ux -> # `S1 `ux 1 `i ]"},
      {"p = &i;", "[e = _p &U _i ]"},
      {"vp = p;", "[e = _vp -> _p `*v ]"},
      {"p = 0;", "[e = _p -> 0 `*i ]"},
      {"i = (char)j;", "[e = _i -> -> _j `c `i ]"},
      {"(void)g(1, 2);", "[e ( _g (2 , -> 1 `i -> 2 `c ]"},
      {"i = h(c, fl);", "[e = _i ( _h , -> _c `i -> _fl `d ]"},
      {"i = printf(\"%d\", c);", "[e = _i ( _printf , -> :s 1 `*Cc (. -> _c `i ]"},
      {"i = x(1, 2, 3);", "[e = _i ( _x , , -> 1 `i (. -> 2 `i -> 3 `i ]"},
      {"v();", "[e ( _v .. ]"},
      {"i = (*g)(1, 'a');", "[e = _i ( *U &U _g (2 , -> 1 `i -> 97 `c ]"},
  };
  // Every statement is compiled in a fresh run through record_of, and compared on its record
  // alone.
  for (const row &r : rows) EXPECT_EQ(record_of(r.statement), r.record) << r.statement;
}

// Sizes known here fold to constants. sizeof a is 3 * 2 = 6, long[3] is 12, and "ab" is 3 with its
// terminator. Pointer and structure sizes stay as "#" size nodes. sizeof pp is two times the size
// of one pointer.
TEST(ParskExpressions, SizeofGivesConstantsOrSizeNodes) {
  struct row {
    const char *statement, *record;
  } rows[] = {
      {"ul = sizeof \"ab\";", "[e = _ul -> 3 `ul ]"},
      {"i = sizeof(int);", "[e = _i -> 2 `i ]"},
      {"i = sizeof a;", "[e = _i -> 6 `i ]"},
      {"i = sizeof(long[3]);", "[e = _i -> 12 `i ]"},
      {"i = sizeof(char *);", "[e = _i -> -> # `*c `ui `i ]"},
      {"i = sizeof pp;", "[e = _i -> -> * 2 # `*S1 `ui `i ]"},
      {"i = sizeof sv;", "[e = _i -> -> # _sv `ui `i ]"},
  };
  for (const row &r : rows) EXPECT_EQ(record_of(r.statement), r.record) << r.statement;
}

// "&" of an array points to the whole array: its size, its steps and what
// it points to are the array's; the address is the first element's.
TEST(ParskExpressions, AddressOfAnArrayPointsToTheArray) {
  // A null record means only the message numbers are checked for that row.
  struct row {
    const char *statement;
    std::vector<int> numbers;
    const char *record;
  } rows[] = {
      {"i = sizeof *&a;", {}, "[e = _i -> 6 `i ]"},
      {"i = sizeof *&m[1] + sizeof *&m;", {}, "[e = _i -> 18 `i ]"},
      {"pa = &m[0] + 1;", {}, "[e = _pa + &U *U + &U _m -> 0 `ux -> 6 `ux ]"},
      {"i = (*&a)[1];", {}, "[e = _i *U + &U *U &U _a -> 2 `ux ]"},
      {"pa = &a;", {}, "[e = _pa &U _a ]"},
      {"pa = &ext;", {}, "[e = _pa &U _ext ]"},
      {"p = &a;", {359}, "[e = _p -> &U _a `*i ]"},
      {"i = &m[1] - &m[0];", {},
       "[e = _i -> / - -> &U *U + &U _m -> 6 `ux `x -> &U *U + &U _m -> 0 `ux `x -> 6 `x `i ]"},
      {"i = &a[3] == (int *)(&a + 1);", {},
       "[e = _i -> == &U *U + &U _a -> 6 `ux -> + &U _a -> 6 `ux `*i `i ]"},
      {"pa++;", {}, "[e ++ _pa -> 6 `ux ]"},
      {"i = pa[1][2];", {}, "[e = _i *U + &U *U + _pa -> 6 `ux -> 4 `ux ]"},
      // A parameter declared as an array is a pointer: its address points to it.
      {"p = *&q;", {}, "[e = _p *U &U _q ]"},
      {"pp = &q;", {}, "[e = _pp &U _q ]"},
      // An array of unknown size has no size to step over or to give.
      {"pa = &ext + 1;", {3240}, nullptr},
      {"i = &ext - &ext;", {3240}, nullptr},
      {"i = sizeof *&ext + sizeof ext;", {3240, 3240}, nullptr},
      {"i = (&ext)[1][0];", {3240}, nullptr},
  };
  // m[1] is three ints, so &m[0] + 1 steps 6 bytes, and sizeof *&m[1] + sizeof *&m folds to 6 + 12
  // = 18. ext has no size, so every step or size through it gives 3240.
  for (const row &r : rows) {
    parsk_run run = run_parsk("int a[3], m[2][3], (*pa)[3], *p, **pp, i;\nextern int ext[];\n"
                              "void f(int q[])\n{\n  " + std::string(r.statement) + "\n}\n");
    EXPECT_EQ(run.numbers, r.numbers) << r.statement << "\n" << run.err;
    // Rows without a record stop after the numbers, since a refused statement may write nothing to
    // check.
    if (!r.record) continue;
    // The statement's record is the first after the function's head.
    size_t at = run.ic.find("[e ", run.ic.find("[f ]"));
    ASSERT_NE(at, std::string::npos) << run.ic;
    EXPECT_EQ(run.ic.substr(at, run.ic.find('\n', at) - at), r.record) << r.statement;
  }
}

// A step over a pointer to void moves by one byte, with a warning; a
// structure's size is left to the code generator, which knows it once the
// whole file is read.
TEST(ParskExpressions, StepsOverVoidAndStructures) {
  // v + 2 moves 2 bytes with 3323, and v - v divides by 1. y + 1 keeps a size node because Y's
  // size is not folded here.
  struct row {
    const char *statement;
    std::vector<int> numbers;
    const char *record;
  } rows[] = {
      {"v = v + 2;", {3323}, "[e = _v + _v -> 2 `ux ]"},
      {"v++;", {3323}, "[e ++ _v -> 1 `ux ]"},
      {"v -= i;", {3323}, nullptr},
      {"i = v - v;", {3323}, "[e = _i -> / - -> _v `x -> _v `x -> 1 `x `i ]"},
      {"y = y + 1;", {}, "[e = _y + _y * -> 1 `ux -> # `S1 `ux ]"},
  };
  // Each row is a fresh file with v, i and y declared at file scope.
  for (const row &r : rows) {
    parsk_run run = run_parsk("void *v; int i; struct Y { int k; } *y;\n"
                              "void f(void)\n{\n  " + std::string(r.statement) + "\n}\n");
    EXPECT_EQ(run.numbers, r.numbers) << r.statement << "\n" << run.err;
    if (!r.record) continue;
    size_t at = run.ic.find("[e ", run.ic.find("[f ]"));
    ASSERT_NE(at, std::string::npos) << run.ic;
    EXPECT_EQ(run.ic.substr(at, run.ic.find('\n', at) - at), r.record) << r.statement;
  }
}

// Folding follows 16-bit int. 0u - 1 is 65535, 32767 + 1 wraps to -32768, and 1 << 15 >> 15 is -1.
// -1 < 0u is 0 because -1 becomes 65535. (char)300 + (unsigned char)-1 is 44 + 255 = 299. -7 / 2 +
// -7 % 2 is -3 + -1 = -4. 1 / 0 is left unfolded.
TEST(ParskExpressions, IntegerConstantsFoldAsInC) {
  struct row {
    const char *statement, *record;
  } rows[] = {
      {"ul = 0xF0000000UL >> 28;", "[e = _ul -> 15 `ul ]"},
      {"u = 0u - 1;", "[e = _u -> 65535 `ui ]"},
      {"u = 65535u + 1u;", "[e = _u -> 0 `ui ]"},
      {"i = 32767 + 1;", "[e = _i -> -32768 `i ]"},
      {"l = 32767L + 1;", "[e = _l -> 32768 `l ]"},
      {"i = 7 % 3 + (3 < 4) + (1 && 0) + (0 || 2) + (1 ? 5 : 6);", "[e = _i -> 8 `i ]"},
      {"i = (char)300 + (unsigned char)-1;", "[e = _i -> 299 `i ]"},
      {"i = -7 / 2 + -7 % 2;", "[e = _i -> -4 `i ]"},
      {"u = 40000u / 3;", "[e = _u -> 13333 `ui ]"},
      {"i = 1 << 15 >> 15;", "[e = _i -> -1 `i ]"},
      {"i = 1 / 0;", "[e = _i / -> 1 `i -> 0 `i ]"},
      {"i = -1 < 0u;", "[e = _i -> 0 `i ]"},
  };
  for (const row &r : rows) EXPECT_EQ(record_of(r.statement), r.record) << r.statement;
  // Folded constants are accepted wherever C asks for a constant.
  parsk_run r = run_parsk(
      "enum ee { E = 10 % 4 + (2 > 1) } ev;\n"
      "int arr[E ? 3 : 4];\n"
      "struct bits { unsigned f : 2 * 2; } bb;\n"
      "int init = (1 || 0) + (char)257;\n"
      "int f(int k) { switch (k) { case 5 % 3: return 1; case (1 < 2) + 4: return 2; } return 0; }\n");
  // In this source, E folds to 10 % 4 + 1 = 3, which gives arr its 3 elements. The bit-field width
  // is 4, init is 1 + (char)257 = 2, and the case labels are 5 % 3 = 2 and (1 < 2) + 4 = 5.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.ic.find("[c E1 3 .. ]"), std::string::npos);
  EXPECT_NE(r.ic.find("[v _arr `i -> 3 `ux e ]"), std::string::npos);
  EXPECT_NE(r.ic.find("[s S1 :4 `ui 1 ]"), std::string::npos) << r.ic;
  EXPECT_NE(r.ic.find("[i _init\n-> 2 `i\n]"), std::string::npos);
  EXPECT_NE(r.ic.find(", $ -> 2 `i "), std::string::npos);
  EXPECT_NE(r.ic.find(", $ -> 5 `i "), std::string::npos);
}

// Each row is compared on its whole list of numbers. Reading a[3] gives 360, but taking &a[3]
// gives nothing. Mixing signed j with unsigned u gives 373, but the constant 2 with u does not. In
// a conditional, the arm with the more qualified pointer gives the type, so assigning its result
// to an unqualified pointer gives 359.
TEST(ParskExpressions, Messages) {
  struct row {
    const char *statement;
    std::vector<int> numbers;
    const char *args;
  } rows[] = {
      {"i = (int)sv;", {181}, ""},
      {"sv = 1;", {182}, ""},
      {"i();", {183}, ""},
      {"v(1);", {185}, ""},
      {"g(1, 2, 3);", {186}, ""},
      {"g(1);", {187}, ""},
      {"i = a[fl];", {190}, ""},
      {"i = (struct s)i;", {191}, ""},
      {"i = nosuch;", {192}, ""},
      {"i = (j;", {194}, ""},
      {"i = j +;", {195}, ""},
      {"i = i ? j;", {195}, ""},
      {"i = j.a;", {196}, ""},
      {"i = sv.;", {197}, ""},
      {"if (sv) i = 1;", {199}, ""},
      {"gp = (int *)&rp;", {200}, ""},
      {"p = &(i + 1);", {201}, ""},
      {"i + 1 = 2;", {202}, ""},
      {"i = sv.a * fl % 2;", {205}, ""},
      {"i = v();", {206}, ""},
      {"p = i ? p : &c;", {208}, ""},
      {"i = *(i ? p : &ci);", {}, ""},  // the arm with more qualifiers gives the type
      {"i = *(i ? &ci : p);", {}, ""},
      {"p = i ? p : &ci;", {359}, ""},
      {"i = sv < sv;", {209}, ""},
      {"i = sv.nope;", {255}, ""},
      {"i = a[1;", {310}, ""},
      {"i = fl;", {356}, "-W-1 --disl=349"},
      {"p = i;", {357}, ""},
      {"i = p;", {358}, ""},
      {"p = &c;", {359}, ""},
      {"i = a[3];", {360}, ""},
      {"p = &a[3];", {}, ""},
      {"i = undeclared_fn(1);", {361}, ""},
      {"p = &a;", {359}, "-W-1 --disl=349"},
      {"ci = 2;", {364}, ""},
      {"i = p == &c;", {366}, ""},
      {"i = *i;", {981}, ""},
      {"i = i->a;", {981}, ""},
      {"i = sv->a;", {981}, ""},
      {"i = j + u;", {373}, "-W-1 --disl=349"},
      {"i = 2 + u;", {}, "-W-1 --disl=349"},
      {"u = u + j;", {373}, "-W-1 --disl=349"},
  };
  // Rows pass their own arguments, so the -W-1 rows can expect reports the others do not.
  for (const row &r : rows) {
    parsk_run run = run_parsk(std::string(kDeclarations) + "void f(void)\n{\n" + kLocals + "  " + r.statement +
                                  "\n}\n",
                              r.args);
    EXPECT_EQ(run.numbers, r.numbers) << r.statement << "\n" << run.err;
  }
}

// A sign promotes a bit object to int, as the binary operators do; what
// would need its address or its value as a pointer is still refused.
TEST(ParskExpressions, BitObjectsUnderUnaryOperators) {
  // A null record means the row is checked on its numbers only. &b and *b each give 203 first,
  // then the message of the failed assignment or indirection.
  struct row {
    const char *statement;
    std::vector<int> numbers;
    const char *record;  // when it builds
  } rows[] = {
      {"i = -b;", {}, "[e = _i -U -> _b `i ]"},
      {"i = +b;", {}, "[e = _i +U -> _b `i ]"},
      {"i = -b + -(b);", {}, nullptr},
      {"i = !b;", {}, nullptr},
      {"p = &b;", {203, 359}, nullptr},
      {"i = *b;", {203, 981}, nullptr},
  };
  for (const row &r : rows) {
    std::string source = std::string("bit b;\nvoid f(void)\n{\n") + kLocals + "  " + r.statement + "\n}\n";
    parsk_run run = run_parsk(source, "-B");
    EXPECT_EQ(run.numbers, r.numbers) << r.statement << "\n" << run.err;
    if (!r.record) continue;
    size_t at = run.ic.find("\"6\n");
    ASSERT_NE(at, std::string::npos) << run.ic;
    // Skips the three characters of the marker: the quote, the 6 and the newline.
    at += 3;
    EXPECT_EQ(run.ic.substr(at, run.ic.find('\n', at) - at), r.record) << r.statement;
  }
}

// Every row gets -QI,interrupt, so interrupt is a word for all of them. A call to an interrupt
// function gives 184, and a non-void function that can fall off its end gives 343.
TEST(ParskExpressions, InterruptFunctionsAndReturnChecks) {
  struct row {
    const char *source;
    std::vector<int> numbers;
  } rows[] = {
      {"void interrupt isr(void) { }\nvoid f(void) { isr(); }\n", {184}},
      {"void f(void) { return 1; }\n", {204}},
      {"int *f(void) { int l; return &l; }\n", {365}},
      {"char *f(void) { }\n", {343}},
      {"int f(void) { }\n", {}},
      {"char *f(void) { return; }\n", {344}},
      // A switch ends the function's flow only when it has a default, no
      // break, and no way of falling out of its last statement.
      {"char *f(int k) { switch (k) { case 0: return 0; default: return 0; } }\n", {}},
      {"char *f(int k) { switch (k) { case 0: return 0; case 1: return 0; } }\n", {343}},
      {"char *f(int k) { switch (k) { case 0: break; default: return 0; } }\n", {343}},
      {"char *f(int k) { switch (k) { default: return 0; case 1: k++; } }\n", {343}},
      {"char *f(int k) { switch (k) { case 0: while (k) break; return 0; default: return 0; } }\n", {}},
  };
  for (const row &r : rows) EXPECT_EQ(run_parsk(r.source, "-QI,interrupt").numbers, r.numbers) << r.source;
}

// 5000 nested parentheses must end in status 1 with 295 as the first message; the ASSERT stops
// before numbers[0] is read from an empty list.
TEST(ParskExpressions, DeepNestingIsTooComplexNotACrash) {
  std::string deep = "int f(void) { return " + std::string(5000, '(') + "1" + std::string(5000, ')') + "; }\n";
  parsk_run r = run_parsk(deep);
  EXPECT_EQ(r.status, 1);
  ASSERT_FALSE(r.numbers.empty());
  EXPECT_EQ(r.numbers[0], 295);
}

// With -RI, each label comes from joining the string and the number: "lab" with 4 gives lab4, and
// "u" with 7 gives u7. The unique id call folds to the constant 7 inside the returned sum.
TEST(ParskExpressions, BuiltinsOfRI) {
  parsk_run r = run_parsk("int f(int k)\n{\n  __builtin_enum_label(\"lab\", 4);\n  return __builtin_unique_id(\"u\", 7) + __builtin_ittype(k);\n}\n",
                          "-RI");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.format_errors.empty());
  EXPECT_NE(r.ic.find("[; GLOBAL lab4 ;#\n[; lab4: ;#\n"), std::string::npos);
  EXPECT_NE(r.ic.find("[; GLOBAL u7 ;#\n[; u7: ;#\n"), std::string::npos);
  EXPECT_NE(r.ic.find("[e ) -> + -> 7 `ui #T _k `i ]"), std::string::npos) << r.ic;
}

}  // namespace
