// Local improvements to one function's assembly before it is written. A
// jump to the instruction that follows it goes; a test that skips a jump
// over another jump becomes the opposite test before the second one; a jump
// to a jump goes to the second one's target; code after a jump that no
// label reaches goes; a mask byte that keeps a byte whole (movlw 0FFh /
// andwf x,w) becomes movf x,w. Where the distances allow it, a jump within the
// function becomes a one-word relative branch, and a test of a status flag
// with its jump one conditional branch. Anything the pass does not know
// (data, a psect switch, a computed jump, an unknown mnemonic) stops it from
// moving code across that line, and stops the branch shortening.
// A load of an FSR pair with the address it already holds goes (a pointer
// temporary, plus a constant or a byte index, or an object's address plus
// one), as the pair is followed through the function and its labels; an
// address another pair holds is copied from it, and one a constant away
// is stepped to. A movf x,f after decf x,f or incf x,f of a local goes.
#pragma once
#include <string>
#include <vector>

// `lines` are whole lines, each with its newline.
void peep_function(std::vector<std::string> &lines);
