/*
 * Runs the preprocessor from the command line: options are read with -N first, the input and
 * output are opened, and run reads the input line by line, sending "#" lines from a file to
 * pp_directive, dropping lines of false conditionals and copying the rest through pp_copy_line
 * with macro expansion. Empty and dropped lines are held in out.pending so line numbers stay in
 * step. Every way out, the message system's exit hook included, goes through prog_exit.
 */
#include "preprocessor/prevo.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/getargs.h"
#include "common/hash.h"
#include "common/osdep.h"
#include "common/registry.h"
#include "preprocessor/directive.h"
#include "preprocessor/eval.h"
#include "preprocessor/macro.h"
#include "preprocessor/messages.h"
#include "preprocessor/output.h"

pp_program_state prog;

namespace {

// The output and the file list, each written beside its name and renamed
// into place when whole.
os_out_file output_file, list_file;

constexpr uint32_t ERROR_LIMIT = 10;
// stderr's line buffer after -E redirects it; static, since setvbuf needs it to outlive every
// write.
char stderr_buffer[512];

// ---- options ----

void option_comments(const char *, const char *) { prog.keep_comments = true; }

void option_define(const char *, const char *value) { macro_define_option(value); }

// A single digit sets the echo level ("-E2" gives 2); any other non-empty value names a file that
// stderr is appended to.
void option_echo(const char *, const char *value) {
  if (!*value) return;
  if (isdigit(static_cast<unsigned char>(value[0])) && !value[1]) {
    prog.echo_level = value[0] - '0';
    msg_set_format_mode(prog.echo_level);
    return;
  }
  if (freopen(value, "a", stderr)) setvbuf(stderr, stderr_buffer, _IOLBF, sizeof stderr_buffer);
}

void option_name(const char *, const char *value) {
  if (*value) prog.source_name = value;
}

void option_include(const char *, const char *value) {
  if (dir.include_dirs.size() >= PP_MAX_INCLUDE_DIRS) {
    msg(MSG_TOO_MANY_INCLUDE_FOLDERS, value);
    return;
  }
  dir.include_dirs.push_back(value);
}

// A bare -L turns the output off and lists to stdout. Otherwise an "M-" prefix asks for the make
// style and the rest names the list file; a list already opened is abandoned, and stdout stands in
// when the new one cannot be opened.
void option_list(const char *, const char *value) {
  if (!*value) {
    out.on = false;
    prog.list = stdout;
    prog.list_is_stdout = true;
    return;
  }
  if (value[0] == 'M' && value[1] == '-') {
    prog.make_style = true;
    value += 2;
  }
  prog.dep_name = value;
  if (prog.list && !prog.list_is_stdout) os_out_abandon(&list_file);
  prog.list = os_out_open(&list_file, value, "w");
  prog.list_is_stdout = !prog.list;
  if (!prog.list) prog.list = stdout;
}

// Clamps to 31..255: "-N20" gives 31, "-N300" gives 255, "-N64" gives 64; a value not starting
// with a digit changes nothing.
void option_length(const char *, const char *value) {
  if (!isdigit(static_cast<unsigned char>(*value))) return;
  long n = strtol(value, nullptr, 10);
  pp_ident_limit = n <= 30 ? 31 : n > 255 ? 255 : int(n);
}

// "-N" is applied before every other option (read_options).
void option_length_applied(const char *, const char *) {}

void option_sizes(const char *word, const char *value) { pp_sizes_option(word, value); }

void option_undefine(const char *, const char *value) { macro_undef_option(value); }

// The level is static so it carries over between options: "-W3" then "-W!" keeps level 3 and makes
// warnings errors.
void option_warnings(const char *, const char *value) {
  static int level;
  if (isdigit(static_cast<unsigned char>(*value)) || *value == '-') level = atoi(value);
  if (strchr(value, '!')) msg_set_warn_as_error(1);
  msg_set_warn_level(level);
}

struct option_row {
  char letter;
  void (*apply)(const char *word, const char *value);
};
const option_row option_table[] = {
    {'C', option_comments}, {'D', option_define}, {'E', option_echo},   {'F', option_name},
    {'I', option_include},  {'L', option_list},   {'N', option_length_applied}, {'S', option_sizes},
    {'U', option_undefine}, {'W', option_warnings},
};

// Reads the options in order; the positional words are returned. The name
// length comes first: the driver puts "-N" after the "-D" and "-U" options,
// whose names must be cut to the length the source's names are cut to.
std::vector<const char *> read_options(int argc, char **argv) {
  // First pass: only -N, so that names given to -D and -U in the second pass are cut to the final
  // length.
  for (int k = 1; k < argc && argv[k]; k++)
    if (argv[k][0] == '-' && toupper(static_cast<unsigned char>(argv[k][1])) == 'N')
      option_length(argv[k], argv[k] + 2);
  std::vector<const char *> positional;
  for (int k = 1; k < argc && argv[k]; k++) {
    const char *word = argv[k];
    if (word[0] != '-' || !word[1]) {
      positional.push_back(word);
      continue;
    }
    // --ver prints the banner and exits; --emax= is noted so the default error limit is skipped;
    // the rest go to the message system.
    if (word[1] == '-') {
      if (!strcmp(word, "--ver")) {
        print_product_banner();
        prog_exit(0);
      }
      if (!strncmp(word, "--emax=", 7)) prog.emax_given = true;
      if (!msg_common_option(word)) msg(MSG_UNKNOWN_OPTION, word);
      continue;
    }
    char letter = char(toupper(static_cast<unsigned char>(word[1])));
    const option_row *row = nullptr;
    for (const option_row &r : option_table)
      if (r.letter == letter) row = &r;
    if (row)
      row->apply(word, word + 2);
    else
      msg(MSG_UNKNOWN_OPTION, word);
  }
  return positional;
}

// ---- messages ----

const wch *context_start, *context_pos;
std::string last_echoed_file;

// Hands the message system the current file, line and position; the position pointers live at file
// scope because their addresses are passed on.
void pre_message() {
  pp_input *in = rd.top;
  if (!in || !rd_file()) {  // no input yet: an option is at fault
    msg_set_context_wide(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  context_start = in->buf;
  context_pos = in->pos;
  // A file renamed by #line is named so, as its line numbers are counted.
  const wch *name = in->kind == PP_IN_FILE ? rd_shown_name(in).data() : in->name;
  msg_set_context_wide(name, &rd.line, &context_start, &context_pos);
}

// Echoes the current line once per line, with a header when the file changes: level 0 pads the
// number to six columns and adds a tab, level 1 gives the bare number, and above 1 an "L" precedes
// the number and an "F" the header.
void echo_line(const uint16_t *text, const uint16_t *file) {
  if (rd.line_echoed) return;
  rd.line_echoed = true;
  std::string name = file ? wide_to_narrow(file) : std::string();
  if (name != last_echoed_file) {
    fprintf(stderr, "%s%s:\n", prog.echo_level > 1 ? "F" : "", name.c_str());
    last_echoed_file = name;
  }
  std::string line = text ? wide_to_narrow(text) : std::string();
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  if (prog.echo_level == 0)
    fprintf(stderr, "%6d:\t%s", rd.line, line.c_str());
  else
    fprintf(stderr, "%s%d:%s", prog.echo_level > 1 ? "L" : "", rd.line, line.c_str());
}

// ---- dependency list ----

struct dep_writer {
  FILE *f;
  bool make;
};

std::string without_extension(const std::string &s) {
  size_t dot = s.rfind('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

int write_dependency(void *context, const void *key, void *) {
  dep_writer *w = static_cast<dep_writer *>(context);
  const char *name = static_cast<const char *>(key);
  if (!w->make) {
    fprintf(w->f, "%s\n", name);
    return 0;
  }
  fputc(' ', w->f);
  for (const char *p = name; *p; p++) {
    if (*p == '\\')
      fputc('/', w->f);
    else if (*p == ' ')
      fputs("\\ ", w->f);
    else
      fputc(*p, w->f);
  }
  return 0;
}

void write_dependency_list() {
  if (!prog.list || !dir.included) return;
  const std::string &source = prog.source_name.empty() ? prog.input_path : prog.source_name;
  dep_writer w = {prog.list, false};
  // Both names need a dot; with list "x.d" and source "a.c" the rule begins "x.d x.parsk: a.c",
  // written only when some file was included, and the names follow on that line.
  if (prog.make_style && source.find('.') != std::string::npos &&
      prog.dep_name.find('.') != std::string::npos) {
    w.make = true;
    if (hash_count(dir.included))
      fprintf(prog.list, "%s %s.%s: %s.%s", prog.dep_name.c_str(),
              without_extension(prog.dep_name).c_str(), "parsk", without_extension(source).c_str(),
              source.substr(source.rfind('.') + 1).c_str());
  }
  hash_foreach(dir.included, &w, write_dependency);
}

// ---- the line loop ----

void put_char(wch c) { out_put(c); }

void run() {
  for (;;) {
    // Leading blanks are counted, expansion ends aside, so that asm blocks get their indentation
    // back.
    int columns = 0;
    wch c = pp_getc();
    for (; pp_is_blank(c) || c == PP_ENDEXP; c = pp_getc())
      if (c != PP_ENDEXP) columns++;
    if (c == 0) break;
    if (c == '\n') {
      if (out.line_open)
        out_newline();
      else
        out.pending++;
      continue;
    }
    // Only a "#" read from a file starts a directive; one from an expansion is copied as text.
    if (c == '#' && rd.top && rd.top->kind == PP_IN_FILE) {
      if (out.line_open) {  // a comment kept with -C stood before it
        out_newline();
        out.marker_pending = true;
      }
      // Comments are not copied inside the directive; afterwards only inside an active
      // conditional.
      rd.copy_comments = false;
      out.pending = pp_directive(out.pending);
      rd.copy_comments = prog.keep_comments && dir.active;
      continue;
    }
    // Dropped lines are counted so that line numbers stay in step.
    if (!dir.active) {
      pp_skip_line_from(c);
      out.pending++;
      continue;
    }
    out_begin_line();
    if (out.in_asm)
      for (; columns > 0; columns--) out_raw(' ');
    pp_copy_line(c, true);
  }
  if (out.pending && out.on) out_raw('\n');
  if (int line = pp_open_conditional_line()) msg(MSG_IF_WITHOUT_ENDIF, line);
}

// The included set owns its keys and frees each before the table.
int free_key(void *, const void *key, void *) {
  xfree(const_cast<void *>(key));
  return 0;
}

// Everything the run holds goes before the exit, so that leak checkers see
// only real leaks.
void release_all() {
  rd_release_all();
  macro_clear_all();
  if (dir.included) {
    hash_foreach(dir.included, nullptr, free_key);
    hash_free(dir.included);
    dir.included = nullptr;
  }
}

}  // namespace

// at_line_start survives identifiers that expand, so a "#" from a macro as the first token is
// still caught; blanks and expansion ends leave macro_hash as it is, so spaces may stand between
// "#" and the name.
void pp_copy_line(wch c, bool at_line_start) {
  // A "#" from a macro at the start of a line is no directive, as C has it;
  // a directive's name after it is reported so that the lost directive shows.
  bool macro_hash = false;
  for (;; c = pp_getc()) {
    if (c == 0 || c == '\n') {
      out_newline();
      // A newline given back by a macro call that spanned lines.
      if (c && rd.top && rd.top->kind != PP_IN_FILE) out.marker_pending = true;
      return;
    }
    int cls = pp_class(c);
    if (cls == CC_BLANK) {
      out_blank();
      continue;
    }
    if (c == PP_ENDEXP) {
      out.boundary = true;
      continue;
    }
    bool after_hash = macro_hash;
    macro_hash = at_line_start && c == '#' && rd.top && rd.top->kind != PP_IN_FILE;
    if (cls != CC_IDENT) at_line_start = false;
    if (cls == CC_IDENT) {
      pp_read_ident(c);
      if (after_hash && pp_id_names_directive())
        msg(MSG_DIRECTIVE_FROM_MACRO, wide_to_narrow(pp_id.text.data(), pp_id.text.size()).c_str());
      // Painted names and the L of a wide literal are never looked up; an active macro is a name
      // inside its own expansion and stays as written.
      if (!pp_id.painted && !pp_id_starts_wide_literal()) {
        pp_macro *m = macro_find(pp_id.text.data(), pp_id.text.size());
        if (m && !m->active) {
          macro_result r = macro_expand(m);
          // Its expansion is now the input, read by this same loop.
          if (r == MACRO_EXPANDED) {
            out.boundary = true;
            continue;
          }
          if (r == MACRO_DROPPED) continue;
        }
      }
      at_line_start = false;
      for (wch k : pp_id.text) out_put(k);
    } else if (cls == CC_DIGIT || (c == '.' && pp_dot_starts_number())) {
      pp_copy_number(c, put_char);
    } else if (cls == CC_QUOTE) {
      // Splices in literals are kept so the output's line count matches the source.
      pp_copy_literal(c, put_char, true);
    } else {
      out_put(c);
    }
  }
}

// Flushes the output, writes the dependency list, then commits or abandons each file; any failure
// makes the status 1.
void prog_exit(int status) {
  out_flush();
  write_dependency_list();
  // Each file is cleared before its message, which may end the run again.
  // The list is whole after errors too, and written then as well.
  if (prog.list && !prog.list_is_stdout) {
    prog.list = nullptr;
    if (!os_out_commit(&list_file)) {
      status = 1;
      msg(MSG_WRITE_FAILED, "dependency", prog.dep_name.c_str());
    }
  }
  prog.list = nullptr;
  if (out.f) {
    bool failed = out.failed;
    out.f = nullptr;
    if (output_file.path) {
      std::string name = output_file.path;
      // A failed write is committed too: the commit finds the system's
      // reason and removes the copy.
      if (status != 0 && !failed) os_out_abandon(&output_file);
      else if (!os_out_commit(&output_file)) failed = true;
      if (failed) {
        status = 1;
        msg(MSG_WRITE_FAILED, "output", name.c_str());
      }
    } else if (failed || fflush(stdout) != 0 || ferror(stdout)) {
      status = 1;
      msg(MSG_WRITE_FAILED, "output", "standard output");
    }
  }
  release_all();
  exit(status);
}

void prevo_main(int argc, char **argv) {
  msg_set_component("preprocessor");
  os_end_on_stop_signals();
  msg_set_exit_hook(prog_exit);
  msg_set_formats("%f: %l: (%n) %s (error)", "%f: %l: (%n) %s (warning)", "%f: %l: %s");
  msg_set_pre_hook(pre_message);
  msg_set_echo_hook_wide(echo_line);
  out.on = true;
  out.f = stdout;

  // With no arguments, or one "@file", getargs reads them from standard input or from that file
  // reopened as it.
  char **args = argv;
  int nargs = argc;
  if (argc == 1 || (argc == 2 && argv[1][0] == '@')) {
    if (argc == 2 && !freopen(argv[1] + 1, "r", stdin)) {
      msg(MSG_CANT_OPEN, "command", argv[1] + 1);
      prog_exit(1);
    }
    args = getargs(nullptr, "prevo");
    nargs = getargs_argc;
  }

  // Predefined names come first, so -U can remove them.
  macro_predefine();
  std::vector<const char *> positional = read_options(nargs, args);
  if (positional.size() > 2) {
    msg(MSG_TOO_MANY_FILES);
    prog_exit(1);
  }

  const char *input = positional.size() > 0 ? positional[0] : "-";
  const char *output = positional.size() > 1 ? positional[1] : "-";
  if (strcmp(output, "-") != 0 && !msg_output_not_input(output, &input, 1)) prog_exit(1);
  if (strcmp(output, "-") != 0 && !os_out_open(&output_file, output, "wb", stdout)) {
    // Cleared so that prog_exit does not flush or commit an output never opened.
    out.f = nullptr;
    msg(MSG_CANT_OPEN, "output", output);
    prog_exit(1);
  }
  FILE *in = stdin;
  bool owns = false;
  if (strcmp(input, "-") != 0) {
    if (!msg_input_readable(input)) prog_exit(1);
    msg_warn_if_empty(input);
    in = fopen(input, "rb");
    owns = true;
    if (!in) {
      msg(MSG_CANT_OPEN, "input", input);
      prog_exit(1);
    }
    prog.input_path = input;
  }
  if (!prog.emax_given) msg_set_error_limit(ERROR_LIMIT);

  pp_directives_begin();
  rd.copy_comments = prog.keep_comments;
  rd_push_file(in, owns, prog.input_path,
               prog.source_name.empty() ? prog.input_path : prog.source_name);
  // The first marker names the input before any line is copied.
  out_marker();
  run();
  prog_exit(msg_failed() ? 1 : 0);
}
