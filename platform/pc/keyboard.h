// The keyboard as DOS programs see it: keystrokes arrive by interrupt into the BIOS buffer of
// 16 keystrokes, and kbhit/getch read them as DOS key codes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/pc/model_time.h"

namespace pc {

struct Keystroke {
  uint8_t ascii = 0;  // 0 for an extended key
  uint8_t scan = 0;   // the key's scan code
  bool extended() const { return ascii == 0 || ascii == 0xE0; }
};

class Keyboard {
 public:
  static constexpr size_t BUFFER_SIZE = 16;

  // A key pressed on the host at model time `when`; it enters the BIOS buffer when the
  // keyboard interrupt is taken.
  void queue(Nanos when, Keystroke key);
  // Interrupt delivery: moves the keystrokes due at `now` into the buffer. A keystroke that
  // finds the buffer full is lost, as the BIOS drops it.
  void deliver_due(Nanos now);
  std::optional<Nanos> next_pending_time() const;
  bool has_pending() const { return !pending_.empty(); }

  bool has_code() const;  // kbhit
  // The next DOS code, or nothing when none is waiting.
  std::optional<int> take_code();  // getch

  size_t buffered() const { return count_; }

 private:
  std::deque<std::pair<Nanos, Keystroke>> pending_;
  std::array<Keystroke, BUFFER_SIZE> buffer_{};
  size_t head_ = 0;
  size_t count_ = 0;
  std::optional<uint8_t> second_code_;  // the scan code still owed after an extended key's 0
};

}  // namespace pc
