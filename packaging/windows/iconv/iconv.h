/* A small iconv for the Windows build's poppler, whose C++ interface converts
   between UTF-8 and UTF-16 and needs nothing else (MinGW has no iconv). It
   keeps the POSIX contract: each call converts whole characters only, moves
   the four pointers and counts past what it converted, and stops with E2BIG,
   EILSEQ or EINVAL exactly where glibc's iconv would. */
#ifndef PAPYRN_ICONV_H
#define PAPYRN_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *iconv_t;

/* Opens a conversion between two of "UTF-8", "UTF-16LE" and "UTF-16BE" (any
   case; "UTF8" too). Returns (iconv_t)-1 with errno EINVAL for any other. */
iconv_t iconv_open(const char *tocode, const char *fromcode);

/* Converts from *inbuf into *outbuf. Returns 0 when the whole input was
   converted; else (size_t)-1 with errno E2BIG (no room for the next
   character), EILSEQ (an invalid sequence at *inbuf) or EINVAL (the input
   ends inside a character). A null inbuf or *inbuf resets the state, which
   these stateless encodings do not have. */
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);

/* Returns 0; -1 with errno EBADF for a descriptor iconv_open did not give. */
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
