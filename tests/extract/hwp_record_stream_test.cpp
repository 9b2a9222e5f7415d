// Records off a section's stream, stored or inflated as they are read: the
// same headers and data either way wherever the window cuts them, data in
// pieces no larger than the window, records past the stream and cut deflate
// streams corrupt.
#include "extract/hwp_record_stream.hpp"

#include <gtest/gtest.h>

#include "extract/format.hpp"
#include "support/document_fixtures.hpp"

namespace dashboard::extract {
namespace {

using testing::hwp_record;

// One record with its pieces joined, so that it can be compared with what next_record gives for
// the same bytes.
struct Read {
  HwpRecordHeader header;
  std::string data;
};

// Takes each record to its end: an empty piece means the record has no more data, so a record of
// size 0 skips the inner loop and keeps an empty string. largest_piece is only ever raised, so the
// caller must set it to 0 first.
std::vector<Read> read_all(RecordStream& records, std::size_t* largest_piece = nullptr) {
  std::vector<Read> out;
  HwpRecordHeader header;
  while (records.next(header)) {
    Read r{header, {}};
    for (std::string_view piece = records.data_piece(); !piece.empty(); piece = records.data_piece()) {
      if (largest_piece) *largest_piece = std::max(*largest_piece, piece.size());
      r.data += piece;
    }
    out.push_back(std::move(r));
  }
  return out;
}

TEST(RecordStream, StoredAndInflatedGiveTheSameRecords) {
  std::string big;
  // 200,000 bytes are more than three windows of 64 KiB. The letters repeat every 23 bytes, which
  // does not divide 65,536 (9 are left over), so a window read twice in place of the next would
  // show as wrong letters.
  for (int i = 0; i < 200'000; ++i) big += static_cast<char>('a' + i % 23);
  std::string stream = hwp_record(66, 0, "abc") + hwp_record(67, 1, big) + hwp_record(71, 1023, "");
  // Small records enough to cross the window's end many times, headers too.
  for (int i = 0; i < 30'000; ++i) stream += hwp_record(68, 2, std::to_string(i));
  const std::string deflated = testing::deflate_raw(stream);

  // next_record, which works on the whole stream in memory, gives the records that both readings
  // must match.
  std::vector<HwpRecord> expected;
  std::string_view rest = stream;
  for (HwpRecord r; next_record(rest, r);) expected.push_back(r);

  for (bool compressed : {false, true}) {
    Budget budget{Limits{}};
    RecordStream records(compressed ? deflated : stream, compressed, budget, "BodyText/Section0");
    std::size_t largest = 0;
    std::vector<Read> got = read_all(records, &largest);
    // The loop below indexes expected by got's size, so a difference in count has to stop the test
    // here.
    ASSERT_EQ(got.size(), expected.size()) << compressed;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].header.tag, expected[i].tag) << compressed << " record " << i;
      ASSERT_EQ(got[i].header.level, expected[i].level) << compressed << " record " << i;
      ASSERT_EQ(got[i].data, expected[i].data) << compressed << " record " << i;
    }
    if (compressed) {
      EXPECT_LE(largest, 64u * 1024) << "the data comes in pieces of the window";
    }
  }
}

TEST(RecordStream, DataNotTakenIsPassedOver) {
  const std::string stream = hwp_record(67, 0, std::string(300'000, 'x')) + hwp_record(66, 0, "next");
  const std::string deflated = testing::deflate_raw(stream);
  for (bool compressed : {false, true}) {
    Budget budget{Limits{}};
    RecordStream records(compressed ? deflated : stream, compressed, budget, "BodyText/Section0");
    HwpRecordHeader header;
    ASSERT_TRUE(records.next(header));
    EXPECT_EQ(header.size, 300'000u);
    // Takes one piece and leaves the rest. Inflated, a piece is at most 65,536 bytes, so at least
    // 234,464 of the 300,000 are still to be passed over by next.
    records.data_piece();
    ASSERT_TRUE(records.next(header));
    // A skip that was a byte out would read a header from the wrong bytes and give another tag.
    EXPECT_EQ(header.tag, 66);
    EXPECT_EQ(records.data_piece(), "next");
    EXPECT_FALSE(records.next(header));
  }
}

TEST(RecordStream, WhatRunsPastTheStreamIsCorrupt) {
  // The first case promises six bytes and keeps four after its header. In the second, 5000 does
  // not fit the 12-bit size, so four more bytes hold it, and two of them are cut. The last claims
  // 4,294,967,295 bytes with three present; adding that to a 32-bit position would wrap round and
  // could pass a bounds check.
  const struct {
    const char* what;
    std::string stream;
    const char* detail;
  } cases[] = {
      {"data cut", hwp_record(67, 0, "abcdef").substr(0, 8), "레코드 크기가 스트림을 넘습니다"},
      {"extended size cut", hwp_record(67, 0, std::string(5000, 'x')).substr(0, 6), "레코드 머리글이 잘렸습니다"},
      {"header cut", hwp_record(66, 0, "ab") + std::string("\x43\x00\x00", 3), "레코드 머리글이 잘렸습니다"},
      {"extended size of 4 GiB", std::string("\x43\x00\xF0\xFF\xFF\xFF\xFF\xFF", 8) + "abc", "레코드 크기가 스트림을 넘습니다"},
  };
  for (const auto& c : cases) {
    for (bool compressed : {false, true}) {
      Budget budget{Limits{}};
      // The deflate stream itself is whole and only the records inside it are cut, so both
      // readings must give the record's reason, not one about the compression.
      const std::string deflated = testing::deflate_raw(c.stream);
      RecordStream records(compressed ? deflated : c.stream, compressed, budget, "BodyText/Section0");
      try {
        read_all(records);
        ADD_FAILURE() << c.what << (compressed ? ", inflated" : ", stored") << ": read without complaint";
      } catch (const Failure& f) {
        EXPECT_EQ(f.reason, "파일이 손상되었습니다 (" + std::string(c.detail) + ")") << c.what << ", " << compressed;
      }
    }
  }
}

TEST(RecordStream, ADeflateStreamCutShortOrBrokenIsCorrupt) {
  const std::string stream = hwp_record(67, 0, std::string(100'000, 'x'));
  std::string cut = testing::deflate_raw(stream);
  cut.resize(cut.size() / 2);
  // The two cases must keep their reasons apart: input that runs out, and input that can't be
  // deflate. In 0xFF the lowest bit marks a last block and the next two, both set, are the
  // reserved type.
  const struct {
    const char* what;
    std::string deflated;
    const char* reason;
  } cases[] = {
      {"cut", cut, "파일이 손상되었습니다 (BodyText/Section0: 압축 데이터가 중간에 끝납니다)"},
      {"a block of the reserved type", "\xFF\xFF\xFF\xFF", "파일이 손상되었습니다 (BodyText/Section0: 압축을 풀 수 없습니다)"},
  };
  for (const auto& c : cases) {
    Budget budget{Limits{}};
    RecordStream records(c.deflated, true, budget, "BodyText/Section0");
    try {
      read_all(records);
      ADD_FAILURE() << c.what << ": read without complaint";
    } catch (const Failure& f) {
      EXPECT_EQ(f.reason, c.reason) << c.what;
    }
  }
}

}  // namespace
}  // namespace dashboard::extract
