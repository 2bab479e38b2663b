// The control record: whatever 275 bytes a file holds, decoding, encoding and
// decoding again reaches a fixed point, and a record written back keeps every
// byte that it read as valid.
#include <algorithm>
#include <cmath>

#include "common/control_record.h"
#include "fuzz/fuzz_check.h"

namespace {

// The bytes that a decoded record may write back differently: a string's
// length byte above its size, a boolean other than 0 or 1, and a real whose
// exponent 0 means the value 0 whatever its other bytes.
enum class Kind { kLength, kBoolean, kReal };
struct Field {
  std::size_t offset;
  Kind kind;
  std::uint8_t size;  // the string's size
};
constexpr Field kNormalised[] = {
    {0, Kind::kLength, 6},    {7, Kind::kLength, 30},   {38, Kind::kLength, 30},  {69, Kind::kLength, 30},
    {126, Kind::kLength, 30}, {157, Kind::kLength, 30}, {188, Kind::kReal, 0},    {196, Kind::kReal, 0},
    {202, Kind::kBoolean, 0}, {203, Kind::kBoolean, 0}, {206, Kind::kLength, 2},  {209, Kind::kLength, 20},
    {231, Kind::kBoolean, 0}, {234, Kind::kLength, 1},  {238, Kind::kLength, 30},
};
constexpr std::size_t kRealSize = 6;

// What the first round must make of the bytes read.
common::RecordBytes Normalised(common::RecordBytes bytes) {
  for (const Field& field : kNormalised) {
    std::uint8_t& b = bytes[field.offset];
    switch (field.kind) {
      case Kind::kLength:
        b = std::min(b, field.size);
        break;
      case Kind::kBoolean:
        b = b != 0;
        break;
      case Kind::kReal:
        if (b == 0) std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(field.offset), kRealSize, 0);
        break;
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  common::RecordBytes bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());

  const common::RecordBytes once = common::SerializeRecord(common::DeserializeRecord(bytes));
  const common::RecordBytes twice = common::SerializeRecord(common::DeserializeRecord(once));
  FUZZ_CHECK(once == twice);
  FUZZ_CHECK(once == Normalised(bytes));

  for (const Field& field : kNormalised) {
    if (field.kind != Kind::kReal) continue;
    std::array<std::uint8_t, kRealSize> real{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(field.offset), real.size(), real.begin());
    const double value = common::DecodeReal48(real);
    FUZZ_CHECK(std::isfinite(value));
    FUZZ_CHECK((value == 0) == (real[0] == 0));
  }
  return 0;
}
