// The README's Limits section stays true: every example of it is built,
// and the comment on its first line says what the build does, "builds" or
// "refused", the messages it gives in parentheses, and the options after
// "tovra18" before a colon.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

struct limits_example {
  std::string text;  // the C source, its indentation taken off
  int line;          // in README.md
};

// The indented blocks of the section "## Limits" that begin with a comment.
std::vector<limits_example> limits_examples() {
  std::ifstream in(std::string(TOVRA_SOURCE_DIR) + "/README.md");
  std::vector<limits_example> examples;
  bool inside = false, in_block = false;
  size_t indent = 0;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    number++;
    if (line.rfind("## ", 0) == 0) {
      inside = line == "## Limits";
      in_block = false;
      continue;
    }
    if (!inside) continue;
    size_t blanks = line.find_first_not_of(' ');
    if (blanks == std::string::npos) {
      in_block = false;
      continue;
    }
    if (!in_block && blanks >= 4 && line.compare(blanks, 2, "/*") == 0) {
      in_block = true;
      indent = blanks;
      examples.push_back({"", number});
    } else if (!in_block || blanks < indent) {
      in_block = false;
      continue;
    }
    examples.back().text += line.substr(indent) + "\n";
  }
  return examples;
}

TEST(limits, every_example_of_the_readme_builds_as_it_says) {
  std::vector<limits_example> examples = limits_examples();
  ASSERT_GE(examples.size(), 10u);
  static const std::regex heading(R"(^/\* (tovra18 ([^:]*): )?(builds|refused)([^*]*)\*/)"), number(R"(\((\d+)\))");
  for (const limits_example &e : examples) {
    SCOPED_TRACE("README.md line " + std::to_string(e.line) + ":\n" + e.text);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(e.text, m, heading));
    std::string options = m[2], outcome = m[3], messages = m[4];
    e2e::folder dir;
    std::string source = e.text;
    if (source.find("main(") == std::string::npos) source += "void main(void) { for (;;) continue; }\n";
    dir.write("main.c", source);
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    int status = dir.run(env + e2e::program("tovra18") + " --chip=18F452 " + options + " main.c");
    std::string said = dir.read("out") + dir.read("err");
    EXPECT_EQ(status == 0, outcome == "builds") << said;
    for (auto it = std::sregex_iterator(messages.begin(), messages.end(), number); it != std::sregex_iterator(); ++it)
      EXPECT_NE(said.find("(" + (*it)[1].str() + ")"), std::string::npos) << said;
  }
}

}  // namespace
