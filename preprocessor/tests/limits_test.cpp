// What prevo can hold at scale and on hostile input: the macros of a
// generated device header are looked up in constant time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

}  // namespace
