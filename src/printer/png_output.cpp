#include "printer/png_output.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/fd_io.h"
#include "platform/file_replace.h"
#include "printer/output_file.h"

namespace printer {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Rows go unfiltered: the bytes of a 1-bit row are no gradient to predict,
// and a row that repeats the one above is found by the matches as well.
constexpr std::uint8_t kFilterNone = 0;
// The zlib stream's header: deflate with a 32 KiB window.
constexpr std::array<std::uint8_t, 2> kZlibHeader = {0x78, 0x01};
constexpr int kWindowBits = 15;
constexpr std::size_t kWindow = std::size_t{1} << kWindowBits;
constexpr int kMemoryLevel = 9;
// Ink rows: level 3 finds the rows that repeat the row above (a dot is a
// disc of several rows) at a third of the default level's cost, for files
// up to twice as large on pages full of text.
constexpr int kLevel = 3;
constexpr int kStrategy = Z_DEFAULT_STRATEGY;
// Runs of blank rows are spliced from ready-made runs of 1, 2, 4 ... rows.
constexpr int kBlankPowers = 7;
constexpr std::size_t kOutputStep = 1 << 16;

// A byte of the raster as a byte of a 1-bit grey PNG row: the first pixel in
// the most significant bit, white 1 and ink 0. In the raster's own layout a
// little-endian word holds its first pixel in its lowest bit.
constexpr std::array<std::uint8_t, 256> BuildPngBytes() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // On a little-endian machine 0x01, ink in the first pixel, is reversed to 0x80 and inverted
      // to 0x7f.
      if ((b & (1 << bit)) != 0) reversed |= 0x80 >> bit;
    }
    const int msbFirst = std::endian::native == std::endian::little ? reversed : b;
    table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(~msbFirst & 0xff);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kPngBytes = BuildPngBytes();

std::size_t RowBytes(const PageImage& page) { return (static_cast<std::size_t>(page.width) + 7) / 8; }

bool BlankRow(const PageImage& page, int y) {
  if (y < page.firstInkRow || y >= page.endInkRow) return true;
  const std::uint8_t* row = page.bits + static_cast<std::ptrdiff_t>(y) * page.stride;
  for (std::size_t i = 0; i < RowBytes(page); ++i) {
    if (row[i] != 0) return false;
  }
  return true;
}

// A PNG row: the filter byte, then the pixels.
void ToPngRow(const PageImage& page, int y, std::uint8_t* out) {
  out[0] = kFilterNone;
  if (y < page.firstInkRow || y >= page.endInkRow) {
    std::memset(out + 1, 0xff, RowBytes(page));
    return;
  }
  const std::uint8_t* row = page.bits + static_cast<std::ptrdiff_t>(y) * page.stride;
  for (std::size_t i = 0; i < RowBytes(page); ++i) out[i + 1] = kPngBytes[row[i]];
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::uint8_t* data, std::size_t length) {
  PutBigEndian(out, static_cast<std::uint32_t>(length));
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data, data + length);
  const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Raw deflate into a growing buffer.
class Deflater {
 public:
  Deflater() { ok_ = deflateInit2(&z_, kLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel, kStrategy) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // flush: Z_NO_FLUSH, Z_FULL_FLUSH or Z_FINISH. The output goes through a
  // buffer of its own: growing `out` by a step for every row would clear
  // the step each time, at many times the cost of compressing the row.
  bool Put(const std::uint8_t* data, std::size_t length, int flush, std::vector<std::uint8_t>& out) {
    if (!ok_) return false;
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(length);
    for (;;) {
      z_.next_out = buffer_.data();
      z_.avail_out = static_cast<uInt>(buffer_.size());
      const int result = deflate(&z_, flush);
      out.insert(out.end(), buffer_.data(), buffer_.data() + (buffer_.size() - z_.avail_out));
      if (result == Z_STREAM_END) return true;
      if (result != Z_OK && result != Z_BUF_ERROR) return ok_ = false;
      if (z_.avail_in == 0 && z_.avail_out != 0) return true;
    }
  }

 private:
  z_stream z_{};
  bool ok_ = false;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kOutputStep);
};

// A run of 2^k blank rows as deflate blocks that refer to nothing before
// them and end on a byte: a full flush guarantees both, so they can be put
// between the blocks of any stream that was flushed the same way.
bool MakeBlankRuns(PngWork& work, std::size_t rowBytes) {
  if (work.blankRowBytes == rowBytes) return true;
  work.blankRuns.clear();
  std::vector<std::uint8_t> rows;
  for (int k = 0; k < kBlankPowers; ++k) {
    rows.clear();
    for (int r = 0; r < (1 << k); ++r) {
      rows.push_back(kFilterNone);
      rows.insert(rows.end(), rowBytes, 0xff);
    }
    PngWork::BlankRun run;
    Deflater deflater;
    if (!deflater.Put(rows.data(), rows.size(), Z_FULL_FLUSH, run.blocks)) return false;
    run.length = rows.size();
    run.adler = adler32(adler32(0, nullptr, 0), rows.data(), static_cast<uInt>(rows.size()));
    work.blankRuns.push_back(std::move(run));
  }
  work.blankRowBytes = rowBytes;
  return true;
}

// The image data: rows with ink are compressed as they come; before a long
// run of blank rows the stream is fully flushed and the ready-made runs
// follow, so blank paper costs a copy of a few bytes a row.
bool Compress(const PageImage& page, PngWork& work) {
  const std::size_t rowBytes = RowBytes(page);
  if (!MakeBlankRuns(work, rowBytes)) return false;
  std::vector<std::uint8_t>& row = work.row;
  std::vector<std::uint8_t>& idat = work.idat;
  row.resize(rowBytes + 1);
  idat.assign(kZlibHeader.begin(), kZlibHeader.end());
  Deflater deflater;
  uLong adler = adler32(0, nullptr, 0);
  bool fed = false;  // rows compressed since the last flush
  const auto compress = [&](int y) {
    ToPngRow(page, y, row.data());
    adler = adler32(adler, row.data(), static_cast<uInt>(row.size()));
    fed = true;
    return deflater.Put(row.data(), row.size(), Z_NO_FLUSH, idat);
  };
  for (int y = 0; y < page.height;) {
    int blank = 0;
    while (y + blank < page.height && BlankRow(page, y + blank)) ++blank;
    // Matches reach back one window at most: a shorter gap goes through the
    // compressor, so that a line can still refer to the one above it.
    if (blank == 0 || (fed && blank * row.size() < kWindow)) {
      for (const int end = y + std::max(blank, 1); y < end; ++y) {
        if (!compress(y)) return false;
      }
      continue;
    }
    y += blank;
    if (fed && !deflater.Put(nullptr, 0, Z_FULL_FLUSH, idat)) return false;
    fed = false;
    for (int k = kBlankPowers - 1; k >= 0; --k) {
      const PngWork::BlankRun& run = work.blankRuns[static_cast<std::size_t>(k)];
      for (; blank >= (1 << k); blank -= 1 << k) {
        idat.insert(idat.end(), run.blocks.begin(), run.blocks.end());
        adler = adler32_combine(adler, run.adler, static_cast<z_off_t>(run.length));
      }
    }
  }
  if (!deflater.Put(nullptr, 0, Z_FINISH, idat)) return false;
  PutBigEndian(idat, static_cast<std::uint32_t>(adler));
  return true;
}

// The page as a whole PNG file in work.file; false when zlib fails.
bool Encode(const PageImage& page, PngWork& work) {
  if (!Compress(page, work)) return false;
  std::vector<std::uint8_t>& file = work.file;
  file.assign(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(page.width));
  PutBigEndian(header, static_cast<std::uint32_t>(page.height));
  // 1 bit a pixel, grey, deflate, adaptive filtering, not interlaced.
  header.insert(header.end(), {1, 0, 0, 0, 0});
  PutChunk(file, "IHDR", header.data(), header.size());
  std::vector<std::uint8_t> physical;
  const auto perMetre = static_cast<std::uint32_t>(page.dpi * 10000 / 254);
  PutBigEndian(physical, perMetre);
  PutBigEndian(physical, perMetre);
  physical.push_back(1);  // the unit is the metre
  PutChunk(file, "pHYs", physical.data(), physical.size());
  PutChunk(file, "IDAT", work.idat.data(), work.idat.size());
  PutChunk(file, "IEND", nullptr, 0);
  return true;
}

// The bytes of a held page, read from where they stand.
bool ReadHeld(int held, off_t offset, std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = pread(held, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// A page file replaced whole, as every file this system saves: through a
// symbolic link into the file it names.
bool ReplacePage(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& error) {
  const auto target = platform::FinalLinkTarget(name);
  if (!target) {
    error = name + ": " + std::strerror(ELOOP);
    return false;
  }
  platform::ReplaceOptions options;
  options.newFileMode = platform::UmaskedFileMode();
  const platform::ReplaceResult result = platform::ReplaceFile(*target, bytes, options);
  if (result.Done()) return true;
  const bool device = result.step == platform::ReplaceStep::kNotRegular && result.error == EINVAL;
  error = name + ": " + (device ? std::string("not a regular file") : std::strerror(result.error));
  return false;
}

}  // namespace

std::string PageFileName(const std::string& pattern, int n) {
  // Only the first "%d" counts: "page-%d.png" with 3 gives "page-3.png".
  const std::size_t at = pattern.find("%d");
  if (at == std::string::npos) return NumberedName(pattern, n);
  return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

bool EncodePng(const PageImage& page, PngWork& work, std::string& error) {
  if (page.width <= 0 || page.height <= 0) {
    error = "the page is less than a pixel high";
    return false;
  }
  if (!Encode(page, work)) {
    error = "the image could not be compressed";
    return false;
  }
  return true;
}

bool WritePng(const PageImage& page, const std::string& name, PngWork& work, std::string& error) {
  if (!EncodePng(page, work, error)) {
    error = name + ": " + error;
    return false;
  }
  return ReplacePage(name, work.file, error);
}

PngOutput::~PngOutput() {
  if (held_ >= 0) close(held_);
}

bool PngOutput::WritePage(const PageImage& page) {
  const std::string name = PageFileName(pattern_, static_cast<int>(pages_.size()) + 1);
  if (!error_.empty()) return false;
  if (held_ < 0 && (held_ = CreateHeldFile(error_)) < 0) return false;
  if (!EncodePng(page, work_, error_)) {
    error_ = name + ": " + error_;
    return false;
  }
  if (!platform::WriteFully(held_, work_.file.data(), work_.file.size())) {
    error_ = name + ": " + std::strerror(errno);
    return false;
  }
  pages_.push_back({heldEnd_, work_.file.size()});
  heldEnd_ += static_cast<off_t>(work_.file.size());
  return true;
}

bool PngOutput::Commit() {
  if (!error_.empty()) return false;
  std::vector<std::uint8_t>& bytes = work_.file;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    const std::string name = PageFileName(pattern_, static_cast<int>(i) + 1);
    bytes.resize(pages_[i].length);
    if (!ReadHeld(held_, pages_[i].offset, bytes)) {
      error_ = name + ": " + std::strerror(errno);
      return false;
    }
    if (!ReplacePage(name, bytes, error_)) return false;
  }
  return true;
}

}  // namespace printer
