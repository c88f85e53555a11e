// The bundled examples keep working: the assembly and the C example that
// scripts/demo runs each build into a hex file whose run in gpsim leaves the
// Fibonacci numbers in RAM, and each firmware example builds for the 18F452,
// 18F4520, 18F45K22, 18F46K80 and 18F26K22 and leaves the values its
// comments promise on those gpsim models.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

using e2e::folder;
using e2e::program;

std::string example(const std::string &name) {
  std::ifstream in(std::string(TOVRA_SOURCE_DIR) + "/examples/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds one example with the driver, runs it in gpsim and checks that the
// first twelve Fibonacci numbers stand at _fib.
void expect_fibonacci_in_gpsim(const std::string &source, const std::string &name) {
  folder dir;
  dir.write(name, example(source));
  dir.write("run.stc", example(source.substr(0, source.find('/')) + "/run.stc"));
  dir.write("registry", "");
  std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
  ASSERT_EQ(dir.run(env + program("tovra18") + " --chip=18F452 --output=intel " + name), 0)
      << dir.read("out") << dir.read("err");
  std::string base = name.substr(0, name.find('.'));
  ASSERT_EQ(dir.run("timeout 60 gpsim -i -p p18f452 -c run.stc " + base + ".hex < /dev/null"), 0) << dir.read("err");
  long fib = e2e::symbol_value(dir.read(base + ".sym"), "_fib");
  ASSERT_GE(fib, 0) << dir.read(base + ".sym");
  std::map<unsigned, unsigned> ram = e2e::ram_dump(dir.read("out"));
  const unsigned expected[12] = {0, 1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89};
  for (unsigned i = 0; i < 12; i++) EXPECT_EQ(ram[unsigned(fib) + i], expected[i]) << "fib[" << i << "]";
}

TEST(examples, fibonacci_in_assembly_runs_in_gpsim) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  expect_fibonacci_in_gpsim("fib/fib.as", "fib.as");
}

TEST(examples, fibonacci_in_c_runs_in_gpsim) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  expect_fibonacci_in_gpsim("c/main.c", "main.c");
}

struct expected_object {
  const char *name;               // as in C
  std::vector<unsigned> bytes;    // from its lowest address
};

struct firmware_example {
  const char *folder;                  // under examples
  std::vector<const char *> sources;   // copied with run.stc
  std::vector<const char *> builds;    // tovra18's arguments after --chip=, in order
  std::vector<expected_object> objects;
};

const firmware_example firmware[] = {
    // 200000 cycles: 781 overflows of timer 0, 97 toggles, 3 of timer 1.
    {"blinker", {"main.c"}, {"--output=intel main.c"}, {{"ticks", {13}}, {"toggles", {97}}, {"slow_ticks", {3}}}},
    {"printf",
     {"main.c"},
     {"--output=intel main.c"},
     {{"sent", {'n', '=', '-', '4', '2', ' ', 'x', '=', 'b', 'e', 'e', 'f', ' ', 'o', 'k', '\n'}}, {"count", {16}}}},
    {"eeprom", {"main.c"}, {"--output=intel main.c"}, {{"readback", {0xA0, 0xA3, 0xA6, 0xA9}}}},
    {"adc",
     {"main.c"},
     {"--output=intel main.c"},
     {{"average", {0xFE, 1}}, {"running", {0x7E, 1}}, {"peak", {0xFF, 3}}}},
    // The watchdog off: the loop of 30000 rounds ends.
    {"config", {"main.c"}, {"--output=intel main.c"}, {{"rounds", {0x30, 0x75}}, {"finished", {1}}}},
    {"library",
     {"scale.c", "main.c"},
     {"--output=lib scale.c", "--output=intel main.c scale.lib"},
     {{"scaled", {0x5E, 1}}, {"mean", {150}}, {"big", {0x90, 5, 0x10, 0}}}},
};

// The chips each firmware example builds for, and whether gpsim models the
// chip so that the run is checked too. gpsim has no 18F45K22; the 18F26K22,
// of the same family, runs the K22 code instead.
const struct {
  const char *name;
  const char *model;  // null where gpsim has none
} firmware_chips[] = {{"18F452", "p18f452"},  {"18F4520", "p18f4520"},   {"18F45K22", nullptr},
                      {"18F46K80", nullptr}, {"18F26K22", "p18f26k22"}};

TEST(examples, firmware_builds_for_each_chip_and_runs_in_gpsim) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  for (const auto &chip : firmware_chips) {
    for (const firmware_example &e : firmware) {
      SCOPED_TRACE(std::string(e.folder) + " on " + chip.name);
      folder dir;
      std::string at = std::string(e.folder) + "/";
      for (const char *source : e.sources) dir.write(source, example(at + source));
      dir.write("run.stc", example(at + "run.stc"));
      dir.write("registry", "");
      std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
      for (const char *build : e.builds)
        ASSERT_EQ(dir.run(env + program("tovra18") + " --chip=" + chip.name + " " + build), 0)
            << build << "\n"
            << dir.read("out") << dir.read("err");
      if (!chip.model) continue;
      ASSERT_EQ(dir.run(std::string("timeout 60 gpsim -i -p ") + chip.model + " -c run.stc main.hex < /dev/null"), 0)
          << dir.read("err");
      std::map<unsigned, unsigned> ram = e2e::ram_dump(dir.read("out"));
      std::string symbols = dir.read("main.sym");
      for (const expected_object &o : e.objects) {
        long address = e2e::symbol_value(symbols, std::string("_") + o.name);
        ASSERT_GE(address, 0) << o.name;
        std::vector<unsigned> got;
        for (size_t i = 0; i < o.bytes.size(); i++) got.push_back(ram[unsigned(address) + unsigned(i)]);
        EXPECT_EQ(got, o.bytes) << o.name;
      }
    }
  }
}

// The make example (examples/make), built both ways its Makefile offers:
// three files compiled each on its own into objects and linked, and three
// files to intermediate code compiled whole in the last step. Both run in
// gpsim to the values main.c promises, on two chips.
TEST(examples, make_builds_objects_and_the_whole_program_alike) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  if (!e2e::have_tool("make")) GTEST_SKIP() << "make missing";
  const std::vector<const char *> files = {"Makefile", "main.c", "util.c", "util.h", "tick.c", "tick.h", "run.stc"};
  for (const char *chip : {"18F452", "18F4620"})
    for (const char *target : {"demo", "whole"}) {
      SCOPED_TRACE(std::string(target) + " on " + chip);
      folder dir;
      for (const char *f : files) dir.write(f, example(std::string("make/") + f));
      dir.write("registry", "");
      std::string make = "TOVRA18_REGISTRY='" + (dir / "registry") + "' make CHIP=" + chip + " TOVRA18=" +
                         program("tovra18") + " " + target + ".hex";
      ASSERT_EQ(dir.run(make), 0) << dir.read("out") << dir.read("err");
      std::string log = dir.read("out");
      for (const char *step : {std::string(target) == "demo" ? " -C main.c" : " --pass1 main.c", " tick.c"})
        EXPECT_NE(log.find(step), std::string::npos) << step << "\n" << log;
      std::string model = std::string("p") + chip;
      for (char &c : model) c = char(tolower(uint8_t(c)));
      ASSERT_EQ(dir.run("timeout 60 gpsim -i -p " + model + " -c run.stc " + target + ".hex < /dev/null"), 0)
          << dir.read("err");
      std::map<unsigned, unsigned> ram = e2e::ram_dump(dir.read("out"));
      std::string symbols = dir.read(std::string(target) + ".sym");
      long result = e2e::symbol_value(symbols, "_result"), seen = e2e::symbol_value(symbols, "_seen");
      ASSERT_GE(result, 0) << symbols;
      ASSERT_GE(seen, 0) << symbols;
      std::vector<unsigned> words;
      for (unsigned k = 0; k < 4; k++) words.push_back(ram[unsigned(result) + 2 * k] | ram[unsigned(result) + 2 * k + 1] << 8);
      EXPECT_EQ(words, (std::vector<unsigned>{3858, 2102, 4108, 8124}));
      EXPECT_EQ(ram[unsigned(seen)], 1u);
    }
}

// What objects compiled apart cannot share, the link refuses by name: a
// function both main and an interrupt call (the whole program gives each
// level a copy), and the argument area of a function pointer another
// object sets (as with an object library). Calls across objects, also
// through a pointer to another object's functions, run right.
TEST(examples, objects_compiled_apart_call_one_another_or_the_link_says_why) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  struct {
    const char *what;
    std::vector<std::pair<const char *, const char *>> files;  // main.c first
    const char *refusal;  // the link's message, or null when it runs
  } cases[] = {
      {"calls through a pointer to another object's functions",
       {{"main.c", "extern int twice(int), thrice(int);\nint (*pick)(int);\nvolatile int r1, r2;\n"
                   "static int local(int a) { int q = a - 1; return q + r1; }\n"
                   "void main(void) { unsigned char k; for (k = 0; k < 2; k++) { pick = k ? thrice : twice; "
                   "r1 += pick(5 + k); } pick = local; r2 = pick(10); for (;;) continue; }\n"},
        {"u.c", "int twice(int x) { int t = x + x; return t; }\nint thrice(int x) { int t = x * 3; return t; }\n"}},
       nullptr},
      {"a function main and an interrupt both call",
       {{"main.c", "extern unsigned char bump(unsigned char);\nvolatile unsigned char mr;\n"
                   "void main(void) { mr = bump(3); for (;;) continue; }\n"},
        {"u.c", "unsigned char bump(unsigned char v) { unsigned char t = v + 1; return t * 2; }\n"},
        {"i.c", "#include <tovra18.h>\nextern unsigned char bump(unsigned char);\nvolatile unsigned char ir;\n"
                "void interrupt isr(void) { if (TMR0IF) { TMR0IF = 0; ir = bump(ir); } }\n"}},
       "(472) function \"_bump\" is reached from both \"_main\" and \"intlevel2\""},
      {"a function pointer another object sets",
       {{"main.c", "extern void (*hook)(int);\nvoid fire(void);\nvolatile int r;\nvoid h(int x) { r = x; }\n"
                   "void main(void) { hook = h; fire(); for (;;) continue; }\n"},
        {"lib.c", "void (*hook)(int);\nvoid fire(void) { if (hook) hook(3); }\n"}},
       "(499)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    folder dir;
    dir.write("registry", "");
    std::string tovra = "TOVRA18_REGISTRY='" + (dir / "registry") + "' " + program("tovra18") + " --chip=18F452";
    std::string objects;
    for (const auto &[name, text] : c.files) {
      dir.write(name, text);
      ASSERT_EQ(dir.run(tovra + " -C " + name), 0) << name << "\n" << dir.read("out") << dir.read("err");
      objects += " " + std::string(name).substr(0, std::string(name).find('.')) + ".obj";
    }
    int status = dir.run(tovra + objects);
    std::string said = dir.read("out") + dir.read("err");
    if (c.refusal) {
      EXPECT_NE(status, 0);
      EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
      continue;
    }
    ASSERT_EQ(status, 0) << said;
    dir.write("run.stc", "break c 20000\nrun\ndump r\nquit\n");
    ASSERT_EQ(dir.run("timeout 60 gpsim -i -p p18f452 -c run.stc main.hex < /dev/null"), 0) << dir.read("err");
    std::map<unsigned, unsigned> ram = e2e::ram_dump(dir.read("out"));
    std::string symbols = dir.read("main.sym");
    long r1 = e2e::symbol_value(symbols, "_r1"), r2 = e2e::symbol_value(symbols, "_r2");
    ASSERT_GE(r1, 0);
    ASSERT_GE(r2, 0);
    EXPECT_EQ(ram[unsigned(r1)] | ram[unsigned(r1) + 1] << 8, 28u);  // twice(5) + thrice(6)
    EXPECT_EQ(ram[unsigned(r2)] | ram[unsigned(r2) + 1] << 8, 37u);  // local(10): 9 + r1
  }
}

}  // namespace
