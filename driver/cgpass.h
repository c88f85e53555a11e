// The code generator pass, run once over every intermediate file of the
// program (after a printf analysis run when the C library is linked), and
// the choice of the p-code libraries that complete the program.
#pragma once
#include <string>
#include <vector>

struct arglist;

enum { PASS_CODEGEN = 3 };

// `output` is the output base (ending in ".") or, in analysis mode, the file
// for the printf feature list; `inputs` the intermediate files followed by
// the p-code libraries of the command line.
bool pass_codegen(const std::string &output, const std::vector<std::string> &inputs, bool analysis);

// The files one code generation writes.
struct codegen_files {
  std::string debug;     // the debug description file
  std::string assembly;  // the assembly (the build's temporary one, or BASE.as)
  std::string report;    // what a printf analysis could show (codrel -L); none when empty
};
// Those of the build's code generation for the output base (no report).
codegen_files codegen_files_for(const std::string &base);
// The code generation of pass_codegen(base, inputs, false) writing the files
// named instead, through pass_run_quietly (standard error to `errors`): its
// exit status.
int pass_codegen_quietly(const codegen_files &files, const std::vector<std::string> &inputs,
                         const std::string &errors);
void codegen_target_args(arglist *list);
std::vector<std::string> device_libraries();
// "pic8", a digit (+2 unless the lfsr work-around, +4 with 4000), "l", then
// "d" for 32-bit doubles or "-".
std::string lib_variant_prefix();
// A user or C p-code library's file, empty unless the C library is linked.
std::string pcode_lib_name(const char *name);
// The file itself when it exists, else that name in the installation's lib folder.
std::string installed_library(const std::string &name);
