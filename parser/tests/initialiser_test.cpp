// Initialisers: the messages of bad initialisers, how an open array takes
// its size from them, and address constants.
#include <gtest/gtest.h>

#include "run_parsk.h"

namespace {

TEST(ParskInitialisers, Messages) {
  struct row {
    const char *source;
    std::vector<int> numbers;
    int status;
    const char *args;
  } rows[] = {
      {"int a[2] = { 1, 2, 3 };\n", {240}, 1, ""},
      {"int a[2][2] = { { 1, 2, 3 } };\n", {240}, 1, ""},
      {"struct s { int a; } v = { 1, 2 };\n", {240}, 1, ""},
      {"char c[2] = \"abc\";\n", {240}, 1, ""},
      {"char c[3] = \"abc\";\n", {340}, 0, ""},
      {"int n; int m = n;\n", {315}, 1, ""},
      {"int f(int n) { static int s = n; return s; }\n", {315}, 1, ""},
      {"int f(int n) { int a[2] = { n, 1 }; return a[0]; }\n", {}, 0, ""},
      {"int f(int n) { static int a[2] = { n, 1 }; return a[0]; }\n", {315}, 1, ""},
      // A structure's whole value in place of its list, in an automatic's.
      {"struct p { int a, b; }; struct q { struct p p; int c; };\n"
       "int f(struct p x) { struct q v = { x, 1 }; return v.c; }\n", {}, 0, ""},
      {"struct p { int a, b; }; struct q { struct p p; int c; };\n"
       "int f(struct q x) { struct q v[2] = { x, 1, 2 }; return v[1].c; }\n", {}, 0, ""},
      {"struct p { int a, b; }; struct q { struct p p; int c; }; struct p x;\n"
       "struct q v = { x, 1 };\n", {315}, 1, ""},
      {"int f(int n) { int a[2] = { 1, 2, n }; return a[0]; }\n", {240}, 1, ""},
      {"struct later; struct later v = { 1 };\n", {198}, 1, ""},
      {"int a[2] = { 1, 2 ;\n", {316}, 1, ""},
      {"int f(void) { int x = { 1 ; return x; }\n", {316}, 1, ""},
      {"persistent int p = 1;\n", {1081}, 1, "-QS,persistent"},
      {"persistent int p;\n", {}, 0, "-QS,persistent"},
      {"typedef int T = 3;\n", {238}, 1, ""},
      {"extern int e = 3;\n", {339}, 0, ""},
      {"int f(void) { extern int e = 3; return e; }\n", {238}, 1, ""},
      {"char *p = 1.5;\n", {182}, 1, ""},
  };
  for (const row &r : rows) {
    parsk_run run = run_parsk(r.source, r.args);
    EXPECT_EQ(run.numbers, r.numbers) << r.source << "\n" << run.err;
    EXPECT_EQ(run.status, r.status) << r.source;
  }
}

TEST(ParskInitialisers, OpenArraysTakeTheirSizeFromTheElements) {
  struct row {
    const char *source, *record;
  } rows[] = {
      {"int a[] = { 1, 2, 3 };\n", "[v _a `i -> 3 `ux e ]"},
      {"char s[] = \"four\";\n", "[v _s `c -> 5 `ux e ]"},
      {"int m[][2] = { 1, 2, 3 };\n", "[v _m `F2 -> 2 `ux e ]"},
      {"struct p { int x, y; } ps[] = { 1, 2, 3, 4, 5 };\n", "[v _ps `S1 -> 3 `ux e ]"},
      {"int f(void) { int a[] = { 4, 5 }; return a[1]; }\n", "[v _a `i -> 2 `ux a ]"},
      // Named in its own initialiser, before its size is known.
      {"void *a[] = { 0, &a[0] };\n", "[v _a `*v -> 2 `ux e ]"},
      {"static void *s[] = { &s[2], 0, 0 };\n", "[v _s `*v -> 3 `ux s ]"},
  };
  for (const row &r : rows) {
    parsk_run run = run_parsk(r.source);
    EXPECT_EQ(run.status, 0) << r.source << run.err;
    EXPECT_NE(run.ic.find(r.record), std::string::npos) << r.source << "\n" << run.ic;
  }
}

// An automatic aggregate's list with values that are not constants: the
// hidden copy holds 0 in their place, and each is assigned after the copy,
// in the list's order, to its element (through nested structures, arrays
// of them and a union's first member); the elements left out stay 0.
TEST(ParskInitialisers, AutomaticListsAssignTheirOtherValuesAfterTheCopy) {
  parsk_run run = run_parsk(
      "struct p { int x; unsigned char y[2]; };\nunion u { int w; char c; };\n"
      "void f(int n) { struct p a[2] = { { n, { 1, n } }, { 3 } }; union u v = { n + 1 }; }\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const char *const in_order[] = {
      "[i F", ":U ..\n:U ..\n-> 0 `i\n:U ..\n-> 1 `uc\n-> 0 `uc\n..\n..\n:U ..\n-> 3 `i\n:U ..\n..\n..\n..\n]",
      "[e = _a F",
      "[e = . *U + &U _a * -> 0 `ux -> # `S1 `ux 0 _n ]",
      "[e = *U + &U . *U + &U _a * -> 0 `ux -> # `S1 `ux 1 -> 1 `ux -> _n `uc ]",
      "[e = _v F",
      "[e = . _v 0 + _n -> 1 `i ]",
  };
  size_t at = 0;
  for (const char *text : in_order) {
    size_t found = run.ic.find(text, at);
    ASSERT_NE(found, std::string::npos) << text << "\n" << run.ic;
    at = found;
  }
}

// Address constants that reach a member through an array's name, which
// decays to the address of its first element as in any other expression.
TEST(ParskInitialisers, AddressConstantsReachMembersThroughArrays) {
  struct row {
    const char *initialiser, *record;
  } rows[] = {
      {"int *p = &sa->a;", "[i _p\n&U . *U &U _sa 0\n]"},
      {"char *p = &(sa + 1)->b;", "[i _p\n&U . *U + &U _sa * -> 1 `ux -> # `S1 `ux 1\n]"},
      {"char *p = &sm[1]->b;", "[i _p\n&U . *U &U *U + &U _sm * -> 1 `ux -> * 2 # `S1 `ux 1\n]"},
  };
  for (const row &r : rows) {
    parsk_run run = run_parsk(std::string("struct s { int a; char b; } sa[2], sm[2][2];\n") + r.initialiser + "\n");
    EXPECT_EQ(run.status, 0) << r.initialiser << run.err;
    EXPECT_NE(run.ic.find(r.record), std::string::npos) << r.initialiser << "\n" << run.ic;
  }
}

}  // namespace
