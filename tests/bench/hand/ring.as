; ring.c by hand: 200 ticks of a producer putting t % 4 bytes (the seed
; = seed * 5 + 3) into a 16-byte ring and a consumer taking one byte, two
; when t % 3 is 0 (t / 3 from t * 171 >> 9), stopping at an empty ring;
; the lost, taken and summed bytes and the high-water mark counted.
; ring_put and ring_get stay called routines taking the ring's address in
; FSR0 (the value to put in W): its head, tail and count at offsets 0-2
; and the data from offset 3, reached through PLUSW0; ring_put returns 0
; or 1 in W, ring_get the int in vh:W (-1 for an empty ring).
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
wreg	equ	0FE8h
plusw0	equ	0FEBh
preinc0	equ	0FECh
indf0	equ	0FEFh
prodl	equ	0FF3h
prodh	equ	0FF4h

	psect	rbss,class=COMRAM,space=1
	global	_taken, _out_sum, _dropped, _high_water, _rx
_taken:	ds	2
_out_sum: ds	2
_dropped: ds	1
_high_water: ds	1
_rx:	ds	3 + 16		; head, tail, count, data[16]
t:	ds	1
k:	ds	1
lost:	ds	1
top:	ds	1
seed:	ds	1
n:	ds	2
s:	ds	2
val:	ds	1
vh:	ds	1		; ring_get's high byte

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	clrf	lost, c
	clrf	top, c
	movlw	7
	movwf	seed, c
	clrf	n, c
	clrf	n+1, c
	clrf	s, c
	clrf	s+1, c
	clrf	t, c
tick:
	movf	t, w, c		; k = t % 4
	andlw	3
	bz	put_done
	movwf	k, c
put:
	movf	seed, w, c	; seed = seed * 5 + 3
	mullw	5
	movf	prodl, w, c
	addlw	3
	movwf	seed, c
	lfsr	0, _rx		; if (!ring_put(&rx, seed)) lost++
	call	ring_put
	iorlw	0
	btfsc	status, 2, c
	incf	lost, f, c
	decfsz	k, f, c
	bra	put
put_done:
	movf	_rx+2, w, c	; if (rx.count > top) top = rx.count
	cpfslt	top, c
	bra	no_top
	movwf	top, c
no_top:
	movf	t, w, c		; k = t % 3 == 0 ? 2 : 1
	mullw	171
	bcf	status, 0, c
	rrcf	prodh, w, c	; t / 3
	mullw	3
	movf	prodl, w, c
	subwf	t, w, c		; t % 3
	movlw	1
	btfsc	status, 2, c
	movlw	2
	movwf	k, c
get:
	lfsr	0, _rx		; v = ring_get(&rx)
	call	ring_get
	btfsc	vh, 7, c	; if (v < 0) break
	bra	get_done
	addwf	s, f, c		; s += v, n++
	movlw	0
	addwfc	s+1, f, c
	infsnz	n, f, c
	incf	n+1, f, c
	decfsz	k, f, c
	bra	get
get_done:
	incf	t, f, c
	movlw	200
	cpfseq	t, c
	bra	tick

	movff	n, _taken
	movff	n+1, _taken+1
	movff	lost, _dropped
	movff	s, _out_sum
	movff	s+1, _out_sum+1
	movff	top, _high_water
	call	_bench_done
	goto	$

; W = ring_put(FSR0, W)
ring_put:
	movwf	val, c
	movlw	2		; if (r->count == RING_SIZE) return 0
	movf	plusw0, w, c
	xorlw	16
	btfsc	status, 2, c
	retlw	0
	movf	indf0, w, c	; r->data[r->head] = v
	addlw	3
	movff	val, plusw0
	incf	indf0, w, c	; r->head = (r->head + 1) & 15
	andlw	15
	movwf	indf0, c
	movlw	2		; r->count++
	incf	plusw0, f, c
	retlw	1

; vh:W = ring_get(FSR0)
ring_get:
	movlw	2		; if (r->count == 0) return -1
	tstfsz	plusw0, c
	bra	ring_get_some
	setf	vh, c
	retlw	0FFh
ring_get_some:
	decf	plusw0, f, c	; r->count--
	movf	preinc0, w, c	; v = r->data[r->tail], FSR0 at tail
	addlw	2
	movf	plusw0, w, c
	movwf	val, c
	incf	indf0, w, c	; r->tail = (r->tail + 1) & 15
	andlw	15
	movwf	indf0, c
	clrf	vh, c
	movf	val, w, c
	return

_bench_done:
	bra	$
