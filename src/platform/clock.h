#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// Millisecond delays and the PC speaker.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Delay(int ms) = 0;
  virtual void Sound(int hz) = 0;
  virtual void NoSound() = 0;
  // Milliseconds on a clock that only goes forward.
  virtual std::int64_t NowMs() const = 0;
};

// Sleeps for real. The terminal bell stands in for the speaker; tones too
// short to be heard as more than a click (the typewriter's key click) are
// not rung, so a title screen does not turn into a row of bells.
class RealClock : public Clock {
 public:
  void Delay(int ms) override;
  void Sound(int hz) override;
  void NoSound() override;
  std::int64_t NowMs() const override;

 private:
  std::int64_t toneStartMs_ = -1;
};

struct ClockEvent {
  enum Kind { kDelay, kSound, kNoSound } kind;
  int value = 0;  // milliseconds or hertz
  friend bool operator==(const ClockEvent&, const ClockEvent&) = default;
};

// Headless time: delays return at once and everything is recorded, so tests
// can check pauses and sounds without sleeping.
class VirtualClock : public Clock {
 public:
  void Delay(int ms) override;
  void Sound(int hz) override;
  void NoSound() override;
  std::int64_t NowMs() const override { return nowMs_; }
  std::vector<ClockEvent> events;

 private:
  std::int64_t nowMs_ = 0;
};

}  // namespace platform
