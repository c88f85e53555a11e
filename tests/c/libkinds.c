/* The string and general-utility functions of the C library called with
   their pointers into RAM and into program memory, each in turn: a chip
   whose pointers to const take three bytes and pointers to RAM two
   converts and compares the two kinds inside strchr, strtol, memmove and
   their kin. Each check counts in passed; first_bad names the first that
   failed (0: none). */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

volatile unsigned char passed, first_bad;
static unsigned char checked;

/* Checks are numbered from 1 in the order they are called. first_bad is set only while it is still
   0, so it keeps the number of the first failure. */
static void check(int ok)
{
	checked++;
	if (ok)
		passed++;
	else if (!first_bad)
		first_bad = checked;
}

const char rom[] = "12.5e1 abc,def";
char ram[] = "12.5e1 abc,def";
/* The sorted form of "gcae" that tables() checks for; it is also a key set in program memory for
   strcspn and strpbrk. */
const char rom_keys[] = "aceg";
char work[24];
char *end;
const char *found;

static int by_char(const void *a, const void *b)
{
	return *(const char *)a - *(const char *)b;
}

static void blocks(void)
{
	check(memcpy(work, rom, 4) == work && memcmp(work, "12.5", 4) == 0);
	check(memcpy(work + 4, ram + 4, 3) == work + 4 && memcmp(work, "12.5e1 ", 7) == 0);
	check(memmove(work, rom + 7, 3) == work && memcmp(work, "abc", 3) == 0);
	strcpy(work, "abcdef");
	/* The copies overlap: moving four bytes right by one turns "abcdef" into "aabcdf", and then
	   moving four bytes left by two gives "bcdfdf". */
	check(memmove(work + 1, work, 4) == work + 1 && strcmp(work, "aabcdf") == 0);
	check(memmove(work, work + 2, 4) == work && strcmp(work, "bcdfdf") == 0);
	check(memset(work, 'x', 3) == work && strcmp(work, "xxxfdf") == 0);
	/* sizeof ram counts the terminator, so all 15 bytes are compared. */
	check(memcmp(ram, rom, sizeof ram) == 0 && memcmp(rom, "12.6", 4) < 0 && memcmp(ram, "12.4", 4) > 0);
	check(memchr(ram, ',', sizeof ram) == ram + 10 && memchr(ram, 'z', sizeof ram) == 0);
	check(memchr(rom, ',', sizeof rom) == rom + 10 && memchr(rom, 'z', sizeof rom) == 0);
}

static void copies(void)
{
	check(strcpy(work, rom) == work && strcmp(work, ram) == 0);
	/* Five bytes of a longer source get no terminator, so work[5] keeps the '1' that copying rom
	   left there. */
	check(strncpy(work, ram + 7, 5) == work && memcmp(work, "abc,d", 5) == 0 && work[5] == '1');
	strcpy(work, "ab");
	check(strcat(work, rom + 11) == work && strcmp(work, "abdef") == 0);
	check(strncat(work, ram, 2) == work && strcmp(work, "abdef12") == 0);
	check(strxfrm(work, rom, sizeof work) == strlen(rom) && strcmp(work, ram) == 0);
}

static void comparisons(void)
{
	check(strcmp(ram, rom) == 0 && strcmp(rom, "12.5e2") < 0 && strcmp("12.5e0", ram) < 0);
	check(strncmp(rom, "12.5x", 4) == 0 && strncmp(ram, "12.5x", 5) < 0);
	check(strcoll(rom, ram) == 0 && strcoll(ram, "2") < 0);
}

static void searches(void)
{
	check(strchr(ram, ',') == ram + 10 && strchr(ram, 'z') == 0 && strchr(ram, 0) == ram + 14);
	check(strchr(rom, ',') == rom + 10 && strchr(rom, 'z') == 0 && *strchr(rom, 'd') == 'd');
	check(strrchr(ram, 'e') == ram + 12 && strrchr(ram, 'z') == 0);
	check(strrchr(rom, 'e') == rom + 12 && strrchr(rom, '1') == rom + 5);
	/* In "12.5e1 abc,def" the 'e' at index 4 ends both the span of digits and dots and the run
	   before any letter of "aceg". */
	check(strspn(ram, "0123456789.") == 4 && strspn(rom, ram) == 14 && strspn(rom, "") == 0);
	check(strcspn(ram, rom_keys) == 4 && strcspn(rom, ",") == 10 && strcspn(ram, "z") == 14);
	check(strpbrk(ram, rom_keys) == ram + 4 && strpbrk(ram, "z") == 0);
	check(strpbrk(rom, ",.") == rom + 2 && strpbrk(rom, "xyz") == 0);
	check(strstr(ram, "abc") == ram + 7 && strstr(ram, "abd") == 0 && strstr(ram, "") == ram);
	check(strstr(rom, "def") == rom + 11 && strstr(rom, ram + 7) == rom + 7 && strstr(rom, "fg") == 0);
	found = strstr(rom, "c,");
	check(found == rom + 9 && found[2] == 'd');
	check(strlen(ram) == 14 && strlen(rom + 3) == 11 && strlen("") == 0);
	strcpy(work, "a,b;;c");
	/* rom + 10 is ",def", so ',', 'd', 'e' and 'f' all separate, and the first token is "a". The
	   later calls carry on in work and give "b", then "c", then null. */
	check(strcmp(strtok(work, rom + 10), "a") == 0 && strcmp(strtok(0, ";,"), "b") == 0);
	check(strcmp(strtok(0, ";"), "c") == 0 && strtok(0, ";") == 0);
	check(strerror(ERANGE) != 0 && strerror(0) != 0);
}

static void numbers(void)
{
	check(atoi(rom) == 12 && atoi(ram + 3) == 5 && atol(rom + 5) == 1);
	check(strtol(ram, &end, 10) == 12 && end == ram + 2);
	/* Base 16 reads "abc" as 0xabc and stops at the ','. */
	check(strtol(rom + 7, &end, 16) == 0xabc && end == (char *)rom + 10);
	check(strtol(rom + 7, 0, 10) == 0 && strtol(ram + 3, &end, 0) == 5 && *end == 'e');
	/* Base 8 reads "12" as 10 and stops at the '.'. */
	check(strtoul(rom, &end, 8) == 10 && end == (char *)rom + 2 && strtoul(ram + 11, &end, 16) == 0xdef);
	/* "12.5e1" reads as 125 and ends at the space at index 6; from ram + 1, "2.5e1" reads as 25. */
	check(strtod(rom, &end) == 125.0 && end == (char *)rom + 6);
	check(strtod(ram + 1, &end) == 25.0 && end == ram + 6 && atof(rom + 2) == 5.0);
	/* errno is cleared first, so any ERANGE seen comes from this overflow, which returns the
	   largest long and consumes every digit. */
	errno = 0;
	check(strtol("99999999999", &end, 10) == 0x7FFFFFFFL && errno == ERANGE && *end == 0);
}

static void tables(void)
{
	strcpy(work, "gcae");
	qsort(work, 4, 1, by_char);
	check(strcmp(work, rom_keys) == 0);
	/* rom + 7 is 'a' and ram + 9 is 'c', found at work and work + 1; rom + 12 is 'e', found at
	   index 2 of rom_keys. */
	check(bsearch(rom + 7, work, 4, 1, by_char) == work);
	check(bsearch(ram + 9, work, 4, 1, by_char) == work + 1);
	check(bsearch(rom + 12, rom_keys, 4, 1, by_char) == rom_keys + 2 && bsearch("b", rom_keys, 4, 1, by_char) == 0);
}

void main(void)
{
	blocks();
	copies();
	comparisons();
	searches();
	numbers();
	tables();
	for (;;)
		continue;
}
