/*
 * Runs one parse from options to finished output. Options come from the command line or, when the
 * only argument is "@file" or there are none, from argument words read by getargs; options that
 * depend on the qualifier table are held in deferred_options and applied once every word is read.
 * The run then opens the input, the output, the optional cross-reference and prototype files, a
 * body temporary and a spool. It parses the program with head records going to standard output,
 * copies the body after them, and then writes the strings. prog_cleanup runs at most once per run,
 * either through the message exit hook or at the end, and abandons the output unless the run
 * completed with status 0. The nest_* functions count each kind of nesting against a fixed limit.
 */
#include "parser/parsk.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/getargs.h"
#include "common/osdep.h"
#include "common/registry.h"
#include "parser/expressions.h"
#include "parser/icwriter.h"
#include "parser/lexer.h"
#include "parser/messages.h"
#include "parser/pragmas.h"
#include "parser/statements.h"
#include "parser/symbols.h"
#include "parser/types.h"
#include "parser/xref.h"

// Reset to defaults at the start of each parsk_main.
parsk_options popt;

namespace {

// Owned copy made with str_dup; it is freed and cleared if the output cannot be opened.
char *output_path;
// Written beside its name and renamed into place when whole.
os_out_file output_file;
char *body_path;
char **read_args;  // argument words read from standard input or a file
// Makes prog_cleanup run only once per run; parsk_main clears it on entry.
bool cleaned;
// Set only after the final commit step, so a cleanup reached earlier abandons the output.
bool output_complete;

// Options that need the qualifier table complete are applied after the
// whole command line was read.
struct deferred_options {
  std::vector<std::string> qualifiers;  // -Q
  std::vector<std::string> keywords;    // -T
  std::vector<std::string> pragmas;     // -G
  const char *auto_list = nullptr;      // -A
  const char *copy_list = nullptr;      // -I
  const char *sizes = nullptr;          // -Z
  const char *xref_name = nullptr;      // -C
  bool xref = false;
  // -P also sets proto_no_oldstyle and clears proto_perror; -p sets proto_perror.
  const char *proto_name = nullptr;     // -P / -p
  bool proto_perror = false;
};

// After the common service removed the temporaries and the unfinished
// output: the spool, which the driver may have named, goes too. Only
// async-signal-safe work here.
void on_signal(int) {
  // Only unlink and _exit are called here; the exit status is 4.
  if (const char *spool = ic_spool_path()) unlink(spool);
  _exit(4);
}

// Clamps to 31..255: 0 or 30 gives 31, 100 stays 100, and 300 gives 255.
int ident_limit(int n) {
  if (n <= 30) return 31;
  if (n > 255) return 255;
  return n;
}

// Drops an extension only if it comes after the last slash: "dir.x/a.c" gives "dir.x/a.crf", and
// "dir.x/a" gives "dir.x/a.crf". A null input gives ".crf".
std::string default_xref_name(const char *input) {
  std::string name = input ? input : "";
  size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
  return name + ".crf";
}

// One option word; false for an unknown one (message 168 reported).
bool option(const char *arg, deferred_options &d) {
  // A "--" option is matched exactly or by a prefix ending in '='; anything else reports an
  // unknown option.
  if (arg[1] == '-') {
    const char *o = arg + 2;
    if (!strcmp(o, "shroud")) popt.shroud = true;
    else if (!strncmp(o, "edf=", 4)) {
      if (!msg_load_file(o + 4)) fprintf(stderr, "Could not open error description file %s\n", o + 4);
    } else if (!strncmp(o, "disl=", 5)) {
      // Comma-separated numbers: "5,x,7" hides 5 and 7, because a field without leading digits
      // parses as 0 and is skipped up to the next comma.
      for (const char *p = o + 5; *p;) {
        unsigned n = (unsigned)strtoul(p, (char **)&p, 10);
        if (n) msg_disable_op(n, MSG_DISABLE_HIDE);
        while (*p && *p != ',') p++;
        if (*p == ',') p++;
      }
    } else if (!strncmp(o, "emax=", 5)) {
      msg_set_error_limit((uint32_t)atoi(o + 5));
    } else if (!strncmp(o, "msgdisable=", 11)) {
      msg_disable_list(o + 11);
    } else if (!strcmp(o, "ver")) {
      print_product_banner();
      exit(0);
    } else if (!strncmp(o, "fipath=", 7)) {
      popt.fipath = o + 7;
    } else {
      msg(MSG_UNKNOWN_OPTION, arg);
      return false;
    }
    return true;
  }
  // Letters are case-insensitive except P/p; rest is the text after the letter.
  const char *rest = arg + 2;
  switch (arg[1]) {
    case 'A': case 'a':
      d.auto_list = rest;
      break;
    case 'B': case 'b':
      popt.bit_keyword = true;
      break;
    case 'C': case 'c':
      d.xref = true;
      // An empty -C leaves the name to default_xref_name, applied once the input name is known.
      d.xref_name = *rest ? rest : nullptr;
      break;
    case 'D': case 'd':
      break;
    case 'E': case 'e':
      // No text sets level 1 and a single digit sets that level; any other text names a file that
      // stderr is appended to, line-buffered. The format mode follows echo_level in every case.
      if (!*rest) popt.echo_level = 1;
      else if (isdigit((unsigned char)rest[0]) && !rest[1]) popt.echo_level = rest[0] - '0';
      else {
        if (freopen(rest, "a", stderr)) {
          static char ebuf[512];
          setvbuf(stderr, ebuf, _IOLBF, sizeof ebuf);
        }
      }
      msg_set_format_mode(popt.echo_level);
      break;
    case 'F': case 'f':
      // Only "-Fp" (any case) turns on feature records; every other -F form sets far_persistent.
      if (!strcasecmp(rest, "p")) popt.feature_records = true;
      else popt.far_persistent = true;
      break;
    case 'G': case 'g':
      d.pragmas.push_back(rest);
      break;
    case 'I': case 'i':
      // "-I=list" also sets copy_assign; the list starts after the '='.
      if (*rest == '=') {
        popt.copy_assign = true;
        rest++;
      }
      d.copy_list = rest;
      break;
    case 'J': case 'j':
      popt.short_long = true;
      break;
    case 'L': case 'l':
      popt.listing = true;
      break;
    case 'M': case 'm':
      popt.main_exit = true;
      break;
    case 'N': case 'n':
      popt.ident_limit = ident_limit(atoi(rest));
      break;
    case 'O': case 'o':
      popt.long_long = true;
      break;
    case 'P':
      popt.proto_no_oldstyle = true;
      d.proto_name = rest;
      d.proto_perror = false;
      break;
    case 'p':
      d.proto_name = rest;
      d.proto_perror = true;
      break;
    case 'Q': case 'q':
      d.qualifiers.push_back(rest);
      break;
    case 'R': case 'r':
      if (!strcasecmp(rest, "I")) popt.builtins = true;
      else popt.auto_assign = true;
      break;
    case 'S': case 's':
      // Only the exact lowercase word "-strict" sets strict; "-Strict" or "-S" sets
      // source_comments.
      if (!strcmp(arg, "-strict")) popt.strict = true;
      else popt.source_comments = true;
      break;
    case 'T': case 't':
      d.keywords.push_back(rest);
      break;
    case 'U': case 'u':
      popt.unsigned_char = true;
      break;
    case 'V': case 'v':
      popt.no_tail_merge = true;
      break;
    case 'W': case 'w':
      popt.warn_level = atoi(rest);
      // atoi reads the leading digits; a '!' anywhere in the text turns warnings into errors.
      if (strchr(rest, '!')) msg_set_warn_as_error(1);
      msg_set_warn_level(popt.warn_level);
      break;
    case 'Y': case 'y':
      // Each -Y raises the mode by one, so "-Y -Y" gives 2.
      popt.bitfield_mode++;
      break;
    case 'Z': case 'z':
      d.sizes = rest;
      break;
    default:
      msg(MSG_UNKNOWN_OPTION, arg);
      return false;
  }
  return true;
}

FILE *open_input(const char *path) {
  // A null path means standard input, which gets no readability or emptiness check.
  if (path && !msg_input_readable(path)) return nullptr;
  if (path) msg_warn_if_empty(path);
  FILE *f = path ? fopen(path, "rb") : stdin;
  if (!f) {
    msg(MSG_CANT_OPEN, "input", path);
    return nullptr;
  }
  // A single static buffer serves the one input of a run.
  static char ibuf[4096];
  setvbuf(f, ibuf, _IOFBF, sizeof ibuf);
  return f;
}

bool copy_body() {
  // Flushing first lets the reads see everything written; the body then goes onto stdout after the
  // head.
  fflush(ic_body);
  if (fseek(ic_body, 0, SEEK_SET) != 0) {
    msg(MSG_TEMP_REOPEN_FAILED, body_path);
    return false;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, ic_body)) > 0) fwrite(buf, 1, n, stdout);
  return true;
}

}  // namespace

// Closes the temporaries and writers, then frees parser tables and the words from getargs.
void prog_cleanup(int status) {
  if (cleaned) return;
  cleaned = true;
  fflush(stdout);
  if (ic_body) {
    fclose(ic_body);
    ic_body = nullptr;
  }
  if (body_path) remove(body_path);
  ic_spool_close(true);
  xref_close();
  proto_close();
  fclose(stdin);
  lex_close();
  expr_release();
  sym_release();
  types_release();
  if (read_args) {
    for (char **a = read_args; *a; a++) xfree(*a);
    xfree(read_args);
    read_args = nullptr;
  }
  // A failed run leaves the old output, or none: never one that could pass
  // for good.
  if (!output_complete || status != 0) os_out_abandon(&output_file);
  fclose(stdout);
}

namespace {

// One row for each parse_nesting kind, indexed by it.
struct nesting_row {
  int limit;
  unsigned message;  // takes the limit
};
// Expressions: the code generator reads a tree to a depth of 1000, and the
// writer adds conversions around what the source nests.
const nesting_row nesting_table[NEST_KINDS] = {
    {500, MSG_EXPRESSION_TOO_DEEP},   // expressions: operators, parentheses, casts, calls
    {200, MSG_DECLARATORS_TOO_DEEP},  // declarators: parentheses, parameter lists, type names
    {200, MSG_STRUCTS_TOO_DEEP},  // structure and union definitions inside one another
};
int nesting_depth[NEST_KINDS];

}  // namespace

// With a limit of 200, the 200th entry succeeds (depth 199 to 200) and the 201st is reported with
// the limit. A false return leaves the depth unchanged, so the caller must not call nest_leave.
bool nest_enter(parse_nesting kind) {
  if (nesting_depth[kind] >= nesting_table[kind].limit) {
    msg(nesting_table[kind].message, nesting_table[kind].limit);
    return false;
  }
  nesting_depth[kind]++;
  return true;
}

void nest_leave(parse_nesting kind) { nesting_depth[kind]--; }

int nest_limit(parse_nesting kind) { return nesting_table[kind].limit; }

// Sets every kind's depth back to zero.
void nest_reset() {
  for (int &depth : nesting_depth) depth = 0;
}

int parsk_main(int argc, char **argv) {
  msg_set_component("parser");
  msg_set_exit_hook(prog_cleanup);
  msg_set_formats(nullptr, nullptr, nullptr);
  msg_set_pre_hook(lex_pre_message);
  msg_set_echo_hook(lex_echo_line);
  popt = parsk_options{};
  popt.ident_limit = 31;
  // A second run in one process (a fuzz target) cleans up after itself too.
  cleaned = output_complete = false;
  types_init();
  sym_init();

  char **args = argv;
  int count = argc;
  // "@file" as the only argument makes that file the standard input for getargs; with no
  // arguments, getargs reads the real standard input.
  if (argc == 2 && argv[1][0] == '@') {
    if (!freopen(argv[1] + 1, "r", stdin)) {
      msg(MSG_CANT_OPEN, "command", argv[1] + 1);
      prog_cleanup(1);
      return 1;
    }
    args = read_args = getargs(nullptr, "parsk");
    count = getargs_argc;
  } else if (argc == 1) {
    args = read_args = getargs(nullptr, "parsk");
    count = getargs_argc;
  }

  deferred_options d;
  int i = 1;
  // Options end at the first word that does not start with '-', or at a lone "-".
  for (; i < count && args[i][0] == '-' && args[i][1]; i++)
    if (!option(args[i], d)) exit(-1);
  // Positional words, in order: input, output, spool.
  const char *input = i < count ? args[i++] : nullptr;
  if (input && !strcmp(input, "-")) input = nullptr;  // "-": standard input, as for prevo
  output_path = i < count ? str_dup(args[i++]) : nullptr;
  const char *spool = i < count ? args[i++] : nullptr;

  // strict overrides -B whatever their order.
  if (popt.strict) popt.bit_keyword = false;
  // Qualifiers come before keywords and the -A/-I lists, which are checked against the qualifier
  // table.
  for (auto &q : d.qualifiers) qual_define(q.c_str());
  for (auto &k : d.keywords) keyword_define(k.c_str());
  if (d.sizes) size_table_set(d.sizes);
  if (d.auto_list) qual_auto_allowed = qual_list(d.auto_list, MSG_AUTO_LIST_UNKNOWN_QUALIFIER, MSG_AUTO_LIST_EMPTY);
  if (d.copy_list) qual_copy_quals = qual_list(d.copy_list, MSG_COPY_LIST_UNKNOWN_QUALIFIER, MSG_COPY_LIST_EMPTY);

  const char *input_name = input ? input : "(stdin)";
  FILE *in = open_input(input);
  if (!in) {
    prog_cleanup(1);
    return 1;
  }
  // Refuses an output path that names the input.
  if (output_path && !msg_output_not_input(output_path, &input_name, 1)) {
    prog_cleanup(1);
    return 1;
  }
  os_end_on_stop_signals(on_signal);
  // stdout is passed in, so writes to stdout reach the output file; per the output_file comment,
  // it is renamed into place only on commit.
  if (output_path && !os_out_open(&output_file, output_path, "w", stdout)) {
    msg(MSG_CANT_OPEN, "output", output_path);
    xfree(output_path);
    output_path = nullptr;
    prog_cleanup(1);
    return 1;
  }
  static char obuf[65536];
  setvbuf(stdout, obuf, _IOFBF, sizeof obuf);
  if (d.xref) {
    std::string name = d.xref_name ? d.xref_name : default_xref_name(input_name);
    xref_open(name.c_str(), input_name);
  }
  if (d.proto_name) proto_open(d.proto_name, d.proto_perror);
  if (popt.fipath) fi_open_dir(popt.fipath);

  body_path = os_tempname();
  ic_body = body_path ? fopen(body_path, "wb+") : nullptr;
  // The spool is the one the driver named, or else a fresh temporary name. Either failure reports
  // the name that failed.
  std::string spool_name = spool ? spool : "";
  if (!spool) {
    char *t = os_tempname();
    spool_name = t ? t : "";
    xfree(t);
  }
  if (!ic_body || spool_name.empty() || !ic_spool_open(spool_name.c_str())) {
    msg(MSG_CANT_OPEN, "temporary", !ic_body ? (body_path ? body_path : "") : spool_name.c_str());
    prog_cleanup(1);
    return 1;
  }
  static char bbuf[65536];
  setvbuf(ic_body, bbuf, _IOFBF, sizeof bbuf);
  // Head records go straight to stdout; the body is collected apart and copied after them.
  ic_head = stdout;

  lex_open(in, input_name);
  ic_version();
  for (auto &g : d.pragmas) pragma_line(g.c_str());
  parse_program();
  lex_close();

  copy_body();
  ic_write_strings();
  // Prototypes are kept only for a run without errors.
  if (!msg_failed()) proto_commit();
  // Without an output path, stdout is only flushed; otherwise a failed run abandons the file and a
  // clean one commits it.
  if (!output_file.path) {
    if (!os_stream_flush(stdout)) msg(MSG_CLOSE_FAILED, "(stdout)");
  } else if (msg_failed()) {
    os_out_abandon(&output_file);
  } else if (!os_out_commit(&output_file)) {
    msg(MSG_WRITE_FAILED, "output", output_path);
  }
  // Set even when the commit failed: msg_failed, not this flag, decides the status.
  output_complete = true;
  int status = msg_failed() ? 1 : 0;
  prog_cleanup(status);
  return status;
}
