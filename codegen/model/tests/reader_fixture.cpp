#include "codegen/model/tests/reader_fixture.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "codegen/model/callgraph.h"
#include "codegen/model/progstate.h"
#include "codegen/model/reader.h"
#include "codegen/model/sdb.h"
#include "codegen/model/tests/standin_target.h"
#include "codegen/model/symbols.h"
#include "codegen/model/treetext.h"
#include "codegen/model/tree.h"
#include "codegen/model/walk.h"
#include "common/vector.h"
#include "objfile/lib.h"

// Put before each text that read_program writes and before each library module's contents.
const char IC_VERSION[] = "Version 3.2 Quenlor Software Intermediate Code\n";

namespace {

// TOVRA_KEEP_SCRATCH keeps the folders for a look after a failure.
void remove_scratch(const std::string &folder) {
  std::error_code ignored;
  // Any removal error lands in ignored, so a folder that cannot be removed neither throws nor
  // fails the test.
  if (!std::getenv("TOVRA_KEEP_SCRATCH")) std::filesystem::remove_all(folder, ignored);
}

}  // namespace

void ReaderTest::SetUp() {
  standin_reset();
  reader_reset();
  sdb_reset();
  fresh_model();
  mode_word = 0;
  model.feature_list_mode = false;
  model.read_levels = 1;
  model.switch_strategy = 0;
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable buffer
  // ending in a zero byte; the ASSERT stops SetUp when no folder could be made.
  std::string pattern = testing::TempDir() + "codrel_reader_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  ASSERT_NE(mkdtemp(buffer.data()), nullptr);
  dir = buffer.data();
  // Tests call SetUp again to start afresh, and may still read files of the
  // folders before: all go when the test ends.
  folders.push_back(dir);
}

void ReaderTest::TearDown() {
  sym_set_current_function(nullptr);
  sdb_reset();
  for (const std::string &folder : folders) remove_scratch(folder);
  folders.clear();
}

std::string ReaderTest::write(const std::string &name, const std::string &text) {
  std::string path = dir + "/" + name;
  FILE *fp = fopen(path.c_str(), "wb");
  // A failed open is reported but the path is still returned, so a later read of it meets a
  // missing file.
  EXPECT_NE(fp, nullptr) << path;
  if (fp) {
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
  }
  return path;
}

void ReaderTest::read_program(const std::vector<std::string> &texts, const std::vector<std::string> &libraries) {
  std::vector<std::string> paths;
  // Texts become in0.ic, in1.ic and so on in the order given, and the libraries follow them in the
  // list.
  for (size_t k = 0; k < texts.size(); k++) paths.push_back(write("in" + std::to_string(k) + ".ic", IC_VERSION + texts[k]));
  for (const std::string &l : libraries) paths.push_back(l);
  vec *list = vec_new_default();
  // The vec holds pointers into the strings of paths, which stay alive until this function
  // returns, past lex_read_inputs.
  for (const std::string &p : paths) vec_push(list, const_cast<char *>(p.c_str()));
  lex_read_inputs(list);
  vec_free(list);
}

std::string ReaderTest::library(const std::string &name, const std::vector<test_module> &modules) {
  std::vector<lib_module> out;
  for (const test_module &m : modules) {
    lib_module lm;
    lm.name = m.name;
    // The directory lists the defined names first and the referred names after them, each with its
    // own flag.
    for (const std::string &d : m.defines) lm.symbols.push_back({d, LIB_FLAG_DEFINES});
    for (const std::string &r : m.refers) lm.symbols.push_back({r, LIB_FLAG_REFERS});
    std::string text = IC_VERSION + m.text;
    lm.contents.assign(text.begin(), text.end());
    // Contents are scrambled after the version line is added, so the reader has to undo the
    // scrambling before it can see the version line.
    lib_pcode_scramble(lm.contents.data(), lm.contents.size());
    out.push_back(lm);
  }
  std::string path = dir + "/" + name;
  FILE *fp = fopen(path.c_str(), "wb");
  EXPECT_NE(fp, nullptr);
  EXPECT_EQ(lib_write(fp, out), LIB_OK);
  fclose(fp);
  return path;
}

symbol *ReaderTest::global(const char *name) {
  vec *globals = sym_global_objects();
  for (uint32_t k = 0; k < vec_size(globals); k++) {
    symbol *s = static_cast<symbol *>(vec_get(globals, k));
    if (strcmp(s->key, name) == 0) return s;
  }
  // A name missing from the global object list falls back to sym_find, which may give null.
  return sym_find(name);
}

std::string ReaderTest::stored_statements(const char *function) {
  symbol *f = global(function);
  // A missing symbol, or one with no ctx, prints as "<no body>" instead of failing.
  if (!f || !f->ctx) return "<no body>";
  std::string out;
  for (uint32_t k = 0; k < vec_size(f->ctx->stored); k++) {
    // Each stored statement is rebuilt into a fresh tree, printed and freed at once, so no tree
    // outlives the loop.
    tree_node *t = tree_rebuild_stored(static_cast<stored_statement *>(vec_get(f->ctx->stored, k)));
    out += tree_text(t) + "\n";
    tree_free(t);
  }
  return out;
}
