// Relocated listings: a LISTRELOC record names the assembler's relocatable
// listing, which the third pass turns into the final listing text. The final
// listing takes the record's file name only and goes beside the link's
// output; it is put in place with the link's other outputs.
#pragma once

void listing_rewrite();
// Checks every listing written so far; false (reported) when one failed.
bool listing_sound();
// Renames the listings into place (keep) or removes them.
void listing_close(bool keep);
