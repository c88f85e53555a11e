// The listing a build leaves, with the real programs: linked addresses and
// the image's own bytes beside each statement, the C line above its code,
// none of the code generator's rule comments; and a listing that an object
// names lands beside the build's outputs, never anywhere else.
#include <algorithm>
#include <filesystem>
#include <regex>

#include "tests/e2e.h"

namespace fs = std::filesystem;
using e2e::folder;
using e2e::program;

namespace {

const char *const filter_program =
    "const unsigned char weights[8] = {1, 2, 4, 8, 8, 4, 2, 1};\n"
    "unsigned char samples[8];\n"
    "unsigned int filtered;\n"
    "static unsigned int smooth(unsigned char at) {\n"
    "  unsigned int sum = 0;\n"
    "  unsigned char k;\n"
    "  for (k = 0; k < 8; k++) sum += samples[(at + k) & 7] * weights[k];\n"
    "  return sum >> 5;\n"
    "}\n"
    "void main(void) {\n"
    "  unsigned char i;\n"
    "  for (i = 0; i < 8; i++) samples[i] = i * 3;\n"
    "  filtered = smooth(2);\n"
    "  for (;;) continue;\n"
    "}\n";

struct listed_code {
  size_t lines = 0;      // lines with code
  size_t bytes = 0;      // bytes compared
  std::string mismatch;  // the first line whose bytes are not the image's
};

// Every line that begins with an address and shows code: its bytes (words
// low byte first) against the image.
listed_code compare_with_image(const std::string &listing, const std::map<uint32_t, unsigned> &image) {
  listed_code found;
  std::istringstream in(listing);
  static const std::regex address("^([0-9A-F]{6})  ([0-9A-F ]*)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, address)) continue;
    uint32_t at = uint32_t(std::stoul(m[1], nullptr, 16));
    std::string code = m[2].str();
    code = code.substr(0, code.find("  "));  // the line number follows after a gap
    std::istringstream units(code);
    bool any = false;
    for (std::string unit; units >> unit;) {
      if (unit.size() != 2 && unit.size() != 4) break;
      unsigned value = unsigned(std::stoul(unit, nullptr, 16));
      for (size_t k = 0; k < unit.size() / 2; k++, at++) {
        auto byte = image.find(at);
        if ((byte == image.end() || byte->second != ((value >> (8 * k)) & 0xFF)) && found.mismatch.empty())
          found.mismatch = line;
        found.bytes++;
      }
      any = true;
    }
    found.lines += any;
  }
  return found;
}

bool has_rule_comment(const std::string &listing) {
  static const std::regex rule(";\\s*\\S*\\{[A-Za-z0-9_]+\\}");
  return std::regex_search(listing, rule);
}

run_result build(const folder &dir, const std::string &args) {
  return run_in(dir.path, "TOVRA18_REGISTRY='" + (dir / "registry") + "' " + program("tovra18") + " " + args);
}

}  // namespace

// The listing shows linked addresses and the image's bytes, on two chips
// (the second with three-byte pointers); the start-up module's too.
TEST(Listing, AddressesAndCodeAreThoseOfTheImage) {
  for (const char *chip : {"18F452", "18F8722"}) {
    SCOPED_TRACE(chip);
    folder dir;
    dir.write("main.c", filter_program);
    run_result r = build(dir, std::string("--chip=") + chip + " --asmlist main.c");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::map<uint32_t, unsigned> image = e2e::hex_bytes(dir.read("main.hex"));
    for (const char *name : {"main.lst", "startup.lst"}) {
      SCOPED_TRACE(name);
      std::string listing = dir.read(name);
      listed_code code = compare_with_image(listing, image);
      EXPECT_EQ(code.mismatch, "");
      EXPECT_GT(code.lines, 5u) << listing;
      EXPECT_FALSE(has_rule_comment(listing));
      EXPECT_EQ(listing.find("\tline\t"), std::string::npos);
    }
    // The C line, from the source, above its code; the call's target linked.
    std::string listing = dir.read("main.lst");
    EXPECT_NE(listing.find("main.c: 7:   for (k = 0; k < 8; k++) sum += samples[(at + k) & 7] * weights[k];\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("main.c: 13:   filtered = smooth(2);\n"), std::string::npos);
    EXPECT_EQ(listing.find("main.c: 13:"), listing.rfind("main.c: 13:"));
    // The relocatable listing is a work file of this build.
    EXPECT_FALSE(dir.exists("main.rlf"));
  }
}

// An object from elsewhere names its listing: "../outside/notes.txt", or an
// absolute path. No build writes there; with --asmlist the listing comes
// beside the build's outputs, and without listings the link says it made
// none.
TEST(Listing, AListingAnObjectNamesLandsOnlyBesideTheOutputs) {
  folder dir;
  fs::create_directories(dir / "work");
  fs::create_directories(dir / "outside");
  fs::create_directories(dir / "vendor");
  dir.write("registry", "");
  dir.write("work/main.c", "unsigned char n;\nvoid main(void) { n = 5; for (;;) continue; }\n");
  dir.write("vendor/util.as", "\tpsect\tvendor_text,class=CODE,reloc=2\n\tglobal\t_util\n_util:\n\treturn\n");
  const std::string kept = "the user's own notes\n";
  struct {
    std::string named;
    std::string object;
  } vendors[] = {{"../outside/notes.txt", "vendor/util.obj"}, {dir / "outside/notes.txt", "vendor/abs.obj"}};
  for (const auto &v : vendors) {
    run_result made = run_in(dir / "vendor", program("quelm") + " -18F452 -o" + fs::path(v.object).filename().string() +
                                                 " -l" + v.named + " util.as");
    ASSERT_EQ(made.status, 0) << made.err;
  }
  struct {
    const char *options;
    const char *beside;       // the listing in work/, or null for none
    unsigned message;         // a message the build gives, or 0
  } builds[] = {
      {"", nullptr, 0},
      {"--asmlist", "notes.txt", 0},
      {"--runtime=default,-keep", nullptr, 586},
  };
  for (const auto &b : builds) {
    for (const auto &v : vendors) {
      SCOPED_TRACE(std::string(b.options) + " " + v.named);
      dir.write("outside/notes.txt", kept);
      fs::remove(dir / "work/notes.txt");
      run_result r = run_in(dir / "work", "TOVRA18_REGISTRY='" + (dir / "registry") + "' " + program("tovra18") +
                                              " --chip=18F452 " + b.options + " main.c ../" + v.object);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(dir.read("outside/notes.txt"), kept);
      EXPECT_FALSE(dir.exists("notes.txt"));
      EXPECT_FALSE(dir.exists("vendor/notes.txt"));
      if (b.beside) {
        EXPECT_NE(dir.read(std::string("work/") + b.beside).find("_util:"), std::string::npos);
      } else {
        EXPECT_FALSE(dir.exists("work/notes.txt"));
      }
      std::vector<unsigned> numbers = message_numbers(r.out + r.err);
      EXPECT_EQ(std::count(numbers.begin(), numbers.end(), b.message), b.message ? 1 : 0) << r.out << r.err;
    }
  }
  // A listing named like one of the build's inputs is refused; the input stays.
  run_result made = run_in(dir / "vendor", program("quelm") + " -18F452 -oclash.obj -lmain.c util.as");
  ASSERT_EQ(made.status, 0) << made.err;
  std::string source = dir.read("work/main.c");
  run_result r = run_in(dir / "work", "TOVRA18_REGISTRY='" + (dir / "registry") + "' " + program("tovra18") +
                                          " --chip=18F452 --asmlist main.c ../vendor/clash.obj");
  EXPECT_NE(r.status, 0);
  std::vector<unsigned> numbers = message_numbers(r.out + r.err);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 3260u), 1) << r.out << r.err;
  EXPECT_EQ(dir.read("work/main.c"), source);
}
