// Downloads through a real HTTP client: byte ranges, streaming, types and dispositions.
#include "support/files_fixture.h"

namespace quillmere::testing {
namespace {

const std::string kDigits = "0123456789abcdefghij";  // 20 bytes

// One Range header case: the expected status, body and Content-Range, checked against the 20-byte
// kDigits file.
struct RangeCase {
  const char* label;
  const char* range;  // nullptr: no Range header
  int status;
  std::string body;
  // Empty where no Content-Range header is expected, since httplib's get_header_value returns an
  // empty string for an absent header.
  const char* content_range;
};

class DownloadRangeTest : public FilesTest, public ::testing::WithParamInterface<RangeCase> {};

// Writes kDigits and downloads it with the case's Range header. For 416 only the JSON error is
// checked, because no file bytes are sent.
TEST_P(DownloadRangeTest, ServesTheRequestedBytes) {
  const RangeCase& c = GetParam();
  fs::path file = sandbox_.write("root/data.bin", kDigits);
  httplib::Headers headers;
  if (c.range) headers.emplace("Range", c.range);
  auto res = download(file, headers);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  EXPECT_EQ(res->get_header_value("Content-Range"), c.content_range);
  if (c.status == 416) {
    EXPECT_TRUE(json_of(res).at("error").is_string());
    return;
  }
  EXPECT_EQ(res->body, c.body);
  // Content-Length must match the bytes actually sent, which is the slice length for 206.
  EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(c.body.size()));
  EXPECT_EQ(res->get_header_value("Accept-Ranges"), "bytes");
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, DownloadRangeTest,
    ::testing::Values(RangeCase{"none", nullptr, 200, kDigits, ""},
                      RangeCase{"middle", "bytes=2-5", 206, "2345", "bytes 2-5/20"},
                      RangeCase{"open_end", "bytes=15-", 206, "fghij", "bytes 15-19/20"},
                      RangeCase{"suffix", "bytes=-3", 206, "hij", "bytes 17-19/20"},
                      RangeCase{"suffix_longer_than_file", "bytes=-50", 206, kDigits, "bytes 0-19/20"},
                      RangeCase{"end_past_file", "bytes=18-99", 206, "ij", "bytes 18-19/20"},
                      RangeCase{"last_byte", "bytes=19-19", 206, "j", "bytes 19-19/20"},
                      RangeCase{"start_past_end", "bytes=20-", 416, "", "bytes */20"},
                      RangeCase{"empty_suffix", "bytes=-0", 416, "", "bytes */20"},
                      RangeCase{"several_ranges", "bytes=0-1,4-5", 200, kDigits, ""}),
    [](const auto& info) { return info.param.label; });

// A file of 3 MiB plus 17 bytes, large enough that both the whole download and the range are
// assembled from many reads.
TEST_F(FilesTest, LargeFilesStreamWholeAndInRanges) {
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // Bytes vary with position, so a chunk sent twice, dropped or out of place changes the body.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  fs::path file = sandbox_.write("root/big.bin", big);

  auto whole = download(file);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  // Compared inside EXPECT_TRUE so a mismatch prints only the size, not megabytes of data.
  EXPECT_TRUE(whole->body == big) << "whole body differs, size " << whole->body.size();

  // first is 65526 and last is 196613, so the range spans 131088 bytes.
  const size_t first = 65536 - 10, last = 3 * 65536 + 5;  // crosses read-chunk borders
  auto part = download(file, {{"Range", "bytes=" + std::to_string(first) + "-" + std::to_string(last)}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_TRUE(part->body == big.substr(first, last - first + 1));
}

// A file name with its expected Content-Type and the exact Content-Disposition value as sent.
struct TypeCase {
  const char* name;
  const char* content_type;
  const char* disposition;
};

class DownloadTypeTest : public FilesTest, public ::testing::WithParamInterface<TypeCase> {};

// Writes markup with a script under each name. It checks the type, the disposition read off the
// wire, and the nosniff and sandbox headers on the attachment.
TEST_P(DownloadTypeTest, SetsTypeAndDisposition) {
  const TypeCase& c = GetParam();
  fs::path file = sandbox_.write(fs::path("root") / c.name, "<script>alert(1)</script>");
  auto res = download(file);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), c.content_type);
  // httplib's client percent-decodes header values, so this one is read off the wire.
  EXPECT_EQ(raw_header("/api/download/" + encode_component(file.string()) + "?Authorization=" + token_,
                       "Content-Disposition"),
            c.disposition);
  EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "sandbox");
}

// Types follow the extension regardless of case. html and source files are sent as plain text, svg
// keeps its own type, and unknown extensions get octet-stream. In filename, quotes and each byte
// of é become _, so été is __t__. filename* percent-encodes space, %, ?, quote and UTF-8 bytes,
// but keeps + and #.
INSTANTIATE_TEST_SUITE_P(
    Names, DownloadTypeTest,
    ::testing::Values(
        TypeCase{"photo.JPG", "image/jpeg", "attachment; filename=\"photo.JPG\"; filename*=UTF-8''photo.JPG"},
        TypeCase{"page.html", "text/plain; charset=utf-8",
                 "attachment; filename=\"page.html\"; filename*=UTF-8''page.html"},
        TypeCase{"drawing.svg", "image/svg+xml",
                 "attachment; filename=\"drawing.svg\"; filename*=UTF-8''drawing.svg"},
        TypeCase{"report.pdf", "application/pdf",
                 "attachment; filename=\"report.pdf\"; filename*=UTF-8''report.pdf"},
        TypeCase{"clip.mp4", "video/mp4", "attachment; filename=\"clip.mp4\"; filename*=UTF-8''clip.mp4"},
        TypeCase{"main.cpp", "text/plain; charset=utf-8",
                 "attachment; filename=\"main.cpp\"; filename*=UTF-8''main.cpp"},
        TypeCase{"Makefile", "text/plain; charset=utf-8",
                 "attachment; filename=\"Makefile\"; filename*=UTF-8''Makefile"},
        TypeCase{"100% sure? a+b.TXT", "text/plain; charset=utf-8",
                 "attachment; filename=\"100% sure? a+b.TXT\"; filename*=UTF-8''100%25%20sure%3F%20a+b.TXT"},
        TypeCase{"blob.xyz", "application/octet-stream",
                 "attachment; filename=\"blob.xyz\"; filename*=UTF-8''blob.xyz"},
        TypeCase{"say \"hi\" \xC3\xA9t\xC3\xA9 #1.txt", "text/plain; charset=utf-8",
                 "attachment; filename=\"say _hi_ __t__ #1.txt\"; "
                 "filename*=UTF-8''say%20%22hi%22%20%C3%A9t%C3%A9%20#1.txt"}));

// With inline=1, pdf, images, video, text, html and xml are shown inline and have no
// Content-Security-Policy. svg and unknown types stay attachments and keep it. nosniff is sent in
// every case.
TEST_F(FilesTest, InlineViewIsOfferedForPassiveTypesOnly) {
  struct Case {
    const char* name;
    bool shown_inline;
  };
  for (const Case& c : {Case{"report.pdf", true}, Case{"photo.png", true}, Case{"clip.webm", true},
                        Case{"notes.txt", true}, Case{"page.html", true},  // served as plain text
                        Case{"drawing.svg", false}, Case{"data.xml", true}, Case{"blob.xyz", false}}) {
    fs::path file = sandbox_.write(fs::path("root") / c.name, "x");
    auto res = client().Get("/api/download/" + encode_component(file.string()) +
                            "?Authorization=" + token_ + "&inline=1");
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, 200) << c.name;
    EXPECT_EQ(res->get_header_value("Content-Disposition").starts_with("inline;"), c.shown_inline) << c.name;
    EXPECT_EQ(res->has_header("Content-Security-Policy"), !c.shown_inline) << c.name;
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
  }
}

// A folder cannot be downloaded and gets 400 with an error, while an empty file is a plain 200
// with an empty body.
TEST_F(FilesTest, FoldersAndEmptyFilesDownload) {
  sandbox_.mkdir("root/sub");
  auto folder = download(root_ / "sub");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->status, 400);
  EXPECT_TRUE(json_of(folder).at("error").is_string());

  auto empty = download(sandbox_.write("root/empty.txt", ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "");
}

}  // namespace
}  // namespace quillmere::testing
