; sort.c by hand: 32 bytes filled from x = x * 5 + 17 (x in W), then
; sort(data, 32), a called routine taking the array's address in FSR0 and
; the count in W: the insertion sort of the C, v = a[i] moved down past
; the larger a[j - 1] (FSR2 reads a[j - 1], FSR1 writes a[j], j counted
; down: it is at least 1 when the inner loop starts), then the order
; checked into sorted_ok.
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
fsr0l	equ	0FE9h
fsr0h	equ	0FEAh
postinc0 equ	0FEEh
indf0	equ	0FEFh
fsr1l	equ	0FE1h
fsr1h	equ	0FE2h
postdec1 equ	0FE5h
indf1	equ	0FE7h
fsr2l	equ	0FD9h
fsr2h	equ	0FDAh
postdec2 equ	0FDDh
prodl	equ	0FF3h

	psect	rbss,class=COMRAM,space=1
	global	_data, _sorted_ok
_data:	ds	32
_sorted_ok: ds	1
n:	ds	1
i:	ds	1
j:	ds	1
v:	ds	1

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	lfsr	0, _data	; data[i] = x = x * 5 + 17
	movlw	32
	movwf	i, c
	movlw	1		; x
fill:
	mullw	5
	movf	prodl, w, c
	addlw	17
	movwf	postinc0, c
	decfsz	i, f, c
	bra	fill

	lfsr	0, _data	; sort(data, sizeof data)
	movlw	32
	call	sort

	movlw	1		; sorted_ok = 1
	movwf	_sorted_ok, c
	lfsr	0, _data
	movlw	31		; i = 1..31
	movwf	i, c
check:
	movf	postinc0, w, c	; data[i - 1]
	subwf	indf0, w, c	; borrow when data[i - 1] > data[i]
	btfss	status, 0, c
	clrf	_sorted_ok, c
	decfsz	i, f, c
	bra	check
	call	_bench_done
	goto	$

; sort(FSR0, W)
sort:
	movwf	n, c
	movlw	1		; for (i = 1; i < n; i++)
	movwf	i, c
	cpfslt	n, c
	bra	sort_outer
	return
sort_outer:
	movf	postinc0, w, c	; FSR0 at a[i]
	movff	fsr0l, fsr1l	; FSR1 writes a[j]
	movff	fsr0h, fsr1h
	movff	fsr0l, fsr2l	; FSR2 reads a[j - 1]
	movff	fsr0h, fsr2h
	movf	postdec2, w, c	; v = a[i]
	movwf	v, c
	movff	i, j		; j = i
sort_inner:
	movf	postdec2, w, c	; while (j != 0 && a[j - 1] > v)
	cpfslt	v, c
	bra	sort_place
	movwf	postdec1, c	; a[j] = a[j - 1], j--
	decfsz	j, f, c
	bra	sort_inner
sort_place:
	movff	v, indf1	; a[j] = v
	incf	i, f, c
	movf	n, w, c
	cpfseq	i, c
	bra	sort_outer
	return

_bench_done:
	bra	$
