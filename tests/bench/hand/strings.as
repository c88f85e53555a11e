; strings.c by hand: the line (in program memory) split into words[8][12],
; then for each word its length, its hash (h = h * 33 + c, from 5381) and
; its order against the word before (str_cmp: -1, 0 or 1), the line's
; length, the line copied reversed (at most 23 bytes) and hashed
; (h = h * 7 + c). Each C function stays a called routine: str_len, str_hash
; and str_cmp take RAM pointers in FSR0 (and FSR1); split and the second
; str_len take the line's address in TBLPTR (str_len_rom), as the C's
; pointers to const reach program memory there. h * 33 and h * 7 are
; formed with the hardware multiplier.
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
wreg	equ	0FE8h
fsr0l	equ	0FE9h
fsr0h	equ	0FEAh
postinc0 equ	0FEEh
indf0	equ	0FEFh
fsr1l	equ	0FE1h
fsr1h	equ	0FE2h
postinc1 equ	0FE6h
indf1	equ	0FE7h
prodl	equ	0FF3h
prodh	equ	0FF4h
tablat	equ	0FF5h
tblptrl	equ	0FF6h
tblptrh	equ	0FF7h
tblptru	equ	0FF8h

	psect	rbss,class=COMRAM,space=1
	global	_word_count, _order_sum, _longest, _hash_sum, _rev_sum
_word_count: ds	1
_order_sum: ds	1
_longest: ds	1
_hash_sum: ds	2
_rev_sum: ds	2
n:	ds	1		; words found
i:	ds	1
best:	ds	1
order:	ds	1
h:	ds	2		; main's sum of hashes, then the reversed hash
hs:	ds	2		; the sum of hashes kept
hash:	ds	2		; str_hash's value
start:	ds	1		; str_len's starting address (low byte)
k:	ds	1		; split's index in a word
ch:	ds	1		; a character
len:	ds	1
word:	ds	2		; &words[i]
prev:	ds	2		; &words[i - 1]

	psect	bss,class=RAM,space=1
	global	_words, _reversed
_words:	ds	8 * 12
_reversed: ds	24

	psect	smallconst,class=SMALLCONST,delta=1,reloc=2
	global	_line
_line:	db	"set  speed 120 dir left\tgo now", 0

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	clrf	tblptru, c
	movlw	low _line	; n = split(line)
	movwf	tblptrl, c
	movlw	high _line
	movwf	tblptrh, c
	call	split
	movwf	n, c

	clrf	best, c
	clrf	order, c
	clrf	h, c
	clrf	h+1, c
	movlw	low _words
	movwf	word, c
	movlw	high _words
	movwf	word+1, c
	clrf	i, c
	movf	n, w, c		; for (i = 0; i < n; i++)
	bz	words_done
each_word:
	movff	word, fsr0l	; len = str_len(words[i])
	movff	word+1, fsr0h
	call	str_len
	cpfslt	best, c		; if (len > best) best = len
	bra	no_best
	movwf	best, c
no_best:
	movff	word, fsr0l	; h += str_hash(words[i])
	movff	word+1, fsr0h
	call	str_hash
	movf	hash, w, c
	addwf	h, f, c
	movf	hash+1, w, c
	addwfc	h+1, f, c
	movf	i, w, c		; if (i != 0)
	bz	no_order
	movff	prev, fsr0l	; order = order * 3 + str_cmp(words[i - 1], words[i]) + 1
	movff	prev+1, fsr0h
	movff	word, fsr1l
	movff	word+1, fsr1h
	call	str_cmp
	addlw	1
	addwf	order, w, c
	addwf	order, w, c
	addwf	order, f, c
no_order:
	movff	word, prev	; on to words[i + 1]
	movff	word+1, prev+1
	movlw	12
	addwf	word, f, c
	movlw	0
	addwfc	word+1, f, c
	incf	i, f, c
	movf	n, w, c
	cpfseq	i, c
	bra	each_word
words_done:
	movff	h, hs		; hs = h
	movff	h+1, hs+1

	movlw	low _line	; len = str_len(line)
	movwf	tblptrl, c
	movlw	high _line
	movwf	tblptrh, c
	call	str_len_rom
	movwf	len, c
	lfsr	0, _reversed
	bz	reversed_end
	addlw	-1		; from line[len - 1] down
	addlw	low _line
	movwf	tblptrl, c
	movlw	high _line
	btfsc	status, 0, c
	addlw	1
	movwf	tblptrh, c
	movlw	23		; i < len && i < 23: min(len, 23) bytes
	cpfslt	len, c
	movwf	len, c
copy:
	tblrd	*-
	movff	tablat, postinc0
	decfsz	len, f, c
	bra	copy
reversed_end:
	clrf	indf0, c	; reversed[i] = 0

	clrf	h, c		; h = h * 7 + reversed[i]
	clrf	h+1, c
	lfsr	0, _reversed
rev_hash:
	movf	postinc0, w, c
	bz	rev_done
	movwf	ch, c
	movf	h+1, w, c
	mullw	7
	movff	prodl, h+1
	movf	h, w, c
	mullw	7
	movf	prodh, w, c
	addwf	h+1, f, c
	movf	prodl, w, c
	addwf	ch, w, c
	movwf	h, c
	movlw	0
	addwfc	h+1, f, c
	bra	rev_hash
rev_done:
	movff	h, _rev_sum
	movff	h+1, _rev_sum+1
	movff	n, _word_count
	movff	hs, _hash_sum
	movff	hs+1, _hash_sum+1
	movff	order, _order_sum
	movff	best, _longest
	call	_bench_done
	goto	$

; W = split(TBLPTR): the words into words[n], n returned.
split:
	clrf	n, c
	lfsr	0, _words	; words[n]
	movlw	low _words
	movwf	word, c
	movlw	high _words
	movwf	word+1, c
	tblrd	*		; *s
split_blank:
	movf	tablat, w, c	; while (*s == ' ' || *s == '\t') s++
	xorlw	' '
	bz	split_skip
	xorlw	' ' ^ '\t'
	bnz	split_word
split_skip:
	tblrd	+*
	bra	split_blank
split_word:
	movf	tablat, w, c	; if (*s == 0 || n == 8) return n
	bz	split_end
	movlw	8
	cpfslt	n, c
	bra	split_end
	clrf	k, c
split_char:
	movf	tablat, w, c	; while (*s && *s != ' ' && *s != '\t')
	bz	split_close
	xorlw	' '
	bz	split_close
	xorlw	' ' ^ '\t'
	bz	split_close
	movlw	11		; if (k < 11) words[n][k++] = *s
	cpfslt	k, c
	bra	split_next
	movff	tablat, postinc0
	incf	k, f, c
split_next:
	tblrd	+*		; s++
	bra	split_char
split_close:
	clrf	indf0, c	; words[n][k] = 0
	incf	n, f, c
	movlw	12		; FSR0 at words[n]
	addwf	word, f, c
	movlw	0
	addwfc	word+1, f, c
	movff	word, fsr0l
	movff	word+1, fsr0h
	bra	split_blank
split_end:
	movf	n, w, c
	return

; W = str_len(FSR0), a string in RAM: the distance to its NUL.
str_len:
	movff	fsr0l, start
str_len_loop:
	movf	postinc0, w, c
	bnz	str_len_loop
	movf	start, w, c	; p - s, FSR0 one past the NUL
	subwf	fsr0l, w, c
	addlw	-1
	return

; W = str_len(TBLPTR), a string in program memory.
str_len_rom:
	movff	tblptrl, start
str_len_rom_loop:
	tblrd	*+
	movf	tablat, w, c
	bnz	str_len_rom_loop
	movf	start, w, c
	subwf	tblptrl, w, c
	addlw	-1
	return

; hash = str_hash(FSR0): h = h * 33 + c from 5381.
str_hash:
	movlw	low 5381
	movwf	hash, c
	movlw	high 5381
	movwf	hash+1, c
str_hash_loop:
	movf	postinc0, w, c
	bz	str_hash_end
	movwf	ch, c
	movf	hash+1, w, c
	mullw	33
	movff	prodl, hash+1
	movf	hash, w, c
	mullw	33
	movf	prodh, w, c
	addwf	hash+1, f, c
	movf	prodl, w, c
	addwf	ch, w, c
	movwf	hash, c
	movlw	0
	addwfc	hash+1, f, c
	bra	str_hash_loop
str_hash_end:
	return

; W = str_cmp(FSR0, FSR1): -1, 0 or 1 as the first differing byte orders
; the strings.
str_cmp:
	movf	postinc0, w, c	; while (*a && *a == *b) a++, b++
	bz	str_cmp_end
	subwf	postinc1, w, c	; *b - *a
	bz	str_cmp
	movlw	1		; *a > *b (a borrow): 1; else -1
	btfsc	status, 0, c
	movlw	-1
	return
str_cmp_end:
	movf	indf1, w, c	; *a is 0: 0 when *b is, else -1
	btfss	status, 2, c
	movlw	-1
	return

_bench_done:
	bra	$
