// Distribution documents (배포용): each ViewText section begins with a
// DISTRIBUTE_DOC_DATA record of 256 bytes, scrambled with the sequence of the
// C runtime's rand() seeded by its first four bytes; unscrambled it holds the
// AES-128 key of the rest of the stream. The key travels with the document,
// so reading it needs no secret: the "no copy" setting is the viewer's policy.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace dashboard::extract {

// The 256 bytes of distribution data unscrambled in place.
void unscramble_distribution_data(std::array<unsigned char, 256>& data);

// The section's records after the distribution record, decrypted (still
// compressed when the document is). Throws Failure (corrupt) when the stream
// does not begin with the distribution record.
std::string decrypt_distribution_section(std::string_view stream);

}  // namespace dashboard::extract
