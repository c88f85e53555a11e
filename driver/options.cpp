/*
 * Reads the driver's option words, processes each one against an option table and prints option
 * help. Words come first from the <PROGRAM>_OPTIONS environment variable, then from the
 * .<PROGRAM>_OPTIONS file, then from the command line or a single @file. Words starting with "-"
 * are options and the rest are files. Table entries are handled in groups of equal order, highest
 * order first: each group's unnamed hooks run, then its named entries take their matching words.
 * opt_process applies each option by its kind, writing a target field, filling sub-option rows or
 * calling a handler, and a terminal entry ends parsing.
 */
#include "driver/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/getargs.h"
#include "common/osdep.h"

// Two files of one name (in different folders) would make the same files.
enum { MSG_DUPLICATE_BASE_NAME = 3291 };

// When set, opt_help calls this before printing anything.
void (*opt_banner_hook)();

// Case-insensitive, so "AB" and "ab" give the same value; for "ab" the result is 97*16+98 = 1650,
// and longer names wrap modulo 2^32.
uint32_t opt_name_hash(const char *name) {
  uint32_t h = 0;
  for (const char *p = name; *p; p++) h = h * 16 + uint32_t(tolower(uint8_t(*p)));
  return h;
}

// Names longer than one character are spelled with "--"; one-letter names take "-" with the value
// attached.
static bool is_long(const opt_entry *e) { return e->name && strlen(e->name) > 1; }

// The result lives in one static buffer that the next call overwrites, so copy it before calling
// again; names longer than the buffer are cut short.
const char *opt_display_name(const opt_entry *entry) {
  static char buffer[64];
  snprintf(buffer, sizeof buffer, "%s%s", is_long(entry) ? "--" : "-", entry->name ? entry->name : "");
  return buffer;
}

// names holds ";"-separated aliases, each compared whole and without regard to case: "pic;fpic"
// matches "FPIC" but not "fp"; a null on either side never matches.
bool opt_name_matches(const char *names, const char *word) {
  if (!names || !word) return false;
  size_t len = strlen(word);
  for (const char *p = names;;) {
    const char *end = strchr(p, ';');
    size_t n = end ? size_t(end - p) : strlen(p);
    if (n == len && strncasecmp(p, word, n) == 0) return true;
    if (!end) return false;
    p = end + 1;
  }
}

// Every table must end with an entry whose order is 0, which is also how each table walk here
// stops.
static opt_entry *table_end(opt_entry *table) {
  opt_entry *e = table;
  while (e->order != 0) e++;
  return e;
}

opt_entry *opt_find(opt_entry *table, uint32_t id) {
  for (opt_entry *e = table; e->order != 0; e++)
    if (e->id == id) return e;
  return nullptr;
}

opt_entry *opt_find_name(opt_entry *table, const char *name) {
  for (opt_entry *e = table; e->order != 0; e++)
    if (e->name && name && strcasecmp(e->name, name) == 0) return e;
  return nullptr;
}

opt_row *opt_row_find(opt_row *rows, uint32_t value) {
  for (opt_row *r = rows; r && r->names; r++)
    if (r->value == value) return r;
  return nullptr;
}

static bool is_bits(const opt_entry *e) { return e->kind == OPT_BITS || e->kind == OPT_BITS_PLAIN; }

// The rows are ORed, not added: rows 1, 2 and 4 with the first and last marked give 5.
uint32_t opt_default_value(const opt_entry *entry) {
  uint32_t sum = 0;
  for (const opt_row *r = entry->rows; r && r->names; r++)
    if (r->is_default & 1) sum |= r->value;
  return sum;
}

// Re-marks is_default so that a later "default" item and the help asterisks follow the new value.
// For bits kinds, a nonzero row is marked when all its bits are set, so value 6 marks rows 2, 4
// and 6. For other kinds only an exactly equal row is marked.
void opt_set_value(opt_entry *entry, uint32_t value) {
  if (entry->target) *entry->target = value;
  for (opt_row *r = entry->rows; r && r->names; r++) {
    bool in = is_bits(entry) ? r->value && (r->value & value) == r->value : r->value == value;
    r->is_default = in ? 1 : 0;
  }
}

// Uses the current markers, so after opt_set_value this restores that value rather than the
// table's first defaults.
void opt_reset_default(opt_entry *entry) {
  if (entry->target) *entry->target = opt_default_value(entry);
}

// Splits a sub-option list at "," and newline, skipping empty items.
static std::vector<std::string> split_items(const char *value) {
  // "a,,b\nc" gives a, b and c.
  std::vector<std::string> items;
  std::string item;
  for (const char *p = value;; p++) {
    if (*p == 0 || *p == ',' || *p == '\n') {
      if (!item.empty()) items.push_back(item);
      item.clear();
      if (*p == 0) break;
    } else {
      item += *p;
    }
  }
  return items;
}

// Mode 1 serves bits kinds (signs, "all", "none") and mode 2 serves single choices; entry->target
// must be non-null. count was already raised by opt_process, so count 1 marks the first use. A
// first use without a value clears the target, and a later one leaves it alone. An empty string
// keeps the target, because strchr also finds the terminator.
void opt_subopts(int mode, const char *value, opt_row *rows, opt_entry *entry) {
  uint32_t &target = *entry->target;
  if (entry->count == 1) {
    if (!value) {
      target = 0;
      return;
    }
    // A plain list replaces the defaults; a list starting with a sign edits them.
    if (!strchr("-+,", value[0])) target = 0;
  } else if (!value) {
    return;
  }
  for (const std::string &whole : split_items(value)) {
    std::string name = whole;
    char sign = 0, row_sign = '+';
    // "-x" clears x's bits and "+x" sets them; a second sign as in "+-x" makes the row contribute
    // 0, which leaves the bits unchanged but still stores any ":argument". Mode 2 strips no signs.
    if (mode == 1 && (name[0] == '+' || name[0] == '-')) {
      sign = name[0];
      name.erase(0, 1);
      if (!name.empty() && (name[0] == '+' || name[0] == '-')) {
        row_sign = name[0];
        name.erase(0, 1);
      }
    }
    std::string argument;
    bool has_argument = false;
    // Only the first colon splits, so "x:a:b" gives the argument "a:b".
    if (size_t colon = name.find(':'); colon != std::string::npos) {
      argument = name.substr(colon + 1);
      name.erase(colon);
      has_argument = true;
    }
    uint32_t contribution = 0;
    opt_row *row = nullptr;
    // The first row whose aliases match wins, so a row named "all" or "default" hides the built-in
    // words.
    for (opt_row *r = rows; r && r->names; r++)
      if (opt_name_matches(r->names, name.c_str())) {
        row = r;
        break;
      }
    if (row) {
      if (has_argument) {
        if (row->argument)
          *row->argument = argument;
        else
          msg_report(0, "W", "%s sub-options (\"%s\") ignored", name.c_str(), argument.c_str());
      }
      contribution = row_sign == '-' ? 0 : row->value;
    } else if (mode == 1 && strcasecmp(name.c_str(), "all") == 0) {
      contribution = 0xFFFFFFFFu;
    } else if (mode == 1 && strcasecmp(name.c_str(), "none") == 0) {
      contribution = 0;
    } else if (strcasecmp(name.c_str(), "default") == 0) {
      contribution = opt_default_value(entry);
    } else {
      // An unknown item contributes 0: in mode 2 it sets the target to 0 and ends the list.
      msg(923, whole.c_str());
    }
    // Example: defaults 5, then "-x" with x=4 keeps the defaults because of the leading sign and
    // gives 5 & ~4 = 1. In mode 2 the first item decides and later items are ignored.
    if (sign == '+') {
      target |= contribution;
    } else if (sign == '-') {
      target &= ~contribution;
    } else if (mode == 2) {
      target = contribution;
      return;
    } else {
      target |= contribution;
    }
  }
}

// Reads the whole text as one hexadecimal number.
static bool hex_value(const char *text, uint32_t &out) {
  // The text must start with a hex digit and be used up entirely; strtoul in base 16 also accepts
  // a "0x" prefix. The upper bound matters only where long is wider than 32 bits.
  if (!text || !isxdigit(uint8_t(*text))) return false;
  char *end;
  errno = 0;
  unsigned long v = strtoul(text, &end, 16);
  if (*end || errno || v > 0xFFFFFFFFul) return false;
  out = uint32_t(v);
  return true;
}

// Returns 1 for terminal entries even when the argument was bad, which makes opt_parse stop.
// Unnamed hooks skip the argument checks. OPT_ONCE only warns and still applies the repeat.
int opt_process(opt_entry *entry, const char *value) {
  int terminal = (entry->flags & OPT_TERMINAL) ? 1 : 0;
  bool takes_value = entry->flags & (OPT_ARG_REQUIRED | OPT_ARG_OPTIONAL);
  if (entry->name && (entry->flags & OPT_ARG_REQUIRED) && !value) {
    // Nothing to apply: handlers never see a missing required argument.
    msg(924, opt_display_name(entry));
    return terminal;
  }
  // A value given to an option that takes none is reported and dropped, and the option still runs.
  if (entry->name && !takes_value && value) {
    msg(925, opt_display_name(entry));
    value = nullptr;
  }
  if ((entry->flags & OPT_ONCE) && entry->count) msg(926, opt_display_name(entry));
  entry->count++;
  switch (entry->kind) {
    case OPT_HANDLER:
      if (entry->handler) entry->handler(entry, value);
      break;
    case OPT_BITS:
    case OPT_BITS_PLAIN:
      opt_subopts(1, value, entry->rows, entry);
      break;
    case OPT_ONE:
      opt_subopts(2, value, entry->rows, entry);
      break;
    // A missing or unknown keyword sets the target to 0.
    case OPT_KEYWORD: {
      uint32_t v = 0;
      if (value) {
        opt_row *r = entry->rows;
        while (r && r->names && !opt_name_matches(r->names, value)) r++;
        if (r && r->names)
          v = r->value;
        else
          msg(923, value);
      }
      *entry->target = v;
      break;
    }
    case OPT_SET:
      *entry->target = 1;
      break;
    case OPT_INCREMENT:
      ++*entry->target;
      break;
    // atoi gives 0 for non-numeric text, and negative numbers wrap to large unsigned values.
    case OPT_NUMBER:
      *entry->target = value ? uint32_t(atoi(value)) : 0;
      break;
    // The parsed value reaches only hex_handler; nothing is written to the target here.
    case OPT_HEX: {
      uint32_t v;
      if (!hex_value(value, v))
        msg(928, value ? value : "", opt_display_name(entry));
      else if (entry->hex_handler)
        entry->hex_handler(entry, v);
      break;
    }
    // "10-1f,40-4f" calls range_add with (0x10,0x1f) and then (0x40,0x4f). A reversed or malformed
    // pair stops the loop after the earlier pairs were added, and a trailing comma is accepted.
    case OPT_RANGES: {
      const char *p = value ? value : "";
      do {
        char *end;
        unsigned long lo = strtoul(p, &end, 16);
        bool ok = end != p && *end == '-';
        unsigned long hi = 0;
        if (ok) {
          p = end + 1;
          hi = strtoul(p, &end, 16);
          ok = end != p && hi >= lo && (*end == 0 || *end == ',');
        }
        if (!ok) {
          msg(929, value ? value : "", opt_display_name(entry));
          break;
        }
        if (entry->range_add) entry->range_add(entry, uint32_t(lo), uint32_t(hi));
        p = *end ? end + 1 : end;
      } while (*p);
      break;
    }
    case OPT_RANGE_LIST:
      if (!range_list_parse(value, entry, entry->range_add, entry->range_remove))
        msg(930, value ? value : "", opt_display_name(entry));
      break;
  }
  return terminal;
}

// The words of getargs over a text (or standard input for null), freed after.
static void append_words(std::vector<std::string> &words, char *text, const char *prompt) {
  // Word 0 of getargs is not taken; every entry up to getargs_argc is freed.
  char **v = getargs(text, prompt);
  for (int i = 1; i < getargs_argc && v[i]; i++) {
    words.push_back(v[i]);
  }
  for (int i = 0; i < getargs_argc; i++) xfree(v[i]);
  xfree(v);
}

// Environment words come first and command-line words last, so within one order group the command
// line acts after them. With no arguments, words are read from standard input under a lowercase
// prompt.
static void gather_words(std::vector<std::string> &words, int argc, char **argv,
                         const char *program_word) {
  std::string prompt = program_word;
  for (char &c : prompt) c = char(tolower(uint8_t(c)));

  if (const char *env = getenv((std::string(program_word) + "_OPTIONS").c_str())) {
    std::string text = env;
    append_words(words, text.data(), prompt.c_str());
  }
  std::string file_name = std::string(".") + program_word + "_OPTIONS";
  if (FILE *f = fopen(file_name.c_str(), "r")) {
    // At most 16383 bytes are read, and line breaks become spaces so that all lines join.
    std::string text(16383, '\0');
    text.resize(fread(text.data(), 1, text.size(), f));
    fclose(f);
    for (char &c : text)
      if (c == '\n' || c == '\r') c = ' ';
    text = text.c_str();  // a stray NUL ends the text
    append_words(words, text.data(), prompt.c_str());
  }
  if (argc <= 1) {
    append_words(words, nullptr, prompt.c_str());
    return;
  }
  // Only the first "@" word counts; a bare "@" is reported and the other words are used.
  int at = 1;
  while (at < argc && argv[at][0] != '@') at++;
  if (at == argc) {
    for (int i = 1; i < argc; i++) words.push_back(argv[i]);
    return;
  }
  if (argv[at][1] == 0) {
    msg(931);
    for (int i = 1; i < argc; i++)
      if (i != at) words.push_back(argv[i]);
    return;
  }
  // The words of the command file replace the whole command line.
  if (getargs_reopen_stdin(argv[at] + 1)) append_words(words, nullptr, prompt.c_str());
}

// Keeps the part after the last '\\', '/' or ':', so "src/a.c" and "lib\\a.c" both give "a.c".
static const char *name_part(const std::string &path) {
  const char *s = path.c_str();
  const char *cut = s;
  for (const char *p = s; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') cut = p + 1;
  return cut;
}

// "--name=v" gives value "v" and "--name=" gives none. A short entry takes the rest of the word,
// so "-O2" gives "2", and it never matches a word starting with "--".
static bool word_matches(const opt_entry *e, const std::string &word, std::string &value,
                         bool &has_value) {
  has_value = false;
  if (is_long(e)) {
    if (word.size() <= 2 || word.compare(0, 2, "--") != 0) return false;
    size_t eq = word.find('=', 2);
    std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    if (strcasecmp(name.c_str(), e->name) != 0) return false;
    if (eq != std::string::npos && eq + 1 < word.size()) {
      value = word.substr(eq + 1);
      has_value = true;
    }
    return true;
  }
  if (word.size() < 2 || word.compare(0, 2, "--") == 0) return false;
  if (tolower(uint8_t(word[1])) != tolower(uint8_t(e->name[0]))) return false;
  if (word.size() > 2) {
    value = word.substr(2);
    has_value = true;
  }
  return true;
}

// "-x=help" as the first option word asks for the help of option x.
static bool help_shortcut(const std::vector<std::string> &words, std::string &option) {
  // Only the first option word is checked, and "help" is a case-insensitive prefix, so "-x=HELPme"
  // also asks for help.
  if (words.empty() || words[0][0] != '-') return false;
  size_t eq = words[0].find('=');
  if (eq == std::string::npos || strncasecmp(words[0].c_str() + eq + 1, "help", 4) != 0) return false;
  option = words[0].substr(0, eq);
  return true;
}

// Higher orders sort first, compared unsigned.
static bool order_before(const opt_entry *a, const opt_entry *b) {
  return uint32_t(a->order) > uint32_t(b->order);
}

// Returns 1 when help was printed or a terminal option ran, and then no file reaches
// file_callback; otherwise it returns 0 after passing the files in their order.
int opt_parse(opt_entry *table, int argc, char **argv, opt_file_fn file_callback,
              const char *program_word) {
  std::vector<std::string> all;
  gather_words(all, argc, argv, program_word);

  // After "--" every word is a file, as with other compilers: a file whose
  // name begins with "-" can be given so.
  std::vector<std::string> words, files;
  bool options_ended = false;
  for (const std::string &w : all) {
    if (!options_ended && w == "--") {
      options_ended = true;
      continue;
    }
    // A lone "-" before "--" is dropped.
    if (!options_ended && w == "-") continue;
    if (!options_ended && w[0] == '-') {
      words.push_back(w);
      continue;
    }
    // Base names are compared with case; both files are kept after the message.
    for (const std::string &kept : files)
      if (strcmp(name_part(kept), name_part(w)) == 0) msg(MSG_DUPLICATE_BASE_NAME, kept.c_str(), w.c_str());
    files.push_back(w);
  }

  std::string help_option;
  if (help_shortcut(words, help_option)) {
    opt_help(table, help_option.c_str());
    return 1;
  }

  // Entries by priority, highest first; equal orders keep their table order,
  // and within one order the words are taken as they stand on the line.
  std::vector<opt_entry *> entries;
  for (opt_entry *e = table; e != table_end(table); e++) entries.push_back(e);
  std::stable_sort(entries.begin(), entries.end(), order_before);

  // With orders 30, 30 and 20, both order-30 entries form one group, whose hooks run in table
  // order before its words are scanned from left to right. A matched word is removed so later
  // groups never see it, and words no group takes are reported at the end.
  for (size_t first = 0; first < entries.size();) {
    size_t last = first;
    while (last < entries.size() && entries[last]->order == entries[first]->order) last++;
    for (size_t i = first; i < last; i++)
      if (!entries[i]->name && opt_process(entries[i], nullptr)) return 1;
    for (size_t w = 0; w < words.size();) {
      opt_entry *match = nullptr;
      std::string value;
      bool has_value = false;
      // When two entries of a group match one word, the earlier one in table order takes it.
      for (size_t i = first; i < last && !match; i++)
        if (entries[i]->name && word_matches(entries[i], words[w], value, has_value)) match = entries[i];
      if (!match) {
        w++;
        continue;
      }
      // w stays put because erasing moves the next word into its place.
      words.erase(words.begin() + long(w));
      if (opt_process(match, has_value ? value.c_str() : nullptr)) return 1;
    }
    first = last;
  }

  for (const std::string &w : words) msg(168, w.c_str());
  if (file_callback)
    for (const std::string &f : files) file_callback(f.c_str());
  return 0;
}

// A long optional number shows as "--name<=number>" and a short required hex option as "-xvalue".
static std::string usage_text(const opt_entry *e) {
  std::string text = opt_display_name(e);
  if (!(e->flags & (OPT_ARG_REQUIRED | OPT_ARG_OPTIONAL))) return text;
  bool optional = !(e->flags & OPT_ARG_REQUIRED);
  if (optional) text += "<";
  if (is_long(e)) text += "=";
  switch (e->kind) {
    case OPT_NUMBER: text += "number"; break;
    case OPT_HEX: text += "value"; break;
    case OPT_RANGES: text += "lo-hi<,lo-hi,...>"; break;
    case OPT_RANGE_LIST: text += "<+|->lo-hi<,...>"; break;
    default: text += "argument"; break;
  }
  if (optional) text += ">";
  return text;
}

static void help_one(const opt_entry *e) {
  printf("%s", opt_display_name(e));
  if (e->help && e->help->short_text) printf(": %s", e->help->short_text);
  printf("\n\n");
  if (e->help && e->help->long_text) printf("%s", e->help->long_text);
  const char *heading = nullptr;
  switch (e->kind) {
    case OPT_KEYWORD: heading = "The argument to this option must be one of the following:"; break;
    case OPT_ONE: heading = "This option may have one of the following arguments:"; break;
    case OPT_BITS:
    case OPT_BITS_PLAIN: heading = "This option may have any of the following arguments:"; break;
  }
  if (!heading) return;
  printf("\n%s\n", heading);
  for (const opt_row *r = e->rows; r && r->names; r++) {
    std::string name = r->names;
    if (r->argument) name += ":argument";
    // '*' follows the is_default markers, which show the current value once opt_set_value has run.
    printf(" %c  %-20s %s\n", (r->is_default & 1) ? '*' : ' ', name.c_str(),
           r->description ? r->description : "");
  }
  if (e->kind == OPT_BITS) {
    printf("    %-20s %s\n", "all", "All of the above");
    printf("    %-20s %s\n", "none", "None of the above");
    printf("    %-20s %s\n", "default", "Default values (*)");
    printf("\n");
  } else if (e->kind == OPT_ONE || e->kind == OPT_BITS_PLAIN) {
    printf("    %-20s %s\n", "default", "Default value (*)");
    printf("\n");
  }
}

// Unnamed entries sort first and are then skipped along with entries that have no help; names sort
// with case, and "!" marks terminal options.
static void help_listing(opt_entry *table) {
  std::vector<const opt_entry *> sorted;
  for (opt_entry *e = table; e->order != 0; e++) sorted.push_back(e);
  std::stable_sort(sorted.begin(), sorted.end(), [](const opt_entry *a, const opt_entry *b) {
    if (!a->name || !b->name) return !a->name && b->name;
    return strcmp(a->name, b->name) < 0;
  });
  printf("\nCompiler Options:\n\n");
  for (const opt_entry *e : sorted) {
    if (!e->name || !e->help) continue;
    printf(" %-2s  ", (e->flags & OPT_TERMINAL) ? "!" : "");
    std::string usage = usage_text(e);
    if (e->help->short_text)
      printf(" %-30s %s\n", usage.c_str(), e->help->short_text);
    else
      printf(" %s\n", usage.c_str());
  }
  printf(" ! Compilation stops after processing this option\n\n"
         "Help for a specific option can be obtained by specifying an argument to %s.\n\n",
         "--help");
}

// The name is the first run of letters, digits and underscores, so "--Werror=x" looks up "Werror".
// An unknown name prints "Bad option" and then the full listing.
void opt_help(opt_entry *table, const char *option_text) {
  if (opt_banner_hook) opt_banner_hook();
  if (option_text) {
    auto name_char = [](char c) { return isalnum(uint8_t(c)) || c == '_'; };
    const char *p = option_text;
    while (*p && !name_char(*p)) p++;
    const char *end = p;
    while (*end && name_char(*end)) end++;
    std::string name(p, end);
    if (opt_entry *e = opt_find_name(table, name.c_str())) {
      help_one(e);
      fflush(stdout);
      return;
    }
    printf("Bad option: %s\n", option_text);
  }
  help_listing(table);
  fflush(stdout);
}
