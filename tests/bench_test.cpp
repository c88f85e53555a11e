// The kernels of tests/bench, each built by tovra18 for an 18F452 and run in
// gpsim up to its bench_done(): the result globals its RESULTS comment names
// must hold what the same file built on the host with -DHOST_CHECK prints.
// These kernels are what speed work is measured on, so a change that makes
// one faster and wrong shows here. Options come from the kernel's
// TOVRA18-FLAGS and BOTH-FLAGS comments, as the side-by-side rig reads them.
// The same holds for the hand-written assembly versions in tests/bench/hand
// (hand/crc.as mirrors crc.c), the yardstick the code generator is measured
// against: they must keep computing what the C computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

const std::string BENCH = std::string(TOVRA_TEST_DIR) + "/bench";
constexpr unsigned CYCLE_LIMIT = 5000000;

// The stems of a folder's files with that extension, sorted.
std::vector<std::string> kernels(const std::string &folder, const std::string &extension) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The words after "tag:" on the line that holds it, up to the comment's end.
std::string tag(const std::string &source, const std::string &name) {
  size_t at = source.find(name + ":");
  if (at == std::string::npos) return "";
  std::string rest = source.substr(at + name.size() + 1);
  rest = rest.substr(0, std::min(rest.find('\n'), rest.find('*')));
  size_t first = rest.find_first_not_of(' '), last = rest.find_last_not_of(' ');
  return first == std::string::npos ? "" : rest.substr(first, last - first + 1);
}

// A little-endian number of any width in decimal, as the host prints it.
std::string decimal(std::vector<unsigned> bytes) {
  std::string digits;
  do {
    unsigned rest = 0;
    for (size_t i = bytes.size(); i-- != 0;) {
      unsigned v = rest << 8 | bytes[i];
      bytes[i] = v / 10;
      rest = v % 10;
    }
    digits.insert(digits.begin(), char('0' + rest));
  } while (std::any_of(bytes.begin(), bytes.end(), [](unsigned b) { return b != 0; }));
  return digits;
}

// Builds `file` (text `text`, with nowdt.as) by tovra18 with `options`,
// runs it to bench_done and compares the objects that kernel `name`'s
// RESULTS comment names with what its C source prints on the host.
void expect_host_results(const std::string &name, const std::string &file, const std::string &text,
                         const std::string &options) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  if (!e2e::have_tool("cc")) GTEST_SKIP() << "no host C compiler";
  const std::string c_file = name + ".c", source = read_file(BENCH + "/" + c_file);
  std::istringstream results(tag(source, "RESULTS"));
  std::vector<std::pair<std::string, unsigned>> objects;
  for (std::string r; results >> r;) {
    size_t colon = r.find(':');
    ASSERT_NE(colon, std::string::npos) << r;
    objects.emplace_back(r.substr(0, colon), unsigned(std::stoul(r.substr(colon + 1))));
  }
  ASSERT_FALSE(objects.empty()) << "no RESULTS comment";
  ASSERT_NE(source.find("HOST_CHECK"), std::string::npos) << "no host build to check against";
  const std::string both = tag(source, "BOTH-FLAGS");

  e2e::folder dir;
  dir.write(c_file, source);
  if (file != c_file) dir.write(file, text);
  dir.write("nowdt.as", read_file(BENCH + "/nowdt.as"));
  dir.write("registry", "");
  ASSERT_EQ(dir.run("cc -std=c99 -O1 -w -DHOST_CHECK " + both + " -I'" + BENCH + "' -o host " + c_file + " && ./host"),
            0)
      << dir.read("err");
  std::map<std::string, std::string> expected;
  std::istringstream lines(dir.read("out"));
  for (std::string line; std::getline(lines, line);)
    if (size_t eq = line.find('='); eq != std::string::npos) expected[line.substr(0, eq)] = line.substr(eq + 1);

  ASSERT_EQ(dir.run("TOVRA18_REGISTRY='" + (dir / "registry") + "' " + e2e::program("tovra18") +
                    " --chip=18F452 --output=intel " + options + " " + file + " nowdt.as"),
            0)
      << dir.read("out") << dir.read("err");
  const std::string symbols = dir.read(name + ".sym");
  const unsigned done = e2e::required_symbol(symbols, "_bench_done");
  char stc[128];
  snprintf(stc, sizeof stc, "break e 0x%x\nbreak c %u\nrun\ndump r\nquit\n", done, CYCLE_LIMIT);
  dir.write("run.stc", stc);
  ASSERT_EQ(dir.run("timeout 120 gpsim -i -p p18f452 -c run.stc " + name + ".hex < /dev/null"), 0) << dir.read("err");
  const std::string out = dir.read("out");
  char at[64];
  snprintf(at, sizeof at, "Execution at line_%x(0x%x)", done, done);
  ASSERT_NE(out.find(at), std::string::npos) << "bench_done not reached within " << CYCLE_LIMIT << " cycles";
  std::map<unsigned, unsigned> ram = e2e::ram_dump(out);

  std::map<std::string, std::string> got;
  for (const auto &[object, size] : objects) {
    const unsigned address = e2e::required_symbol(symbols, "_" + object);
    std::vector<unsigned> bytes;
    for (unsigned i = 0; i < size; i++) bytes.push_back(ram[address + i]);
    got[object] = decimal(bytes);
  }
  EXPECT_EQ(got, expected);
}

class BenchKernel : public ::testing::TestWithParam<std::string> {};

TEST_P(BenchKernel, ResultsMatchTheHost) {
  const std::string name = GetParam(), source = read_file(BENCH + "/" + name + ".c");
  expect_host_results(name, name + ".c", source, tag(source, "TOVRA18-FLAGS") + " " + tag(source, "BOTH-FLAGS"));
}

INSTANTIATE_TEST_SUITE_P(Kernels, BenchKernel, ::testing::ValuesIn(kernels(BENCH, ".c")),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

class HandKernel : public ::testing::TestWithParam<std::string> {};

TEST_P(HandKernel, ResultsMatchTheHost) {
  const std::string name = GetParam();
  ASSERT_TRUE(file_exists(BENCH + "/" + name + ".c")) << "hand/" << name << ".as mirrors no kernel";
  expect_host_results(name, name + ".as", read_file(BENCH + "/hand/" + name + ".as"), "");
}

INSTANTIATE_TEST_SUITE_P(Hand, HandKernel, ::testing::ValuesIn(kernels(BENCH + "/hand", ".as")),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

}  // namespace
