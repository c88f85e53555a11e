# Shifts of bytes by a count worked out at run time, and of words by any
# count. Target macro 24 shifts by a constant, macro 25 by the count in W,
# an assignment's left operand in place or else the node's own temporary.

goal byte_result

# A byte shifted by a constant, in a temporary: the product of the
# hardware multiplier (as in W, 20-bytes.pat) instead of a loop.
rule shift_left_const_to_temp
  goals byte_result
  op <<
  pred ISBYTE
  left wreg_byte
  right byte_const
  result TEMP
  kind xreg
  flags xreg_used
  clobber status prod
  code
  | mullw 1<<(R)
  | movff prodl,XN
  text XN

rule shift_right_unsigned_const_to_temp
  goals byte_result
  op >>
  pred UNSBYTE
  left wreg_byte
  right byte_const
  result TEMP
  kind xreg
  flags xreg_used
  clobber status prod
  code
  | mullw 1<<(8-(R))
  | movff prodh,XN
  text XN

# A byte shifted by a count in W, in a temporary.
rule shift_byte_by_w
  goals byte_result
  op << >>
  pred ISBYTE
  left byte_opnd
  right wreg_byte
  result TEMP
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | movff L,XN
  | E25N
  text XN

rule shift_byte_by_w_in_place
  goals stmt
  op =<< =>>
  pred LBYTE
  left byte_lval
  right wreg_byte
  kind none
  clobber status wreg
  code
  | E25N

rule w_from_result
  goals wreg_byte
  chain byte_result
  result wreg
  kind xreg
  flags xreg_used left_uses_xy
  code
  | E1Lmovf (L)E2L,w
  text XN

rule opnd_from_result
  goals byte_opnd
  chain byte_result
  kind left
  text L

# The same shifted by 8 to 15 and combined with a word in place: its low
# byte is 0, so only the high byte changes (an addition of 0 carries
# nothing), by the byte in W shifted by the count less 8.
goal wreg_high count_eight

rule count_eight_leaf
  goals count_eight
  op CONST
  pred EIGHT
  kind none
  text VN

rule widened_byte_up_eight
  goals wreg_high
  op <<
  pred WORD
  left wreg_index
  right count_eight
  kind left
  flags left_into_wanted
  text L

rule widened_byte_high
  goals wreg_high
  op <<
  pred WORD RCOUNT_8_15
  left wreg_index
  right byte_const
  kind left
  flags left_into_wanted
  clobber prod
  code
  | mullw 1<<(R-8)
  | movf prodl,w
  text L

rule word_op_high_in_place
  goals stmt
  op =^ =| =+ =-
  pred WORD
  left word_mem
  right wreg_high
  kind none
  clobber status
  code
  | E1LONwf (~1/2L)E2L,f

# An unsigned byte widened to a word and shifted left by a constant: the
# multiplier's product is the word (55-words.pat has the same for a
# product), its low byte moved up for a count of 8 or more.
rule shift_widened_byte_left
  goals word_reg
  op <<
  pred WORD RCOUNT_0_7
  left wreg_index
  right byte_const
  result prod
  kind xreg
  flags xreg_used left_uses_xy
  code
  | mullw 1<<(R)
  text XN

rule shift_widened_byte_left_high
  goals word_reg
  op <<
  pred WORD RCOUNT_8_15
  left wreg_index
  right byte_const
  result prod
  kind xreg
  flags xreg_used left_uses_xy
  clobber status
  code
  | mullw 1<<(R-8)
  | movff prodl,prodh
  | clrf prodl,c
  text XN

goal word_shifted

# The bytes are read from the operand as they are moved (macro 39).
rule shift_word_const
  goals word_tmp word_shifted
  op << >>
  pred WORD
  left word_opnd
  right byte_const
  result TEMP2
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | E39N
  text XN

# x ^= y << k, x |= y >> k: the byte the shift leaves 0 is skipped
# (macro 42).
rule word_xor_or_shifted_in_place
  goals stmt
  op =^ =|
  pred WORD
  left word_mem
  right word_shifted
  kind none
  clobber status wreg
  code
  | E42N

rule shift_word_const_in_place
  goals stmt
  op =<< =>>
  pred LWORD
  left word_mem
  right byte_const
  kind none
  clobber status wreg
  code
  | E24N

rule shift_word_by_w
  goals word_tmp
  op << >>
  pred WORD
  left word_opnd
  right wreg_byte
  result TEMP2
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | movff ~0/2L,~0/2XN
  | movff ~1/2L,~1/2XN
  | E25N
  text XN

rule shift_word_by_w_in_place
  goals stmt
  op =<< =>>
  pred LWORD
  left word_mem
  right wreg_byte
  kind none
  clobber status wreg
  code
  | E25N

# A count of word type: its low byte counts.
rule shift_word_by_word
  goals word_tmp
  op << >>
  pred WORD RWORD
  left word_opnd
  right word_opnd
  result TEMP2
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | movff ~0/2L,~0/2XN
  | movff ~1/2L,~1/2XN
  | E1Rmovf (~0/2R)E2R,w
  | E25N
  text XN

# A word reached through a pointer: shifted from a copy and stored back
# through the pointer.
rule word_shift_left_through_pointer
  goals rewrite
  op =<<
  pred LWORD
  left fsr_word
  kind none
  text = L << L R

rule word_shift_right_through_pointer
  goals rewrite
  op =>>
  pred LWORD
  left fsr_word
  kind none
  text = L >> L R

# A rotation of an object in place by a constant count: whole bytes moved,
# then bit rounds the nearer way, the carry taking the bit that comes round.
rule rotate_byte_left_in_place
  goals stmt
  op <<>=
  pred LBYTE
  left byte_mem
  right byte_const
  kind none
  clobber status wreg
  code
  | E36N

rule rotate_byte_right_in_place
  goals stmt
  op >><=
  pred LBYTE
  left byte_mem
  right byte_const
  kind none
  clobber status wreg
  code
  | E36N

rule rotate_word_left_in_place
  goals stmt
  op <<>=
  pred LWORD
  left word_mem
  right byte_const
  kind none
  clobber status wreg
  code
  | E36N

rule rotate_word_right_in_place
  goals stmt
  op >><=
  pred LWORD
  left word_mem
  right byte_const
  kind none
  clobber status wreg
  code
  | E36N

rule rotate_tri_left_in_place
  goals stmt
  op <<>=
  pred LTRIWORD
  left tri_mem
  right byte_const
  kind none
  clobber status wreg
  code
  | E36N

rule rotate_tri_right_in_place
  goals stmt
  op >><=
  pred LTRIWORD
  left tri_mem
  right byte_const
  kind none
  clobber status wreg
  code
  | E36N

rule rotate_long_left_in_place
  goals stmt
  op <<>=
  pred LDWORD
  left long_mem
  right byte_const
  kind none
  clobber status wreg
  code
  | E36N

rule rotate_long_right_in_place
  goals stmt
  op >><=
  pred LDWORD
  left long_mem
  right byte_const
  kind none
  clobber status wreg
  code
  | E36N

# By a count in W (taken modulo the width): the count's byte bits move
# whole bytes, its low bits count rounds in PRODL.
rule rotate_byte_left_by_w
  goals stmt
  op <<>=
  pred LBYTE
  left byte_mem
  right wreg_byte
  kind none
  clobber status wreg
  code
  | E37N

rule rotate_byte_right_by_w
  goals stmt
  op >><=
  pred LBYTE
  left byte_mem
  right wreg_byte
  kind none
  clobber status wreg
  code
  | E37N

rule rotate_word_left_by_w
  goals stmt
  op <<>=
  pred LWORD
  left word_mem
  right wreg_byte
  kind none
  clobber status wreg prod
  code
  | E37N

rule rotate_word_right_by_w
  goals stmt
  op >><=
  pred LWORD
  left word_mem
  right wreg_byte
  kind none
  clobber status wreg prod
  code
  | E37N

rule rotate_tri_left_by_w
  goals stmt
  op <<>=
  pred LTRIWORD
  left tri_mem
  right wreg_byte
  kind none
  clobber status wreg prod
  code
  | E37N

rule rotate_tri_right_by_w
  goals stmt
  op >><=
  pred LTRIWORD
  left tri_mem
  right wreg_byte
  kind none
  clobber status wreg prod
  code
  | E37N

rule rotate_long_left_by_w
  goals stmt
  op <<>=
  pred LDWORD
  left long_mem
  right wreg_byte
  kind none
  clobber status wreg prod
  code
  | E37N

rule rotate_long_right_by_w
  goals stmt
  op >><=
  pred LDWORD
  left long_mem
  right wreg_byte
  kind none
  clobber status wreg prod
  code
  | E37N
