/*
 * Keystrokes wait in a queue in the order given until deliver_due moves each one that is due into
 * a 16-slot ring buffer. take_code then hands them out as DOS codes, an extended key as 0 followed
 * by its scan code on the next call.
 */
#include "platform/pc/keyboard.h"

namespace pc {

void Keyboard::queue(Nanos when, Keystroke key) { pending_.emplace_back(when, key); }

void Keyboard::deliver_due(Nanos now) {
  while (!pending_.empty() && pending_.front().first <= now) {
    if (count_ < BUFFER_SIZE) {
      // The free slot just past the last waiting keystroke: with head_ 14 and count_ 3 it is (14 +
      // 3) % 16 = 1.
      buffer_[(head_ + count_) % BUFFER_SIZE] = pending_.front().second;
      ++count_;
    }
    pending_.pop_front();
  }
}

std::optional<Nanos> Keyboard::next_pending_time() const {
  if (pending_.empty()) return std::nullopt;
  return pending_.front().first;
}

bool Keyboard::has_code() const { return second_code_.has_value() || count_ > 0; }

std::optional<int> Keyboard::take_code() {
  if (second_code_) {
    int code = *second_code_;
    second_code_.reset();
    return code;
  }
  if (count_ == 0) return std::nullopt;
  Keystroke key = buffer_[head_];
  head_ = (head_ + 1) % BUFFER_SIZE;
  --count_;
  if (key.extended()) {
    second_code_ = key.scan;
    return 0;
  }
  return key.ascii;
}

}  // namespace pc
