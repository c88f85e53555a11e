; fsm.c by hand: the 27 bytes of the stream (in program memory) read in
; turn through TBLPTR, each handled by the state it finds, the state a
; number 0-3 tested in the C's order: WAIT_START waits for 7Eh; LENGTH
; takes the length, clears the sums and goes to PAYLOAD, or to CHECK for an
; empty frame; PAYLOAD adds the byte to both sums until the length is used
; up; CHECK counts a good frame (and adds its sum to payload_sum) or a bad
; one, the counts and payload_sum updated in memory as volatiles are.
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
tablat	equ	0FF5h
tblptrl	equ	0FF6h
tblptrh	equ	0FF7h
tblptru	equ	0FF8h

WAIT_START equ	0
LENGTH	equ	1
PAYLOAD	equ	2
CHECK	equ	3

	psect	rbss,class=COMRAM,space=1
	global	_good_frames, _bad_frames, _payload_sum
_good_frames: ds 1
_bad_frames: ds	1
_payload_sum: ds 2
s:	ds	1		; the state
left:	ds	1
sum:	ds	1
frame_sum: ds	2
count:	ds	1		; bytes left

	psect	smallconst,class=SMALLCONST,delta=1,reloc=2
	global	_stream
_stream:
	db	7Eh, 3, 1, 2, 3, 6
	db	00h, 7Eh, 2, 10h, 20h, 30h
	db	7Eh, 0, 0
	db	55h, 7Eh, 4, 9, 8, 7, 6, 30
	db	7Eh, 1, 0FFh, 0FEh
STREAM	equ	$ - _stream

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	clrf	s, c		; s = WAIT_START
	clrf	left, c
	clrf	sum, c
	clrf	frame_sum, c
	clrf	frame_sum+1, c
	clrf	tblptru, c
	movlw	low _stream
	movwf	tblptrl, c
	movlw	high _stream
	movwf	tblptrh, c
	movlw	STREAM
	movwf	count, c
byte:
	tblrd	*+		; b = stream[i], in TABLAT
	movf	s, w, c		; switch (s)
	bz	wait_start
	addlw	-LENGTH
	bz	length
	addlw	LENGTH - PAYLOAD
	bz	payload
check:
	movf	tablat, w, c	; if (b == sum)
	cpfseq	sum, c
	bra	check_bad
	incf	_good_frames, f, c
	movf	frame_sum, w, c	; payload_sum += frame_sum
	addwf	_payload_sum, f, c
	movf	frame_sum+1, w, c
	addwfc	_payload_sum+1, f, c
	clrf	s, c		; s = WAIT_START
	bra	next
check_bad:
	incf	_bad_frames, f, c
	clrf	s, c
	bra	next
wait_start:
	movlw	7Eh		; if (b == 0x7E) s = LENGTH
	cpfseq	tablat, c
	bra	next
	movlw	LENGTH
	movwf	s, c
	bra	next
length:
	clrf	sum, c		; sum = 0, frame_sum = 0
	clrf	frame_sum, c
	clrf	frame_sum+1, c
	movf	tablat, w, c	; left = b
	movwf	left, c
	movlw	PAYLOAD		; s = left ? PAYLOAD : CHECK
	btfsc	status, 2, c
	movlw	CHECK
	movwf	s, c
	bra	next
payload:
	movf	tablat, w, c	; sum += b, frame_sum += b
	addwf	sum, f, c
	addwf	frame_sum, f, c
	movlw	0
	addwfc	frame_sum+1, f, c
	decfsz	left, f, c	; if (--left == 0) s = CHECK
	bra	next
	movlw	CHECK
	movwf	s, c
next:
	decfsz	count, f, c
	bra	byte
	call	_bench_done
	goto	$

_bench_done:
	bra	$
