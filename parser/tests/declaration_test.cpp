// Declarations, types, symbols and scopes: the messages of bad declarations
// and the types they give.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "run_parsk.h"

namespace {

// One source with the message numbers it must give, in order, the exit status it must end with,
// and extra arguments; a null args runs with an empty argument string.
struct message_case {
  const char *source;
  std::vector<int> numbers;
  int status;
  const char *args;
};

// Compares the full list of message numbers, so an extra, missing or reordered message fails as
// surely as a wrong one; the source and the captured error text are printed with the failure.
void check_messages(const std::vector<message_case> &cases) {
  for (const message_case &c : cases) {
    // A null args becomes "" here, so rows with nothing to add can pass nullptr.
    parsk_run r = run_parsk(c.source, c.args ? c.args : "");
    EXPECT_EQ(r.numbers, c.numbers) << c.source << "\n" << r.err;
    EXPECT_EQ(r.status, c.status) << c.source;
    // Format errors are required to be empty only when the run ended with status 0; failing runs
    // are judged by their numbers and status alone.
    if (r.status == 0) {
      EXPECT_TRUE(r.format_errors.empty()) << c.source;
    }
  }
}

// Each source runs on its own, so no case sees another's declarations. Tentative definitions join
// whatever their order: "int x; int x; int x = 1; int x;" expects nothing. A second initialiser
// gives 237 even with a tentative declaration between the two. Inside a function, a repeated local
// gives 237 whether it is static or automatic, because only file scope merges. "extern" then
// "static" reports 367 but still ends with status 0.
TEST(ParskDeclarations, Redeclarations) {
  // Where two numbers are listed, the order is the order the run must report them in, since
  // check_messages compares the whole vector.
  check_messages({
      {"int x; char x;\n", {984, 1098}, 1, nullptr},
      {"int x; typedef int x;\n", {983, 1098}, 1, nullptr},
      {"extern int e; static int e;\n", {367}, 0, nullptr},
      {"static int s; extern int s; int s;\n", {}, 0, nullptr},
      {"int f(int); int f(char);\n", {987, 1098}, 1, nullptr},
      {"int f(int, int); int f(int);\n", {988, 1098}, 1, nullptr},
      {"int f(); int f(char c) { return c; }\n", {987, 1098}, 1, nullptr},
      {"int f(); int f(int c) { return c; }\n", {}, 0, nullptr},
      {"int f(void) { return 0; }\nint f(void) { return 1; }\n", {237}, 1, nullptr},
      {"int a[3]; int a[4];\n", {251, 1098}, 1, nullptr},
      {"int a[]; int a[4];\n", {}, 0, nullptr},
      {"const int c; int c;\n", {985, 1098}, 1, nullptr},
      {"enum { A }; int A;\n", {983, 1098}, 1, nullptr},
      {"enum { A }; enum { A };\n", {986, 1098}, 1, nullptr},
      {"int x = 1; int x = 2;\n", {237}, 1, nullptr},
      // Tentative definitions and the definition they announce are one object.
      {"unsigned n; unsigned n = 30;\n", {}, 0, nullptr},
      {"int x; int x; int x = 1; int x;\n", {}, 0, nullptr},
      {"static int s; static int s = 5;\n", {}, 0, nullptr},
      {"int a[]; int a[2] = {1, 2};\n", {}, 0, nullptr},
      {"int x = 1; int x; int x = 2;\n", {237}, 1, nullptr},
      {"void f(void) { static int s; static int s = 1; }\n", {237}, 1, nullptr},
      {"void f(void) { int a; int a = 1; }\n", {237}, 1, nullptr},
      {"int x @ 0x10; extern int x @ 0x20;\n", {984}, 1, nullptr},
  });
}

// The records of an object defined tentatively: an array of unknown size is
// only declared until a later declaration gives its size, or the end of the
// file gives it one element; one initialiser whichever declaration has it.
TEST(ParskDeclarations, TentativeDefinitionsMakeOneObject) {
  // The expected lines form one ordered vector, so both the number of _a records and their order
  // are checked. For example, "int a[]; int a[3];" must give the record with 0 first, then the one
  // with 3, and no "[i _a" line because neither declaration has an initialiser.
  struct row {
    const char *source;
    std::vector<std::string> records;  // the lines of _a, in order
  } rows[] = {
      {"int a; int a = 5;\n", {"[v _a `i 1 e ]", "[v _a `i 1 e ]", "[i _a"}},
      {"int a = 5; int a;\n", {"[v _a `i 1 e ]", "[v _a `i 1 e ]", "[i _a"}},
      {"int a[];\n", {"[v _a `i -> 0 `x e ]", "[v _a `i -> 1 `ux e ]"}},
      {"int a[]; int a[3];\n", {"[v _a `i -> 0 `x e ]", "[v _a `i -> 3 `ux e ]"}},
      {"int a[]; int a[2] = {1, 2};\n", {"[v _a `i -> 0 `x e ]", "[v _a `i -> 2 `ux e ]", "[i _a"}},
      {"int a[3]; int a[];\n", {"[v _a `i -> 3 `ux e ]", "[v _a `i -> 3 `ux e ]"}},
  };
  // Every source is run with no extra arguments, and each must end with status 0 before its
  // records mean anything.
  for (const row &r : rows) {
    parsk_run run = run_parsk(r.source);
    EXPECT_EQ(run.status, 0) << r.source << run.err;
    std::vector<std::string> got;
    // The output is read line by line so that each record can be matched on its own.
    std::istringstream lines(run.ic);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("[v _a ", 0) == 0 || line == "[i _a") got.push_back(line);
    // On a mismatch the whole output is printed, so the records of other names can be seen too.
    EXPECT_EQ(got, r.records) << r.source << "\n" << run.ic;
  }
}

// A declaration without a prototype and a prototype are one function's when
// the default promotions change no parameter and there is no ellipsis, in
// either order; an identifier list is held to a prototype through the
// promoted types of its parameters.
TEST(ParskDeclarations, DeclarationsWithoutPrototypeMeetPrototypes) {
  // Against a declaration with no prototype, unsigned, double, char * and void parameters match,
  // but unsigned char, short and float (changed by the promotions) and an ellipsis give 987. An
  // old-style definition is held to an earlier prototype through its promoted types: char c meets
  // int, float x meets double and unsigned short meets unsigned. Unsigned char against unsigned,
  // or long against int, gives 252. Order matters: "int f(char)" before "f(c) char c" passes, but
  // the same prototype after that definition gives 987.
  check_messages({
      {"long f(); long f(long *p) { return *p; }\n", {}, 0, nullptr},
      {"int f(); int f(unsigned u, double d, char *s);\n", {}, 0, nullptr},
      {"int f(); int f(void);\n", {}, 0, nullptr},
      {"int f(long *p, int n); int f();\n", {}, 0, nullptr},
      {"int f(); int f(unsigned char c);\n", {987, 1098}, 1, nullptr},
      {"int f(); int f(int a, short s);\n", {987, 1098}, 1, nullptr},
      {"int f(); int f(float x);\n", {987, 1098}, 1, nullptr},
      {"int f(); int f(int a, ...);\n", {987, 1098}, 1, nullptr},
      {"int f(char c); int f();\n", {987, 1098}, 1, nullptr},
      {"int f(int a, ...); int f();\n", {987, 1098}, 1, nullptr},
      {"int f(int); int f(c) char c; { return c; }\n", {}, 0, nullptr},
      {"int f(double, int, unsigned); int f(x, u, w) float x; unsigned char u; unsigned short w; { return u; }\n", {}, 0, nullptr},
      {"int f(double, unsigned); int f(x, u) float x; unsigned char u; { return u; }\n", {252}, 1, nullptr},
      {"int f(char); int f(c) char c; { return c; }\n", {}, 0, nullptr},
      {"int f(int); int f(c) long c; { return (int)c; }\n", {252}, 1, nullptr},
      {"int f(c) char c; { return c; }\nint f(int);\n", {}, 0, nullptr},
      {"int f(c) char c; { return c; }\nint f(char);\n", {987, 1098}, 1, nullptr},
  });
}

// A member name read ahead before the lexer knew it was one is no
// declaration: the tag of the same name stays visible.
TEST(ParskDeclarations, MemberNamedLikeATag) {
  // The member "kind" has the type "enum kind"; the later sizeof and cast must still find the tag
  // kind, so reading the member's name must not have hidden the tag.
  check_messages({
      {"enum kind { A }; struct s { enum kind kind; } v; int a;\n"
       "void f(void) { a = v.kind; a = sizeof(enum kind); a = (enum kind)1; }\n",
       {}, 0, nullptr},
  });
}

// The name after a new tag, read ahead before the tag was declared, is an
// ordinary identifier of the same name: no redeclaration of the tag.
TEST(ParskDeclarations, OrdinaryNameLikeTheTagBeforeIt) {
  // Each case has a tag and an ordinary name spelled alike right after it: a typedef used inside
  // the struct it names, a function s returning struct s, and a block-level typedef of a union.
  check_messages({
      {"typedef struct foo foo;\nstruct foo { foo *next; int bar; };\nfoo x;\n", {}, 0, nullptr},
      {"struct s s(void);\nstruct s { int a; };\n", {}, 0, nullptr},
      {"void f(void) { typedef union u u; union u { char c; }; u v; v.c = 1; }\n", {}, 0, nullptr},
  });
}

// Some words act as qualifiers only when a -Q argument names them. "near int x" in a block gives
// 348 under -QN,near but nothing once -Anear is added. "int const const x" is reported but keeps
// status 0. Storage classes in parameter lists are refused with different numbers for prototypes
// (267) and old-style lists (257).
TEST(ParskDeclarations, TypeSpecifiers) {
  check_messages({
      {"unsigned float f;\n", {274}, 1, nullptr},
      {"short char c;\n", {272}, 1, nullptr},
      {"long char c;\n", {271}, 1, nullptr},
      {"int char x;\n", {269}, 1, nullptr},
      {"long short x;\n", {269}, 1, nullptr},
      {"signed unsigned x;\n", {273}, 1, nullptr},
      {"typedef int T; T unsigned x;\n", {273}, 1, nullptr},
      {"static extern int x;\n", {268}, 1, nullptr},
      {"auto int x;\n", {267}, 1, nullptr},
      {"register int x;\n", {270}, 1, nullptr},
      {"int const const x;\n", {258}, 0, nullptr},
      {"int f(static int a);\n", {267}, 1, nullptr},
      {"int f(a) static int a; { return a; }\n", {257}, 1, nullptr},
      {"void f(void) { near int x; x = 1; }\n", {348}, 1, "-QN,near"},
      {"void f(void) { near int x; x = 1; }\n", {}, 0, "-QN,near -Anear"},
      {"interrupt int x;\n", {1275}, 1, "-QI,interrupt"},
      {"far near char *p;\n", {259}, 1, "-QF,far -QN,near"},
  });
}

// Every case is one short file; besides declarator shapes (arrays of functions, functions
// returning arrays or functions), several rows check the size expression: zero, negative and
// folded-to-negative sizes give 284, while a non-constant size gives 188 and a floating one 189.
TEST(ParskDeclarations, Declarators) {
  // Builds "int *****************p;" with 17 asterisks. deep lives until check_messages returns,
  // so the pointer from c_str() stays valid while its case runs.
  std::string deep = "int " + std::string(17, '*') + "p;\n";
  check_messages({
      {"int a[][3];\n", {}, 0, nullptr},
      {"int a[3][];\n", {283}, 1, nullptr},
      {"int a[0];\n", {284}, 1, nullptr},
      {"int a[-1];\n", {284}, 1, nullptr},
      {"long a[-70000L];\n", {284}, 1, nullptr},
      {"char a[sizeof(int) - 3];\n", {}, 0, nullptr},  // unsigned: a large dimension
      // The usual compile-time check, as an object, a typedef and a member.
      {"char check[1 == 2 ? 1 : -1];\n", {284}, 1, nullptr},
      {"typedef char check[1 == 2 ? 1 : -1];\n", {284}, 1, nullptr},
      {"struct s { char check[(1 > 2) * 2 - 1]; };\n", {284}, 1, nullptr},
      {"enum { E = -2 }; int n = sizeof(char[E]);\n", {284}, 1, nullptr},
      {"char check[2 == 2 ? 1 : -1];\n", {}, 0, nullptr},
      {"void v;\n", {288}, 1, nullptr},
      {"int f(void)[3];\n", {282}, 1, nullptr},
      {"int f(void)(void);\n", {281}, 1, nullptr},
      {"int a[2](void);\n", {280}, 1, nullptr},
      {"typedef int F(void); F a[2];\n", {280}, 1, nullptr},
      {"typedef int A[2]; A f(void);\n", {282}, 1, nullptr},
      {"typedef int F(void); const F g;\n", {290}, 1, nullptr},
      // The qualifier of a returned pointer is no qualifier of the function.
      {"int *const f(void);\n", {}, 0, nullptr},
      {"const char *const *foo(void);\n", {}, 0, nullptr},
      {"typedef int *P; const P f(void);\n", {}, 0, nullptr},
      {"int f(a, b);\n", {276}, 1, nullptr},
      {"int f(int a, b) { return a; }\n", {277}, 1, nullptr},
      {"int f(a, ...) int a; { return a; }\n", {275}, 1, nullptr},
      {"int f(int a, int a);\n", {278}, 1, nullptr},
      {"int f(int a = 1);\n", {279}, 1, nullptr},
      {"int f(int a int b);\n", {372}, 1, nullptr},
      {"int f(int a;\n", {194}, 1, nullptr},
      {deep.c_str(), {286}, 1, nullptr},
      {"bit *bp;\n", {287}, 1, "-B"},
      {"int a[2]\nint b;\n", {314}, 1, nullptr},
      {"int x y;\n", {372}, 1, nullptr},
      {"int a[3;\n", {310}, 1, nullptr},
      {"int n; int a[n];\n", {188}, 1, nullptr},
      {"int a[1.5];\n", {189}, 1, nullptr},
      {"typedef int T = 1;\n", {238}, 1, nullptr},
      {"int f(void) = 1;\n", {238}, 1, nullptr},
      {"extern int e = 1;\n", {339}, 0, nullptr},
      {"int f(int a[10]);\nint g(int a[10]) { return a[0]; }\n", {368}, 0, "-W-1"},
  });
}

// Each wrong-kind use of a tag has its own number, chosen by which two kinds meet: union then
// struct, struct then enum, and enum then struct each give a different one. "struct s x; int n =
// sizeof x;" is accepted with no message even though s is never completed.
TEST(ParskDeclarations, StructuresAndEnumerations) {
  check_messages({
      {"struct s { int a; int a; };\n", {261}, 1, nullptr},
      {"struct s { int a; }; struct s { int b; };\n", {262}, 1, nullptr},
      {"struct s { int f(void); };\n", {263}, 1, nullptr},
      {"struct s { float f : 3; };\n", {264}, 1, nullptr},
      {"int w; struct s { int f : w; };\n", {265}, 1, nullptr},
      {"struct s { signed int f : 3; };\n", {369}, 0, nullptr},
      {"struct s { int a } x;\n", {314}, 1, nullptr},
      {"union u { int a; }; struct u *p;\n", {980}, 1, nullptr},
      {"struct s { int a; }; enum s e;\n", {979}, 1, nullptr},
      {"enum e { A }; struct e *p;\n", {978}, 1, nullptr},
      {"enum e { A, B }; enum e { C };\n", {1348}, 1, nullptr},
      {"enum undefined x;\n", {260}, 1, nullptr},
      {"enum e { 1 };\n", {322}, 1, nullptr},
      {"int v; enum e { A = v };\n", {991}, 1, nullptr},
      {"enum e { A = 1.5 };\n", {991}, 1, nullptr},
      {"enum e { A B };\n", {316}, 1, nullptr},
      {"struct s x; int n = sizeof x;\n", {}, 0, nullptr},
  });
}

// The -W-1 rows expect reports at the close of a scope: an unused label, typedef, tag, or static
// function (the name rcsid included). These end with status 0. Extern declarations never used give
// nothing even then. A static function called but never defined, by contrast, fails with 254.
TEST(ParskDeclarations, ScopesAndUseChecks) {
  check_messages({
      {"struct s { int a; } s;\nint f(void) { return s.a; }\n", {}, 0, nullptr},
      {"int x;\nint f(void) { char x; x = 1; return x; }\n", {}, 0, nullptr},
      {"void f(void) { goto nowhere; }\n", {254}, 1, nullptr},
      {"void f(void) { { goto out; } out: ; }\n", {}, 0, nullptr},
      {"void f(void) { l: ; }\n", {350}, 0, "-W-1"},
      {"void f(void) { typedef int T; }\n", {350}, 0, "-W-1"},
      {"void f(void) { struct s { int a; }; }\n", {350}, 0, "-W-1"},
      {"static int helper(void) { return 1; }\n", {967}, 0, "-W-1"},
      {"static int rcsid(void) { return 1; }\n", {967}, 0, "-W-1"},
      {"extern int unused;\nextern int unused_fn(void);\n", {}, 0, "-W-1"},
      {"int f(int x) { { int x; x = 1; } return x; }\n", {346}, 0, "-W-1"},
      {"int g();\n", {349}, 0, "-W-1"},
      {"static int h(void);\nint f(void) { return h(); }\n", {254}, 1, nullptr},
      {"int f(void) { return y; }\n", {192}, 1, nullptr},
      {"typedef int T;\nint f(void) { return T; }\n", {193}, 1, nullptr},
      {"struct s { int a; };\nint f(void) { return s; }\n", {192}, 1, nullptr},
  });
}

// "struct t;" alone, or a tag's definition, in a block declares a new tag
// there that hides the outer one, of whichever kind; elsewhere the tag
// named is the one in sight.
TEST(ParskDeclarations, InnerTagsHideOuterOnes) {
  // In the first case, "struct t;" alone makes a new t in the block, so u's pointer refers to the
  // inner t { char c; } and a.p = &b matches. In the fourth, "struct t *p" comes before any inner
  // declaration and so binds the outer t; &v of the inner t then gives 359, with status 0. "const
  // struct t;" is not that bare form, so v.x there still names the outer member.
  check_messages({
      {"struct t { int x; };\n"
       "void f(void) { struct t; struct u { struct t *p; } a; struct t { char c; } b; a.p = &b; a.p->c = 9; }\n",
       {}, 0, nullptr},
      {"union t { int x; };\nvoid f(void) { struct t; struct t *p; p = 0; }\n", {}, 0, nullptr},
      {"enum t { A };\nvoid f(void) { union t { char c; } v; v.c = 1; }\n", {}, 0, nullptr},
      {"struct t { int x; };\nvoid f(void) { struct t *p; struct t { char c; } v; p = &v; }\n", {359}, 0, nullptr},
      {"struct t { int x; };\nvoid f(void) { const struct t; struct t v; v.x = 1; }\n", {}, 0, nullptr},
      {"struct t { int x; };\nstruct t;\nstruct t v = { 1 };\n", {}, 0, nullptr},
  });
}

// The inner long must hide the outer int only inside its block, while the other name in the same
// bucket stays reachable throughout.
TEST(ParskDeclarations, InnerDeclarationsHideOuterOnesUntilTheirScopeCloses) {
  // "a1234567x" and "b1234567x" share a hash bucket.
  parsk_run r = run_parsk(
      "int a1234567x;\nchar b1234567x;\n"
      "int f(void)\n{\n  { long a1234567x; a1234567x = 1; }\n  return a1234567x + b1234567x;\n}\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Inside the block the record is the long one, and the assignment goes to that record.
  EXPECT_NE(r.ic.find("[v _a1234567x `l 1 a ]\n[e = _a1234567x -> 1 `l ]"), std::string::npos) << r.ic;
  // After the block, the sum has type int and names _a1234567x with no conversion, which shows the
  // outer int is found again. _b1234567x is wrapped the way other operands converted to int are.
  EXPECT_NE(r.ic.find("[e ) + _a1234567x -> _b1234567x `i ]"), std::string::npos) << r.ic;
}

// The same source can give a different type code under different arguments: "long long x" is `l by
// default but `o with -O.
TEST(ParskDeclarations, TargetDependentTypes) {
  struct row {
    const char *source, *args, *record;
  } rows[] = {
      {"long long x;\n", "", "[v _x `l 1 e ]"},
      {"long long x;\n", "-O", "[v _x `o 1 e ]"},
      {"unsigned long long x;\n", "-O", "[v _x `uo 1 e ]"},
      {"short long x;\n", "-J", "[v _x `m 1 e ]"},
      {"char c;\n", "-U", "[v _c `uc 1 e ]"},
      {"long float d;\n", "", "[v _d `d 1 e ]"},
      {"long double d;\n", "", "[v _d `d 1 e ]"},
      {"int f(void); int (*p)(void) = f;\n", "", "[v _p `*(i 1 e ]"},
      {"fartoo int x;\n", "-QF,far -QF,fartoo", "[v _x `Fi 1 e ]"},
      {"char **pp;\n", "", "[v _pp `**c 1 e ]"},
  };
  // Each record is searched for anywhere in the output, so other lines around it do not matter.
  for (const row &r : rows) {
    parsk_run run = run_parsk(r.source, r.args);
    EXPECT_EQ(run.status, 0) << r.source << run.err;
    EXPECT_NE(run.ic.find(r.record), std::string::npos) << r.source << " " << r.args << "\n" << run.ic;
  }
}

// Addresses after "=" are written in decimal: PORTC at 0x82 appears as @130 and TMR at 0x90 as
// @144. A bit placed on a named register stays symbolic: PORTC ^ 4 becomes @_PORTC+4.
TEST(ParskDeclarations, PlacementAfterDeclarators) {
  const char *args = "-QI,interrupt -QX,bank1 -QY,bank2 -QZ,bank3 -QR,__sfr -B";
  parsk_run r = run_parsk(
      "void isr(void) interrupt 2 { }\n"
      "void banked(void) using 2 { }\n"
      "__sfr unsigned char PORTC = 0x82;\n"
      "__sfr unsigned int TMR = 0x90;\n"
      "__sfr bit RB3 = 0x80 ^ 3;\n"
      "__sfr bit LOW1 = 0x20 ^ 1;\n"
      "__sfr bit INPC = PORTC ^ 4;\n",
      args);
  // All seven placements share one run, so each must be accepted alongside the others.
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char *record : {"[v _isr `I(v 1 e@19 ]", "[v _banked `Y(v 1 e ]", "[v _PORTC `Ruc 1 e@130 ]",
                             "[v _TMR `Rui 1 e@144 ]", "[v _RB3 `Rb 1 e@131 ]", "[v _LOW1 `Rb 1 e@1 ]",
                             "[v _INPC `Rb 1 e@_PORTC+4 ]"})
    EXPECT_NE(r.ic.find(record), std::string::npos) << record << "\n" << r.ic;
  // Format errors are checked once, for the accepted run only.
  EXPECT_TRUE(r.format_errors.empty());
  struct row {
    const char *source;
    std::vector<int> numbers;
  } rows[] = {
      {"void f(void) using 5 { }\n", {1279}},
      {"__sfr bit B = 0x81 ^ 1;\n", {1280}},
      {"__sfr bit B = 0x80 ^ 9;\n", {842}},
      {"__sfr unsigned char S = 0x20;\n", {1280}},
      {"__sfr unsigned int W = 0xFF;\n", {1280}},
      {"__sfr unsigned char C = 0x82;\n__sfr bit B = C ^ 8;\n", {1280}},
      {"int n; int x @ n;\n", {236}},
  };
  // Each refused placement runs alone with the same arguments. Only the numbers are compared here:
  // 0x81 ^ 1 gives 1280 while 0x80 ^ 9 gives 842.
  for (const row &c : rows) EXPECT_EQ(run_parsk(c.source, args).numbers, c.numbers) << c.source;
  // "using" as a qualifier before a declaration gives 1277 when only -QU names it.
  EXPECT_EQ(run_parsk("using int x;\n", "-QU,using").numbers, std::vector<int>{1277});
}

// The words section and at are defined only by the quoted -T arguments. Written before a
// declaration, they give records with the same N letter that near would, and __section__ does too.
TEST(ParskDeclarations, KeywordsOfT) {
  parsk_run r = run_parsk("section(\"x\") int v;\n__section__(\"y\") char w;\nat(12) int z;\n",
                          "-QN,near '-Tsection Qnear s' '-Tat Qnear v'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.ic.find("[v _v `Ni 1 e ]"), std::string::npos);
  EXPECT_NE(r.ic.find("[v _w `Nc 1 e ]"), std::string::npos);
  EXPECT_NE(r.ic.find("[v _z `Ni 1 e ]"), std::string::npos);
  struct row {
    const char *source, *args;
    std::vector<int> numbers;
  } rows[] = {
      {"bare int a;\n", "-Tbare", {1316}},
      {"at(\"s\") int b;\n", "-QN,near '-Tat Qnear v'", {1318, 236}},
      {"at() int c;\n", "-QN,near '-Tat Qnear v'", {1317}},
      {"at int c;\n", "-QN,near '-Tat Qnear v'", {317}},
      {"at int c;\n", "-QN,near '-Tat Qnear .v'", {}},
      {"odd(1) int d;\n", "-QN,near '-Todd Qnear q'", {1319}},
      {"int x;\n", "-QN,near '-Tk Qnear' '-Tk Qnear'", {1320}},
  };
  // Rows differ in both source and arguments. A repeated -Tk definition gives 1320 even though the
  // source never uses k, and at written bare gives 317 unless its specification begins with ".".
  for (const row &c : rows) EXPECT_EQ(run_parsk(c.source, c.args).numbers, c.numbers) << c.source << c.args;
}

// A word of the toolchain's written where a name goes is refused by name,
// whatever the name would have named; with -strict it is a name.
TEST(ParskDeclarations, KeywordsOfTheToolchainAsNames) {
  // One argument string names every word at once, and every run below gets all of them, so each
  // word is tested with the others active.
  const std::string driver_words =
      "-B -QL,low_priority -QX,bank1 -QY,bank2 -QZ,bank3 -QB,bdata -QCu,const -QFu,far -QN,near -QI,interrupt "
      "-QS,persistent";
  // Each source puts the capital K where a declaration expects a name: a parameter in a definition
  // and in a prototype, a local, a member, an object, a function, a typedef, an initialised
  // object, an array, a bit-field, and the middle of a list. No other capital K appears, so only
  // that spot is replaced.
  const char *uses[] = {
      "static void f(signed char K) { }\n",     "void h(int K);\n",
      "void g(void) { char K; }\n",             "struct S { char K; } s;\n",
      "char K;\n",                               "void K(void) { }\n",
      "typedef char K;\n",                       "char K = 3;\n",
      "char K[4];\n",                            "struct T { unsigned K : 3; } t;\n",
      "int a, K, b;\n",
  };
  // Ten words times eleven uses gives 110 sources, each run twice.
  for (const char *word :
       {"bit", "near", "far", "interrupt", "persistent", "bank1", "bank2", "bank3", "low_priority", "bdata"}) {
    for (const char *use : uses) {
      // regex_replace changes every "K"; since each use has exactly one, the word lands only in
      // the name's place.
      std::string source = std::regex_replace(use, std::regex("K"), word);
      parsk_run r = run_parsk(source, driver_words);
      // Exactly one message, 3321, is expected, and the run must fail.
      EXPECT_EQ(r.numbers, std::vector<int>{3321}) << source << r.err;
      EXPECT_NE(r.status, 0) << source;
      // Appending -strict to the same arguments must turn the word into a plain name: no message
      // and status 0.
      parsk_run strict = run_parsk(source, driver_words + " -strict");
      EXPECT_EQ(strict.numbers, std::vector<int>{}) << source << strict.err;
      EXPECT_EQ(strict.status, 0) << source;
    }
  }
  // In their places the words keep their meanings.
  parsk_run r = run_parsk("near char a; char far b; void interrupt isr(void) { }\nbit flag;\n", driver_words);
  // Without -strict, the same words in qualifier and type positions still give no message.
  EXPECT_EQ(r.numbers, std::vector<int>{}) << r.err;
}

TEST(ParskDeclarations, ABuiltInQualifierRedefinedKeepsItsMeaning) {
  // The driver's -QCu,const: const objects stay read-only.
  parsk_run r = run_parsk("const int c = 1;\nvoid f(void) { c = 2; }\n", "-QCu,const");
  // Only 364 is expected, the same number "ci = 2" gives in the expression tests, so redefining
  // const through -QCu keeps assignment refused.
  EXPECT_EQ(r.numbers, std::vector<int>{364});
}

}  // namespace
