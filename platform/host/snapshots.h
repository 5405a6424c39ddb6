// Snapshots of a running program, for going back in its session at once instead of replaying it
// from the start: the shelf keeps them by frame, whatever a snapshot is on the host (a parked
// copy of the program's process natively, a copy of the program's memory in a browser), and
// thins them as play goes on, so that those near the present stay close together and older ones
// further apart. Going back wakes the newest snapshot at or before the frame to go back to,
// which replays the few frames in between.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace pc {

// How often a running program is snapshotted, in frames (about two seconds).
constexpr uint64_t SNAPSHOT_FRAMES = 120;
// A replay snapshots the program on its way at spaces of this share of what is left to replay,
// and never closer than SNAPSHOT_FRAMES: dense near its end, where going back lands.
constexpr uint64_t SNAPSHOT_SPACING_DIVISOR = 8;

// The frame of the next snapshot of a replay at `frame` that hands over at `hand_over`.
constexpr uint64_t next_replay_snapshot(uint64_t frame, uint64_t hand_over) {
  uint64_t left = hand_over > frame ? hand_over - frame : 0;
  uint64_t step = left / SNAPSHOT_SPACING_DIVISOR;
  return frame + (step > SNAPSHOT_FRAMES ? step : SNAPSHOT_FRAMES);
}

template <class Snapshot>
class SnapshotShelf {
 public:
  // At most this many are kept.
  static constexpr size_t MAX_KEPT = 40;

  // A snapshot of the program as it stood at the start of frame `frame`, before that frame's
  // input. Thins the shelf when it holds too many: the one let go is the one whose gap to its
  // neighbours is smallest for its age, never the oldest or the newest.
  void add(uint64_t frame, Snapshot snapshot) {
    auto at = kept_.begin();
    while (at != kept_.end() && at->first <= frame) ++at;
    kept_.emplace(at, frame, std::move(snapshot));
    if (kept_.size() <= MAX_KEPT) return;
    uint64_t newest = kept_.back().first;
    size_t drop = 1;
    double best = -1;
    for (size_t i = 1; i + 1 < kept_.size(); ++i) {
      double gap = double(kept_[i + 1].first - kept_[i - 1].first);
      double age = double(newest - kept_[i].first) + 1;
      double score = gap / age;
      if (best < 0 || score < best) {
        best = score;
        drop = i;
      }
    }
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(drop));
  }

  // Takes the newest snapshot at or before frame `frame` off the shelf, with its frame.
  std::optional<std::pair<uint64_t, Snapshot>> take(uint64_t frame) {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      if (it->first > frame) continue;
      std::pair<uint64_t, Snapshot> found = std::move(*it);
      kept_.erase(std::next(it).base());
      return found;
    }
    return std::nullopt;
  }

  // Lets go of the snapshots of frames after `frame`: the play they hold has been cut.
  void discard_after(uint64_t frame) {
    while (!kept_.empty() && kept_.back().first > frame) kept_.pop_back();
  }
  void clear() { kept_.clear(); }

  size_t size() const { return kept_.size(); }
  std::vector<uint64_t> frames() const {
    std::vector<uint64_t> out;
    for (const auto& k : kept_) out.push_back(k.first);
    return out;
  }

 private:
  std::vector<std::pair<uint64_t, Snapshot>> kept_;  // by frame
};

}  // namespace pc
