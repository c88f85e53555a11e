; arith32.c by hand: sixteen steps of the xorshift generator (a called
; routine that works on x in place: x ^= x << 13, x ^= x >> 17,
; x ^= x << 5, the shifts done by moving bytes and shifting right by 3 or
; by 1), the sum of (x & FFFFh) * (i + 1) (two 8x8 products, as i + 1 fits
; a byte), then the total written as ten decimal digits, each step one call
; of a 32-by-8 division that leaves the quotient in v and returns the
; remainder (the C's v % 10 and v /= 10 from one division).
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
postinc0 equ	0FEEh
prodl	equ	0FF3h
prodh	equ	0FF4h

	psect	rbss,class=COMRAM,space=1
	global	_random_result, _total_result, _digits
_random_result: ds 4
_total_result: ds 4
_digits: ds	10
x:	ds	4		; xorshift's x, in and out
t:	ds	5		; the shifted copy
total:	ds	4
v:	ds	4		; the division's dividend, then quotient
rem:	ds	1
divisor: ds	1
count:	ds	1
i:	ds	1

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	movlw	low 2463534242	; x
	movwf	x, c
	movlw	high 2463534242
	movwf	x+1, c
	movlw	low highword 2463534242
	movwf	x+2, c
	movlw	high highword 2463534242
	movwf	x+3, c
	clrf	total, c
	clrf	total+1, c
	clrf	total+2, c
	clrf	total+3, c
	clrf	i, c
step:
	call	xorshift	; x = xorshift(x)
	incf	i, w, c		; total += (x & FFFFh) * (i + 1)
	mulwf	x, c
	movf	prodl, w, c
	addwf	total, f, c
	movf	prodh, w, c
	addwfc	total+1, f, c
	movlw	0
	addwfc	total+2, f, c
	addwfc	total+3, f, c
	incf	i, w, c
	mulwf	x+1, c
	movf	prodl, w, c
	addwf	total+1, f, c
	movf	prodh, w, c
	addwfc	total+2, f, c
	movlw	0
	addwfc	total+3, f, c
	incf	i, f, c
	movlw	16
	cpfseq	i, c
	bra	step

	movff	x, _random_result
	movff	x+1, _random_result+1
	movff	x+2, _random_result+2
	movff	x+3, _random_result+3
	movff	total, _total_result
	movff	total+1, _total_result+1
	movff	total+2, _total_result+2
	movff	total+3, _total_result+3
	movff	total, v	; v = total
	movff	total+1, v+1
	movff	total+2, v+2
	movff	total+3, v+3
	lfsr	0, _digits
	movlw	10
	movwf	i, c
digit:
	movlw	10		; digits[i] = v % 10, v /= 10
	call	divmod
	movwf	postinc0, c
	decfsz	i, f, c
	bra	digit
	call	_bench_done
	goto	$

; x = xorshift(x)
xorshift:
	movf	x+2, w, c	; x ^= x << 13: x2:x1:x0:0 shifted right by 3
	movwf	t+3, c
	movf	x+1, w, c
	movwf	t+2, c
	movf	x, w, c
	movwf	t+1, c
	clrf	t, c
	rrcf	t+3, f, c	; (what enters t+3's top is not used)
	rrcf	t+2, f, c
	rrcf	t+1, f, c
	rrcf	t, f, c
	rrcf	t+3, f, c
	rrcf	t+2, f, c
	rrcf	t+1, f, c
	rrcf	t, f, c
	rrcf	t+3, f, c
	rrcf	t+2, f, c
	rrcf	t+1, f, c
	rrcf	t, f, c
	movf	t+2, w, c
	xorwf	x+3, f, c
	movf	t+1, w, c
	xorwf	x+2, f, c
	movf	t, w, c
	xorwf	x+1, f, c

	bcf	status, 0, c	; x ^= x >> 17: x3:x2 shifted right by 1
	rrcf	x+3, w, c
	xorwf	x+1, f, c
	rrcf	x+2, w, c
	xorwf	x, f, c

	movf	x+3, w, c	; x ^= x << 5: x3:x2:x1:x0:0 shifted right by 3
	movwf	t+4, c
	movf	x+2, w, c
	movwf	t+3, c
	movf	x+1, w, c
	movwf	t+2, c
	movf	x, w, c
	movwf	t+1, c
	clrf	t, c
	rrcf	t+4, f, c
	rrcf	t+3, f, c
	rrcf	t+2, f, c
	rrcf	t+1, f, c
	rrcf	t, f, c
	rrcf	t+4, f, c
	rrcf	t+3, f, c
	rrcf	t+2, f, c
	rrcf	t+1, f, c
	rrcf	t, f, c
	rrcf	t+4, f, c
	rrcf	t+3, f, c
	rrcf	t+2, f, c
	rrcf	t+1, f, c
	rrcf	t, f, c
	movf	t+3, w, c
	xorwf	x+3, f, c
	movf	t+2, w, c
	xorwf	x+2, f, c
	movf	t+1, w, c
	xorwf	x+1, f, c
	movf	t, w, c
	xorwf	x, f, c
	return

; W = v % W, v = v / W: 32 steps of shift and trial subtraction.
divmod:
	movwf	divisor, c
	clrf	rem, c
	movlw	32
	movwf	count, c
	bcf	status, 0, c
divmod_bit:
	rlcf	v, f, c		; the last quotient bit in, the top dividend bit out
	rlcf	v+1, f, c
	rlcf	v+2, f, c
	rlcf	v+3, f, c
	rlcf	rem, f, c
	movf	divisor, w, c
	subwf	rem, w, c	; no borrow: the divisor goes
	btfsc	status, 0, c
	movwf	rem, c
	decfsz	count, f, c
	bra	divmod_bit
	rlcf	v, f, c		; the last quotient bit
	rlcf	v+1, f, c
	rlcf	v+2, f, c
	rlcf	v+3, f, c
	movf	rem, w, c
	return

_bench_done:
	bra	$
