/*
 * Keeps time and tones for the program, either for real or as a record with simulated time.
 */
#include "platform/clock.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace platform {
namespace {

std::int64_t MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr std::int64_t kAudibleToneMs = 30;

}  // namespace

void RealClock::Delay(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RealClock::Sound(int /*hz*/) { toneStartMs_ = MonotonicMs(); }

// Rings after the tone, once its length is known: 50 ms rings, 10 ms does not. The -1 marks that
// no tone is running, so a second call stays silent.
void RealClock::NoSound() {
  if (toneStartMs_ >= 0 && MonotonicMs() - toneStartMs_ >= kAudibleToneMs) {
    const char bell = '\a';
    if (write(STDOUT_FILENO, &bell, 1) < 0) {
      // A terminal that cannot take the bell simply stays silent.
    }
  }
  toneStartMs_ = -1;
}

std::int64_t RealClock::NowMs() const { return MonotonicMs(); }

void VirtualClock::Delay(int ms) {
  events.push_back({ClockEvent::kDelay, ms});
  // Negative delays are recorded, but time does not run backwards.
  if (ms > 0) nowMs_ += ms;
}

void VirtualClock::Sound(int hz) { events.push_back({ClockEvent::kSound, hz}); }

void VirtualClock::NoSound() { events.push_back({ClockEvent::kNoSound, 0}); }

}  // namespace platform
