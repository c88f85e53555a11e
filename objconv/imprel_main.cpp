// imprel [options] [input [output]]: located object file to a program image.
#include "common/osdep.h"

#include <cstdio>
#include <cstdlib>

#include "common/alert.h"
#include "common/getargs.h"
#include "common/registry.h"
#include "objconv/imprel.h"

enum { MSG_CANT_OPEN = 141, MSG_WRITE_FAILED = 3261 };

static imprel_state state;
static FILE *input_file;
// The image and the symbol file, each written beside its name and renamed
// into place only when the run succeeds.
static os_out_file output_file, symbol_file;

// A failed run leaves the old image and symbol file, or none: never one
// that could pass for good.
[[noreturn]] static void prog_exit(int status) {
  if (input_file) fclose(input_file);
  input_file = nullptr;
  image_free(&state.image);
  state.out.fp = state.symfile.fp = nullptr;
  os_out_abandon(&output_file);
  os_out_abandon(&symbol_file);
  fflush(stdout);
  exit(status);
}

static void read_checksums(imprel_state *s) {
  if (!s->opt.cksum) return;
  const char *name = s->opt.cksum_file;
  FILE *in = name ? fopen(name, "r") : stdin;
  if (!in) {
    msg(MSG_CANT_OPEN, "checksum", name);
    prog_exit(1);
  }
  cksum_read(in, &s->cksums);
  if (in != stdin) fclose(in);
}

static void open_files(imprel_state *s) {
  const imprel_options &o = s->opt;
  if (o.symbol_file && !o.symbols_in_program) {
    if (!msg_output_not_input(o.symbol_file, &o.input, 1)) prog_exit(1);
    s->symfile = {os_out_open(&symbol_file, o.symbol_file, "w"), o.symbol_file, false};
    if (!s->symfile.fp) {
      msg(MSG_CANT_OPEN, "symbol", o.symbol_file);
      prog_exit(1);
    }
  }
  if (!msg_input_not_empty(o.input)) prog_exit(1);
  input_file = fopen(o.input, "rb");
  if (!input_file) {
    msg(MSG_CANT_OPEN, "input", o.input);
    prog_exit(1);
  }
  // The image written over the object would lose it.
  if (!msg_output_not_input(o.output, &o.input, 1)) prog_exit(1);
  bool text = s->format == FMT_INTEL || s->format == FMT_MOTOROLA || s->format == FMT_TEK ||
              s->format == FMT_TEK_EXT;
  s->out = {os_out_open(&output_file, o.output, text ? "w" : "wb"), o.output, false};
  if (!s->out.fp) {
    msg(MSG_CANT_OPEN, "output", o.output);
    prog_exit(1);
  }
}

// Renames a whole output into place; a write that failed was reported where
// it failed.
static void commit_output(out_stream *o, os_out_file *file) {
  if (!o->fp) return;
  o->fp = nullptr;
  if (msg_failed()) {
    os_out_abandon(file);
  } else if (!os_out_commit(file) && !o->failed) {
    msg(MSG_WRITE_FAILED, file == &output_file ? "output" : "symbol", o->name);
  }
}

int main(int argc, char **argv) {
  msg_set_component("imprel");
  os_end_on_stop_signals();
  msg_set_exit_hook(prog_exit);
  char **args = getargs_main(&argc, argv, "imprel");

  imprel_options options;
  if (imprel_options_read(argc, args, &options)) {
    print_product_banner();
    prog_exit(0);
  }
  msg_set_error_limit(options.error_limit);
  imprel_options_check(&options);
  if (msg_failed()) prog_exit(1);
  msg_set_context(options.input, nullptr, nullptr, nullptr);

  imprel_init(&state, &options);
  read_checksums(&state);
  open_files(&state);
  if (!msg_failed() && obj_read(&state, input_file) && !msg_failed()) image_output(&state);
  commit_output(&state.out, &output_file);
  commit_output(&state.symfile, &symbol_file);
  prog_exit(msg_failed() ? 1 : 0);
}
