; bubble.c by hand: the 48 bytes filled from the byte-wide sequence
; x = x * 13 + 41 (x in W), bubble-sorted with the inner bound shrinking by
; one each pass (47 passes, 47 - i comparisons in pass i), the swaps counted
; in a 16-bit n, then the order checked; sorted_ok and swaps are written as
; the C writes them. The compare leaves a[j+1] - a[j] in W, which the swap
; then subtracts from a[j+1] and adds to a[j]. Every object lives in the
; access bank, so FSR0 never carries into FSR0H and a step back is a
; decrement of FSR0L.
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
wreg	equ	0FE8h
fsr0l	equ	0FE9h
postinc0 equ	0FEEh
indf0	equ	0FEFh
prodl	equ	0FF3h

	psect	rbss,class=COMRAM,space=1
	global	_data, _sorted_ok, _swaps
_data:	ds	48
_sorted_ok: ds	1
_swaps:	ds	2
n:	ds	2		; swaps counted
pass:	ds	1		; comparisons in this pass, 47 down to 1
left:	ds	1		; comparisons left in this pass

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	lfsr	0, _data	; data[i] = x = x * 13 + 41, i = 0..47
	movlw	48
	movwf	left, c
	movlw	7		; x
fill:
	mullw	13
	movf	prodl, w, c
	addlw	41
	movwf	postinc0, c
	decfsz	left, f, c
	bra	fill

	clrf	n, c
	clrf	n+1, c
	movlw	47
	movwf	pass, c
outer:
	lfsr	0, _data	; j = 0
	movf	pass, w, c
	movwf	left, c
inner:
	movf	postinc0, w, c	; W = data[j], FSR0 at data[j + 1]
	subwf	indf0, w, c	; W = data[j + 1] - data[j], borrow when data[j] > data[j + 1]
	bc	next
	subwf	indf0, f, c	; data[j + 1] = old data[j]
	decf	fsr0l, f, c
	addwf	postinc0, f, c	; data[j] = old data[j + 1]
	infsnz	n, f, c		; n++
	incf	n+1, f, c
next:
	decfsz	left, f, c
	bra	inner
	decfsz	pass, f, c
	bra	outer

	movlw	1		; sorted_ok = 1
	movwf	_sorted_ok, c
	lfsr	0, _data
	movlw	47		; i = 1..47
	movwf	left, c
check:
	movf	postinc0, w, c	; data[i - 1]
	subwf	indf0, w, c	; borrow when data[i - 1] > data[i]
	btfss	status, 0, c
	clrf	_sorted_ok, c
	decfsz	left, f, c
	bra	check

	movff	n, _swaps
	movff	n+1, _swaps+1
	call	_bench_done
	goto	$

_bench_done:
	bra	$
