// What a link leaves behind: the object, symbol file and map are renamed
// into place only when the whole link succeeded, so a failed link leaves
// the old ones as they were and nothing beside them; an output on a full
// device fails with the system's reason.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

const char *const source = "\tpsect\ttext,class=CODE,reloc=2,abs\n\torg 0\n_main:\n\treturn\n\tglobal\t_main\n\tend\t_main\n";

std::string folder_with_object() {
  std::string dir = make_scratch_dir("link_files");
  write_files(dir, {{"main.as", source}});
  run_result r = run_in(dir, staged_program("quelm") + " -18F452 -omain.obj main.as");
  EXPECT_EQ(r.status, 0) << r.err;
  return dir;
}

const std::string outputs = " -Oout.obj -Hout.sym -Mout.map ";

TEST(LinkFiles, FailedLinkKeepsTheOldOutputs) {
  std::string dir = folder_with_object();
  for (const char *name : {"out.obj", "out.sym", "out.map"}) write_file(dir + "/" + name, "OLD");
  run_result r = run_in(dir, staged_program("jointa") + outputs + "main.obj missing.obj");
  EXPECT_EQ(r.status, 1) << r.err;
  for (const char *name : {"out.obj", "out.sym", "out.map"}) EXPECT_EQ(read_file(dir + "/" + name), "OLD") << name;
  EXPECT_EQ(run_in(dir, "ls").out, "main.as\nmain.obj\nout.map\nout.obj\nout.sym\n");

  r = run_in(dir, staged_program("jointa") + outputs + "main.obj");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char *name : {"out.obj", "out.sym", "out.map"}) EXPECT_NE(read_file(dir + "/" + name), "OLD") << name;
}

TEST(LinkFiles, OutputsOnAFullDeviceFail) {
  std::string dir = folder_with_object();
  for (const char *args : {"-O/dev/full -Hout.sym", "-Oout.obj -H/dev/full", "-Oout.obj -M/dev/full"}) {
    run_result r = run_in(dir, staged_program("jointa") + " " + args + " main.obj");
    EXPECT_EQ(r.status, 1) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << args << "\n" << r.err;
    EXPECT_FALSE(file_exists(dir + "/out.obj")) << args;
    EXPECT_FALSE(file_exists(dir + "/out.sym")) << args;
  }
}

}  // namespace
