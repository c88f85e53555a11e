# Objects in data memory reached through an FSR pair: the address is built
# in the pair, the byte is read or written through its INDF register, which
# stands six addresses above the pair's low byte.

goal ram_name ram_address fsr_ptr wreg_index fsr_byte

rule ram_name_id
  goals ram_name
  op ID
  kind none
  text SN

# The address of an object in data memory, as a word's two bytes.
rule ram_address_of
  goals ram_address
  op &U
  left ram_name
  kind none
  text L

# An address converted to a pointer type of its own size is that address
# (a string literal's address kept in a plain char pointer).
rule ram_address_converted
  goals ram_address
  op ->
  pred SAMESIZE
  left ram_address
  kind none
  text L

# Objects at a known place: a variable's address plus a constant, as the
# parameter stores of a call and members and elements at fixed offsets
# are written.
rule ram_address_plus
  goals ram_address
  op +
  left ram_address
  right word_imm
  kind none
  text L+R

rule byte_at_address
  goals byte_mem
  op *U
  pred ISBYTE ISRAM
  left ram_address
  kind none
  text L

rule word_at_address
  goals word_mem
  op *U
  pred WORD ISRAM
  left ram_address
  kind none
  text L
  text L+1

# An address as an immediate operand of a word instruction, byte by byte.
goal word_imm addr_const

rule imm_from_const
  goals word_imm
  chain word_const
  kind left
  text L

rule imm_from_address
  goals word_imm
  chain addr_const
  kind left
  text L

rule addr_const_of
  goals addr_const
  op &U
  left ram_name
  kind none
  text low(L)
  text high(L)

rule addr_const_plus
  goals addr_const
  op +
  left ram_address
  right word_const
  kind none
  text low(L+R)
  text high(L+R)

rule store_ram_address
  goals stmt
  op =
  pred WORD
  left word_mem
  right ram_address
  kind none
  clobber wreg
  code
  | movlw low(R)
  | E1Lmovwf (~0/2L)E2L
  | movlw high(R)
  | movwf (~1/2L)E2L

rule fsr_from_address
  goals fsr_ptr
  op &U
  pred ANY_RAM_PTR
  left ram_name
  result class7
  kind xreg
  flags xreg_used
  code
  | lfsr ~XN,L
  text X0N

# An unsigned byte index widened to the pointer's size, still in W.
rule index_from_byte
  goals wreg_index
  op ->
  pred UNSCONV
  left wreg_byte
  kind left
  text L

# A pointer variable plus an unsigned byte index in W: the sum goes
# straight into the pair.
rule fsr_from_mem_plus_index
  goals fsr_ptr
  op +
  pred ANY_RAM_PTR
  left word_mem
  right wreg_index
  result class7
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | E1Laddwf (~0/2L)E2L,w
  | movwf X0N
  | movlw 0
  | E1Laddwfc (~1/2L)E2L,w
  | movwf X1N
  text X0N

rule fsr_from_mem_plus_byte
  goals fsr_ptr
  op +
  pred ANY_RAM_PTR RUNSBYTE
  left word_mem
  right wreg_byte
  result class7
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | E1Laddwf (~0/2L)E2L,w
  | movwf X0N
  | movlw 0
  | E1Laddwfc (~1/2L)E2L,w
  | movwf X1N
  text X0N

# A pointer variable plus a constant offset (a member of the element a
# pointer holds): the sum goes straight into the pair, without copying the
# pointer there first.
rule fsr_from_mem_plus_const
  goals fsr_ptr
  op +
  pred ANY_RAM_PTR
  left word_mem
  right word_imm
  result class7
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | movlw ~0/2R
  | E1Laddwf (~0/2L)E2L,w
  | movwf X0N
  | movlw ~1/2R
  | E1Laddwfc (~1/2L)E2L,w
  | movwf X1N
  text X0N

# An unsigned byte index added to the address, carried into its high byte.
rule fsr_add_byte
  goals fsr_ptr
  op +
  pred RUNSBYTE
  left fsr_ptr
  right wreg_byte
  kind left
  flags left_into_wanted
  clobber status
  code
  | addwf L,f
  | btfsc status,0
  | incf L+1,f
  text L

rule fsr_add_index
  goals fsr_ptr
  op +
  left fsr_ptr
  right wreg_index
  kind left
  flags left_into_wanted
  clobber status
  code
  | addwf L,f
  | btfsc status,0
  | incf L+1,f
  text L

# A signed byte index: a negative one takes one off the high byte first,
# so the carry of the low byte's sum can still be added after it.
rule fsr_add_sbyte
  goals fsr_ptr
  op +
  pred RSIGNBYTE
  left fsr_ptr
  right wreg_byte
  kind left
  flags left_into_wanted
  clobber status
  code
  | btfsc wreg,7,c
  | decf L+1,f,c
  | addwf L,f,c
  | movlw 0
  | addwfc L+1,f,c
  text L

# A constant offset added to the address.
rule fsr_add_const
  goals fsr_ptr
  op +
  left fsr_ptr
  right word_imm
  kind left
  flags left_into_wanted
  clobber wreg status
  code
  | movlw ~0/2R
  | addwf L,f
  | movlw ~1/2R
  | addwfc L+1,f
  text L

# A pointer in a word variable, copied into the pair: after the sums
# above, which load the pair as they go.
rule fsr_from_pointer
  goals fsr_ptr
  chain word_opnd
  pred ANY_RAM_PTR
  result class7
  kind xreg
  flags xreg_used
  code
  | movff ~0/2L,X0N
  | movff ~1/2L,X1N
  text X0N

# A pointer the allocator keeps in an FSR pair is used where it is: the
# byte it points at is that pair's INDF, and nothing that reads through it
# moves the pair for good.
goal fsr_held

rule fsr_held_pointer
  goals fsr_held
  op ID
  pred ISFSR
  kind own
  text SN

rule held_byte_deref
  goals fsr_byte
  op *U
  pred ISBYTE
  left fsr_held
  kind left
  text L+6

# A byte at a constant distance from a pointer kept in a pair: the pair's
# PLUSW, with the distance in W, leaves the pair where it is. The rules
# that use it name the distance and the pointer by their paths.
goal held_offset held_offset_byte

rule held_plus_distance
  goals held_offset
  op +
  pred R_SIGNED_BYTE
  left fsr_held
  right word_imm
  kind none
  text L

rule held_offset_deref
  goals held_offset_byte
  op *U
  pred ISBYTE
  left held_offset
  kind none
  text L

rule w_from_held_offset
  goals wreg_byte
  chain held_offset_byte
  result wreg
  kind xreg
  flags xreg_used
  code
  | movlw low(VJ001)
  | movf SJ000+2,w
  text XN

rule store_mem_at_held_offset
  goals stmt
  op =
  pred ISBYTE
  left held_offset_byte
  right byte_mem
  kind none
  clobber wreg
  code
  | movlw low(VJ001)
  | movff R,SJ000+2

# A byte read through a pair (the held pointer's own, a[j] = a[j + 1])
# moved to a constant distance from the held pointer: W is set last.
rule store_fsr_byte_at_held_offset
  goals stmt
  op =
  pred ISBYTE
  left held_offset_byte
  right fsr_byte
  kind none
  clobber wreg
  code
  | movlw low(VJ001)
  | movff R,SJ000+2

# A byte at a constant distance stepped by one, in place.
rule inc_held_offset
  goals stmt
  op =+ ++
  pred ISBYTE
  left held_offset_byte
  right @one
  kind none
  clobber wreg status
  code
  | movlw low(VJ001)
  | incf SJ000+2,f

rule dec_held_offset
  goals stmt
  op =- --
  pred ISBYTE
  left held_offset_byte
  right @one
  kind none
  clobber wreg status
  code
  | movlw low(VJ001)
  | decf SJ000+2,f

# A byte at a signed byte's distance from a pointer kept in a pair (an
# index cut to the span of the pointer's targets, a member's offset in
# it): the distance is worked out in W and the pair's PLUSW reaches the
# byte. Only what needs nothing else in W uses it.
goal held_index held_index_byte

rule held_plus_index
  goals held_index
  op +
  pred RSIGNBYTE
  left fsr_held
  right wreg_byte
  kind none
  text L

rule held_index_deref
  goals held_index_byte
  op *U
  pred ISBYTE
  left held_index
  kind none
  text L+2

rule w_from_held_index
  goals wreg_byte
  chain held_index_byte
  result wreg
  kind xreg
  flags xreg_used left_uses_xy
  code
  | movf L,w
  text XN

rule store_mem_at_held_index
  goals stmt
  op =
  pred ISBYTE
  left held_index_byte
  right byte_mem
  kind none
  code
  | movff R,L

rule inc_held_index
  goals stmt
  op =+ ++
  pred ISBYTE
  left held_index_byte
  right @one
  kind none
  clobber wreg status
  code
  | incf L,f

rule dec_held_index
  goals stmt
  op =- --
  pred ISBYTE
  left held_index_byte
  right @one
  kind none
  clobber wreg status
  code
  | decf L,f

# The byte the pair points at.
# The node's value is the pair that holds the address, so that nothing
# worked out beside it may load the pair again.
rule fsr_byte_deref
  goals fsr_byte
  op *U
  pred ISBYTE
  left fsr_ptr
  kind left
  text L+6

rule w_from_fsr
  goals wreg_byte
  chain fsr_byte
  result wreg
  kind xreg
  flags xreg_used left_uses_xy
  code
  | movf L,w
  text XN

# A volatile byte read through the pair as a statement of its own.
rule read_fsr_byte_for_effect
  goals stmt
  chain fsr_byte
  pred ISBYTE
  kind none
  clobber wreg status
  code
  | movf L,w

rule store_w_fsr
  goals stmt
  op =
  pred ISBYTE
  left fsr_byte
  right wreg_byte
  kind none
  flags right_into_wanted
  code
  | movwf L

rule inc_fsr_byte
  goals stmt
  op ++
  pred ISBYTE
  left fsr_byte
  right @one
  kind none
  clobber status
  code
  | incf L,f

rule add_fsr_byte_w
  goals stmt
  op =+
  pred ISBYTE
  left fsr_byte
  right wreg_byte
  kind none
  clobber status
  code
  | addwf L,f

rule add_mem_fsr_byte
  goals stmt
  op =+
  pred ISBYTE
  left byte_mem
  right fsr_byte
  kind none
  clobber wreg status
  code
  | movf R,w
  | E1Laddwf (L)E2L,f

# A word the pair points at: its low byte through POSTINC, its high byte
# through POSTDEC, which leaves the pair where it was. Templates name each
# byte once, low byte first.
goal fsr_word

rule held_word_deref
  goals fsr_word
  op *U
  pred WORD
  left fsr_held
  kind left
  text L

rule fsr_word_deref
  goals fsr_word
  op *U
  pred WORD
  left fsr_ptr
  kind left
  text L

# A word at a constant distance from a held pointer, byte by byte through
# its PLUSW: the pair stays where it is and no other pair is loaded.
rule word_tmp_from_held_offset
  goals word_tmp
  chain held_offset_word
  result TEMP2
  kind xreg
  flags xreg_used
  clobber wreg
  code
  | movlw low(VJ001)
  | movff SJ000+2,~0/2XN
  | movlw low(VJ001+1)
  | movff SJ000+2,~1/2XN
  text XN

rule store_held_offset_word
  goals stmt
  op =
  pred WORD
  left held_offset_word
  right word_opnd
  kind none
  clobber wreg
  code
  | movlw low(VJ001)
  | movff ~0/2R,SJ000+2
  | movlw low(VJ001+1)
  | movff ~1/2R,SJ000+2

rule word_tmp_from_fsr
  goals word_tmp
  chain fsr_word
  result TEMP2
  kind xreg
  flags xreg_used
  code
  | movff L+5,~0/2XN
  | movff L+4,~1/2XN
  text XN

rule read_fsr_word_for_effect
  goals stmt
  chain fsr_word
  pred WORD
  kind none
  clobber wreg status
  code
  | movf L+5,w
  | movf L+4,w

# A word at a constant distance from a held pointer moved to where the
# pointer points (a[k] = a[k - 1] of a delay line): PLUSW reads each byte
# while POSTINC and POSTDEC of the same pair write them, so W's distance
# holds for the high byte too and the pair ends where it was.
goal held_offset_word

rule held_offset_word_deref
  goals held_offset_word
  op *U
  pred WORD
  left held_offset
  kind none
  text L

rule move_held_offset_word
  goals stmt
  op =
  pred WORD SAME_HELD
  left fsr_word
  right held_offset_word
  kind none
  clobber wreg
  code
  | movlw low(VJ101)
  | movff SJ100+2,L+5
  | movff SJ100+2,L+4

rule store_fsr_word
  goals stmt
  op =
  pred WORD
  left fsr_word
  right word_opnd
  kind none
  code
  | movff ~0/2R,L+5
  | movff ~1/2R,L+4

rule store_fsr_word_const
  goals stmt
  op =
  pred WORD
  left fsr_word
  right word_imm
  kind none
  clobber wreg
  code
  | movlw ~0/2R
  | movwf L+5,c
  | movlw ~1/2R
  | movwf L+4,c

# Sums and masks in place. Only through an address worked out at run time:
# a word at an object's address plus constants is reached directly by the
# memory rules after these.
rule fsr_word_op_const_in_place
  goals stmt
  op =+ =- =& =| =^
  pred WORD LINDIRECT
  left fsr_word
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | ONwf L+5,f,c
  | movlw ~1/2R
  | Q2N L+4,f,c

# A signed byte in W widened to a word, taken by a sum in place: the sign
# byte is made in W right before the high byte's add, with no temporary.
goal sext_wreg

rule sext_in_w
  goals sext_wreg
  op ->
  pred SIGNCONV WORD
  left wreg_byte
  kind left
  flags left_into_wanted
  text L

# W keeps the byte through the low byte's add; then 0 or 0FFh by its sign,
# the carry untouched.
rule fsr_word_add_sbyte
  goals stmt
  op =+ =-
  pred WORD LINDIRECT
  left fsr_word
  right sext_wreg
  kind none
  clobber status wreg
  code
  | ONwf L+5,f,c
  | btfss wreg,7,c
  | movlw 0
  | btfsc wreg,7,c
  | movlw 0ffh
  | Q2N L+4,f,c

rule fsr_word_op_in_place
  goals stmt
  op =+ =- =& =| =^
  pred WORD LINDIRECT
  left fsr_word
  right word_opnd
  kind none
  clobber status wreg
  code
  | E1Rmovf (~0/2R)E2R,w
  | ONwf L+5,f,c
  | E1Rmovf (~1/2R)E2R,w
  | Q2N L+4,f,c

# A word through the pair against a constant, each byte read once, low
# byte first: no copy into a temporary first.
rule fsr_uword_lt_const
  goals c_clear
  op <
  pred LUNSWORD LINDIRECT
  left fsr_word
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | subwf L+5,w,c
  | movlw ~1/2R
  | subwfb L+4,w,c
  text status,0

rule fsr_uword_ge_const
  goals c_set
  op >=
  pred LUNSWORD LINDIRECT
  left fsr_word
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | subwf L+5,w,c
  | movlw ~1/2R
  | subwfb L+4,w,c
  text status,0

rule fsr_sword_lt_const
  goals n_set
  op <
  pred LSIGNWORD LINDIRECT
  left fsr_word
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | subwf L+5,w,c
  | movlw ~1/2R
  | subwfb L+4,w,c
  | btfsc status,3
  | xorlw 080h
  text status,4

rule fsr_sword_ge_const
  goals n_clear
  op >=
  pred LSIGNWORD LINDIRECT
  left fsr_word
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | subwf L+5,w,c
  | movlw ~1/2R
  | subwfb L+4,w,c
  | btfsc status,3
  | xorlw 080h
  text status,4

rule fsr_word_eq_zero
  goals z_set
  op ==
  pred LWORD LINDIRECT
  left fsr_word
  right @zero
  kind none
  clobber status wreg
  code
  | movf L+5,w,c
  | iorwf L+4,w,c
  text status,2

rule fsr_word_ne_zero
  goals z_clear
  op !=
  pred LWORD LINDIRECT
  left fsr_word
  right @zero
  kind none
  clobber status wreg
  code
  | movf L+5,w,c
  | iorwf L+4,w,c
  text status,2
