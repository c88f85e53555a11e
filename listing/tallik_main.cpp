// tallik [options] input_file ...: cross-reference listing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/alert.h"
#include "common/osdep.h"
#include "common/registry.h"
#include "listing/tallik.h"

enum { MSG_CANT_OPEN = 141, MSG_WRITE_FAILED = 3261 };

static xref_table *table;
static FILE *output_file;
static const char *output_name;  // -O's file; standard output when none
// The listing is written beside its name and renamed into place when whole,
// so a failed run leaves the old listing.
static os_out_file listing;

[[noreturn]] static void prog_exit(int status) {
  if (status != 0) os_out_abandon(&listing);
  xref_free(table);
  fflush(stdout);
  exit(status);
}

// Options come before the first input; returns the index of that input.
static int read_options(int argc, char **argv, xref_settings *s) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; i++) {
    const char *word = argv[i];
    const char *value = word + 2;
    if (msg_common_option(word)) continue;
    if (strcmp(word, "--ver") == 0) {
      print_product_banner();
      prog_exit(0);
    }
    switch (word[1]) {
      case 'F': case 'f':
        xref_skip_files(table, value);
        break;
      case 'H': case 'h':
        s->heading = value;
        break;
      case 'L': case 'l':
        s->page_length = atoi(value);
        break;
      case 'O': case 'o':
        // Opened once the inputs are known: opening it here would empty an
        // input of the same name before it is read.
        output_name = value;
        break;
      case 'P': case 'p':
        s->page_width = atoi(value);
        break;
      case 'S': case 's':
        if (!xref_read_stoplist(table, value)) fprintf(stderr, "Can't open stoplist file %s\n", value);
        break;
      case 'X': case 'x':
        xref_exclude(table, value);
        break;
      default:
        fprintf(stderr, "Unrecognized switch %s\n", word);
        break;
    }
  }
  return i;
}

int main(int argc, char **argv) {
  msg_set_component("tallik");
  os_end_on_stop_signals();
  msg_set_exit_hook(prog_exit);
  msg_set_error_limit(10);
  table = xref_new();
  output_file = stdout;

  xref_settings settings = {nullptr, 66, 80};
  int first_input = read_options(argc, argv, &settings);
  if (first_input >= argc) {
    fprintf(stderr, "Usage: tallik [-Ooutfile] [-Sstoplist] input_file ...\n");
    prog_exit(1);
  }
  if (!settings.heading) settings.heading = argv[first_input];
  if (output_name) {
    if (!msg_output_not_input(output_name, argv + first_input, size_t(argc - first_input))) prog_exit(1);
    output_file = os_out_open(&listing, output_name, "w");
    if (!output_file) {
      msg(MSG_CANT_OPEN, "output", output_name);
      prog_exit(1);
    }
  }

  for (int i = first_input; i < argc; i++) {
    if (!msg_input_readable(argv[i])) continue;
    FILE *in = fopen(argv[i], "r");
    if (!in) {
      msg(MSG_CANT_OPEN, "input", argv[i]);
      continue;
    }
    xref_read(table, in, argv[i]);
    if (ferror(in)) msg(MSG_CANT_OPEN, "input", argv[i]);
    fclose(in);
  }

  xref_list(table, &settings, output_file);
  if (!output_name) {
    if (!os_stream_flush(output_file)) msg(MSG_WRITE_FAILED, "output", "standard output");
  } else if (msg_failed()) {
    os_out_abandon(&listing);
  } else if (!os_out_commit(&listing)) {
    msg(MSG_WRITE_FAILED, "output", output_name);
  }
  prog_exit(msg_failed() ? 1 : 0);
}
