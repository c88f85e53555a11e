/* Wide character constants and wide string literals, each one token even
   where a macro L is defined: in code, in #if and in macro arguments and
   bodies. Wide characters are the 8-bit ones, so only their values are
   compared, never their sizes. */
#ifdef HOST
typedef __typeof__(L'a') wchar_t;  /* its stddef.h cannot be read with a 16-bit int */
#else
#include <stddef.h>
#endif

#define L 1
#if L'a' == 'a' && L'\377' == 255 && L == 1
#define IF_SEES_WIDE 1
#else
#define IF_SEES_WIDE 0
#endif
#define WIDE(x) L ## x
#define STR(x) #x
#define ID(x) x
#define TWICE(c) (c + c)
#define NOT_A_PARAMETER(L) L'n' + L

wchar_t ws[] = L"wide";
wchar_t *wp = L"xy" L"z";
const char *text = STR(L'q' L"r");

volatile unsigned char r[20];

void main(void)
{
	wchar_t c = L'\x80';

	r[0] = L'b';
	r[1] = L'\xff';
	r[2] = L;
	r[3] = IF_SEES_WIDE;
	r[4] = ws[1];
	r[5] = wp[2];
	r[6] = ID(L'c');
	r[7] = WIDE('d');
	r[8] = text[1];
	r[9] = text[5];
	r[10] = TWICE(L'\1');
	r[11] = L"abc"[2];
	r[12] = sizeof ws / sizeof ws[0];
	r[13] = ws[4];
	r[14] = c > L'a';
	r[15] = NOT_A_PARAMETER(2);
	switch (r[0]) {
	case L'a':
		r[16] = 1;
		break;
	case L'b':
		r[16] = 2;
		break;
	}
	r[17] = *wp;
	r[18] = L'\0' == 0;
	r[19] = text[0];
	for (;;)
		continue;
}
