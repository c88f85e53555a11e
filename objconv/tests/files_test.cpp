// What imprel and pellow read and write: an image over its own object is
// refused with both named; a write to a full device fails with the system's
// reason and leaves no image; pellow, which replaces the object it edits,
// never replaces a device or a pipe; a folder or a device as the input is
// refused, not read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const char *const source = "\tpsect\ttext,class=CODE,reloc=2,abs\n\torg 0\n_main:\n\treturn\n\tglobal\t_main\n";

// A scratch folder holding main.obj, assembled by the staged quelm, a pipe
// and a folder.
std::string folder_with_object() {
  std::string dir = make_scratch_dir("objconv_files");
  write_files(dir, {{"main.as", source}, {"sub/keep", ""}});
  run_result r = run_in(dir, staged_program("quelm") + " -18F452 -omain.obj main.as && mkfifo pipe");
  EXPECT_EQ(r.status, 0) << r.err;
  return dir;
}

struct file_case {
  const char *name;
  const char *command;  // after the program's path
  unsigned message;
};

TEST(ObjconvFiles, RefusedOrFailedWithANumberedMessage) {
  const file_case cases[] = {
      {"imprel: the image over its object", "imprel -16,2 -i main.obj main.obj", 3260},
      {"imprel: the symbol file over the object", "imprel -16,2 -i -Smain.obj main.obj out.hex", 3260},
      {"imprel: the image on a full device", "imprel -16,2 -i main.obj /dev/full", 3261},
      {"imprel: a folder as the object", "imprel -16,2 -i sub out.hex", 3282},
      {"imprel: a full device as the object", "imprel -16,2 -i /dev/full out.hex", 3283},
      {"pellow: a pipe", "pellow -main pipe", 3283},
      {"pellow: a full device", "pellow -main /dev/full", 3283},
      {"pellow: a folder", "pellow -main sub", 3282},
  };
  for (const file_case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = folder_with_object();
    std::string object = read_file(dir + "/main.obj");
    std::string command = c.command;
    size_t blank = command.find(' ');
    run_result r = run_in(dir, "timeout 20 " + staged_program(command.substr(0, blank)) + command.substr(blank));
    EXPECT_EQ(r.status, 1) << r.err;
    std::vector<unsigned> numbers = message_numbers(r.err);
    EXPECT_EQ(numbers, std::vector<unsigned>{c.message}) << r.err;
    EXPECT_EQ(read_file(dir + "/main.obj"), object);
    EXPECT_FALSE(file_exists(dir + "/out.hex"));
    struct stat st;
    ASSERT_EQ(stat((dir + "/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (c.message == 3261) {
      EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
  }
}

// The image replaces an old one only when the run succeeds.
TEST(ObjconvFiles, FailedImageKeepsTheOldOne) {
  std::string dir = folder_with_object();
  write_file(dir + "/out.hex", "OLD");
  write_file(dir + "/bad.obj", "\x03\x00\x63xyz");
  run_result r = run_in(dir, staged_program("imprel") + " -16,2 -i bad.obj out.hex");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file(dir + "/out.hex"), "OLD");
  r = run_in(dir, staged_program("imprel") + " -16,2 -i main.obj out.hex");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/out.hex"), ":020000001200EC\n:00000001FF\n");
}

}  // namespace
