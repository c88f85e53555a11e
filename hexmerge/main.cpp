// tessik [+]<input>... [options]: merges Intel HEX files, edits and
// checksums the image, writes it and a log.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/alert.h"
#include "common/osdep.h"
#include "hexmerge/hexlog.h"
#include "hexmerge/merge.h"

// A failed allocation is reported with MSG_NO_MEMORY and PAGE_RECORD_BYTES.
enum { MSG_NO_MEMORY = 294, PAGE_RECORD_BYTES = 140 };

static tessik_run *run;
static FILE *log_file;

// This serves as the message module's exit hook and as the normal end. It abandons a log that was
// never committed, frees the run and flushes standard output. Nulling run and log_file lets it be
// entered again without a second free.
[[noreturn]] static void prog_exit(int status) {
  if (log_file) log_abandon();
  log_file = nullptr;
  if (run) tessik_free(run);
  delete run;
  run = nullptr;
  fflush(stdout);
  exit(status);
}

static void merge(int argc, char **argv) {
  int status = tessik_read_options(run, argc, argv);
  if (status != TESSIK_GO_ON) prog_exit(status);
  // The log is written from scratch: naming an input or the image there
  // would destroy it.
  if (run->log_name) {
    std::vector<const char *> kept;
    for (int i = 0; i < run->input_count; i++) kept.push_back(run->inputs[i].name);
    kept.push_back(run->output_name);
    if (!msg_output_not_input(run->log_name, kept.data(), kept.size())) prog_exit(1);
  }
  // Errors from option reading stop the run before any input is read.
  if (msg_failed()) prog_exit(1);
  merge_read_inputs(run);
  if (run->log_name) log_file = log_create(run->log_name);
  merge_find(run, log_file);
  merge_edit(run);
  merge_checksums(run);
  unsigned long size = merge_write(run);
  merge_report_size(run, size);
  log_final(log_file, &run->image, run->size, size, run->checksums, run->checksum_count);
  if (log_file && !log_commit()) msg(3261, "logfile", run->log_name);
  // Clearing it after the commit keeps prog_exit from abandoning a log that has already been
  // committed.
  log_file = nullptr;
}

int main(int argc, char **argv) {
  msg_set_component("tessik");
  os_end_on_stop_signals();
  msg_set_exit_hook(prog_exit);
  run = new tessik_run();
  tessik_init(run);
  try {
    merge(argc, argv);
  } catch (const std::bad_alloc &) {
    msg(MSG_NO_MEMORY, (unsigned)PAGE_RECORD_BYTES);
    prog_exit(1);
  }
  prog_exit(msg_failed() ? 1 : 0);
}
