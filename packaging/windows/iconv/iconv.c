/* The conversions of iconv.h: each character is decoded from the input
   encoding to a code point and encoded again, and the caller's pointers move
   only past whole characters, so an error leaves them at the character that
   could not be converted. Descriptors point into a constant table: opening
   allocates nothing and a descriptor may be used from any thread. */
#include "iconv.h"

#include <errno.h>
#include <stdint.h>

enum encoding { UTF8, UTF16LE, UTF16BE, ENCODINGS };

struct conversion {
  enum encoding from;
  enum encoding to;
};

static const struct conversion CONVERSIONS[ENCODINGS][ENCODINGS] = {
    {{UTF8, UTF8}, {UTF8, UTF16LE}, {UTF8, UTF16BE}},
    {{UTF16LE, UTF8}, {UTF16LE, UTF16LE}, {UTF16LE, UTF16BE}},
    {{UTF16BE, UTF8}, {UTF16BE, UTF16LE}, {UTF16BE, UTF16BE}},
};

static const struct {
  const char *name;
  enum encoding encoding;
} NAMES[] = {{"UTF-8", UTF8}, {"UTF8", UTF8}, {"UTF-16LE", UTF16LE}, {"UTF-16BE", UTF16BE}};

static int same_name(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 'a' + 'A') : *a;
    if (x != *b) return 0;
  }
  return *a == *b;
}

static int encoding_named(const char *name, enum encoding *out) {
  size_t i;
  if (name == NULL) return 0;
  for (i = 0; i < sizeof NAMES / sizeof NAMES[0]; ++i) {
    if (same_name(name, NAMES[i].name)) {
      *out = NAMES[i].encoding;
      return 1;
    }
  }
  return 0;
}

/* The table entry `cd` stands for, or NULL when it is none (compared as
   integers: a foreign pointer may point into any object). */
static const struct conversion *descriptor(iconv_t cd) {
  uintptr_t at = (uintptr_t)cd, first = (uintptr_t)&CONVERSIONS[0][0];
  if (at < first || at >= first + sizeof CONVERSIONS || (at - first) % sizeof(struct conversion) != 0) return NULL;
  return (const struct conversion *)cd;
}

iconv_t iconv_open(const char *tocode, const char *fromcode) {
  enum encoding from, to;
  if (!encoding_named(fromcode, &from) || !encoding_named(tocode, &to)) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  return (iconv_t)&CONVERSIONS[from][to];
}

int iconv_close(iconv_t cd) {
  if (descriptor(cd) == NULL) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

/* Decoding returns the bytes the character took, or one of these. */
#define INCOMPLETE ((size_t)-1)
#define INVALID ((size_t)-2)

/* Strict UTF-8 (RFC 3629): no overlong form, no surrogate, nothing above
   U+10FFFF. Input that ends inside a sequence is INCOMPLETE while every byte
   after the lead is a continuation byte, whatever a complete one would be:
   glibc's rule, which also counts the old five- and six-byte leads. */
static size_t decode_utf8(const unsigned char *in, size_t left, uint32_t *cp) {
  unsigned char b = in[0];
  size_t need, i;
  unsigned char low = 0x80, high = 0xBF; /* the range of the second byte */
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  if (b < 0xC2 || b > 0xFD) return INVALID;
  need = b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : b < 0xFC ? 5 : 6;
  if (left < need) {
    for (i = 1; i < left; ++i) {
      if (in[i] < 0x80 || in[i] > 0xBF) return INVALID;
    }
    return INCOMPLETE;
  }
  if (b > 0xF4) return INVALID;
  if (b == 0xE0) low = 0xA0;
  if (b == 0xED) high = 0x9F;
  if (b == 0xF0) low = 0x90;
  if (b == 0xF4) high = 0x8F;
  *cp = b & (0x7Fu >> need);
  for (i = 1; i < need; ++i) {
    if (in[i] < (i == 1 ? low : 0x80) || in[i] > (i == 1 ? high : 0xBF)) return INVALID;
    *cp = (*cp << 6) | (in[i] & 0x3Fu);
  }
  return need;
}

static uint32_t unit16(const unsigned char *in, int big_endian) {
  return big_endian ? (uint32_t)in[0] << 8 | in[1] : (uint32_t)in[1] << 8 | in[0];
}

static size_t decode_utf16(const unsigned char *in, size_t left, int big_endian, uint32_t *cp) {
  uint32_t first, second;
  if (left < 2) return INCOMPLETE;
  first = unit16(in, big_endian);
  if (first < 0xD800 || first > 0xDFFF) {
    *cp = first;
    return 2;
  }
  if (first > 0xDBFF) return INVALID;
  if (left < 4) return INCOMPLETE;
  second = unit16(in + 2, big_endian);
  if (second < 0xDC00 || second > 0xDFFF) return INVALID;
  *cp = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  return 4;
}

/* Returns the bytes written, or 0 when `room` is too small. */
static size_t encode_utf8(uint32_t cp, unsigned char *out, size_t room) {
  if (cp < 0x80) {
    if (room < 1) return 0;
    out[0] = (unsigned char)cp;
    return 1;
  }
  if (cp < 0x800) {
    if (room < 2) return 0;
    out[0] = (unsigned char)(0xC0 | cp >> 6);
    out[1] = (unsigned char)(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    if (room < 3) return 0;
    out[0] = (unsigned char)(0xE0 | cp >> 12);
    out[1] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
    out[2] = (unsigned char)(0x80 | (cp & 0x3F));
    return 3;
  }
  if (room < 4) return 0;
  out[0] = (unsigned char)(0xF0 | cp >> 18);
  out[1] = (unsigned char)(0x80 | (cp >> 12 & 0x3F));
  out[2] = (unsigned char)(0x80 | (cp >> 6 & 0x3F));
  out[3] = (unsigned char)(0x80 | (cp & 0x3F));
  return 4;
}

static void put16(uint32_t unit, unsigned char *out, int big_endian) {
  out[big_endian ? 0 : 1] = (unsigned char)(unit >> 8);
  out[big_endian ? 1 : 0] = (unsigned char)(unit & 0xFF);
}

static size_t encode_utf16(uint32_t cp, unsigned char *out, size_t room, int big_endian) {
  if (cp < 0x10000) {
    if (room < 2) return 0;
    put16(cp, out, big_endian);
    return 2;
  }
  if (room < 4) return 0;
  put16(0xD800 + ((cp - 0x10000) >> 10), out, big_endian);
  put16(0xDC00 + ((cp - 0x10000) & 0x3FF), out + 2, big_endian);
  return 4;
}

size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft) {
  const struct conversion *c = descriptor(cd);
  if (c == NULL) {
    errno = EBADF;
    return (size_t)-1;
  }
  if (inbuf == NULL || *inbuf == NULL) return 0;
  while (*inbytesleft > 0) {
    const unsigned char *in = (const unsigned char *)*inbuf;
    uint32_t cp = 0;
    size_t used = c->from == UTF8 ? decode_utf8(in, *inbytesleft, &cp)
                                  : decode_utf16(in, *inbytesleft, c->from == UTF16BE, &cp);
    size_t written;
    if (used == INCOMPLETE || used == INVALID) {
      errno = used == INCOMPLETE ? EINVAL : EILSEQ;
      return (size_t)-1;
    }
    written = c->to == UTF8 ? encode_utf8(cp, (unsigned char *)*outbuf, *outbytesleft)
                            : encode_utf16(cp, (unsigned char *)*outbuf, *outbytesleft, c->to == UTF16BE);
    if (written == 0) {
      errno = E2BIG;
      return (size_t)-1;
    }
    *inbuf += used;
    *inbytesleft -= used;
    *outbuf += written;
    *outbytesleft -= written;
  }
  return 0;
}
