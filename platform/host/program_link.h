// The link between a program that runs in a process of its own and the host process that shows
// it and takes a person's input (the window). The program's process sends what happens to the
// machine (a video mode, a retrace, a frame to show, a snapshot parked); the host answers a
// retrace with the input of that frame. Messages keep their boundaries (a local sequenced-packet
// socket), and one may carry a file descriptor with it. The picture of a frame travels in memory
// both processes share.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/script.h"
#include "platform/pc/picture.h"

namespace pc {

enum class LinkKind : uint32_t {
  // Program to host.
  VideoMode,   // value: 1 graphics, 0 text, with the screen's width and height; the host answers Go or End
  Retrace,     // frame, time (its start), the screen's width and height, value the refresh rate in
               // millihertz; the host answers Input or End
  Display,     // frame, value 1 when a later frame follows at once; the picture is in SharedPicture
  Snapshot,    // frame, value: the parked copy's process
  Progress,    // frame, while a session is replayed
  HandedOver,  // frame, time: the replay is done, the picture of that frame is in SharedPicture
  // Host to program.
  Go,
  Input,  // events follow the header; value 1 when another Input message of the frame follows
  End,    // value: the status the program ends with
  // Host to the parked copy it has woken (with WAKE_SIGNAL), on the hand-off link all copies
  // share: go on from here as the program, replaying the session up to frame `frame`. It carries
  // the copy's new link, on which the session's input from the copy's frame on follows as Input
  // messages.
  Wake,
};

// The signal that wakes a parked copy; it is blocked in the program's process, and a parked copy
// waits for it.
constexpr int WAKE_SIGNAL = SIGUSR1;

struct LinkHeader {
  LinkKind kind = LinkKind::Go;
  int32_t value = 0;
  uint64_t frame = 0;
  int64_t time = 0;
  int32_t width = 0, height = 0;
};

struct LinkMessage {
  LinkHeader header;
  std::vector<ScriptEvent> events;  // Input
  int fd = -1;                      // the descriptor it carried, owned by the receiver
};

// One end of a link; closes its descriptor.
class LinkEnd {
 public:
  LinkEnd() = default;
  explicit LinkEnd(int fd) : fd_(fd) {}
  ~LinkEnd();
  LinkEnd(LinkEnd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LinkEnd& operator=(LinkEnd&& other) noexcept;
  LinkEnd(const LinkEnd&) = delete;
  LinkEnd& operator=(const LinkEnd&) = delete;

  // A new link: both ends, close-on-exec. Nothing when the system has no socket to give.
  static std::optional<std::pair<LinkEnd, LinkEnd>> pair();

  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void close();

  // Sends a message; a descriptor `fd` (>= 0) travels with it. False when the other end is gone.
  bool send(const LinkHeader& header, int fd = -1) const;
  // Sends `events` as Input messages of at most LINK_EVENTS_PER_MESSAGE events (at least one
  // message, even for none), each but the last with value 1.
  bool send_input(const std::vector<ScriptEvent>& events) const;
  // Waits for the next message, at most `timeout_ms` (-1: as long as it takes). Nothing on a
  // timeout; `gone` is set when the other end has closed.
  std::optional<LinkMessage> receive(int timeout_ms, bool& gone) const;

 private:
  int fd_ = -1;
};

// The largest message: a header and this many events.
constexpr size_t LINK_EVENTS_PER_MESSAGE = 256;

// A picture in memory that the processes forked after it share: the program's process writes
// the frame it shows, the host reads it.
class SharedPicture {
 public:
  // The largest screen the adapter can give (2048 x 2048), mapped once; pages untouched cost
  // nothing.
  static std::optional<SharedPicture> create(std::string& error);
  SharedPicture(SharedPicture&& other) noexcept : memory_(other.memory_), size_(other.size_) {
    other.memory_ = nullptr;
  }
  SharedPicture(const SharedPicture&) = delete;
  SharedPicture& operator=(const SharedPicture&) = delete;
  ~SharedPicture();

  void store(const IndexedFrame& picture);
  void load(IndexedFrame& picture) const;

 private:
  SharedPicture(void* memory, size_t size) : memory_(memory), size_(size) {}
  void* memory_;
  size_t size_;
};

}  // namespace pc
