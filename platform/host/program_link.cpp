/*
 * Carries the link between host and program over a Unix seqpacket socket pair: each message is a
 * `LinkHeader`, optionally followed by `ScriptEvent`s, sent as raw bytes, and it may carry one
 * descriptor through SCM_RIGHTS. Input is split into messages of at most `LINK_EVENTS_PER_MESSAGE`
 * events, with `header.value` marking more to come and `header.frame` holding the count.
 * `SharedPicture` maps anonymous shared memory, a header followed by up to `MAX_SIDE` x `MAX_SIDE`
 * index bytes, which `store` writes and `load` reads back clamped.
 */
#include "platform/host/program_link.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

namespace pc {

namespace {

static_assert(std::is_trivially_copyable_v<LinkHeader> && std::is_trivially_copyable_v<ScriptEvent>,
              "messages travel as their bytes");

// The largest message either side sends; `receive` uses it as its buffer and treats anything
// longer as a broken link.
constexpr size_t MAX_MESSAGE = sizeof(LinkHeader) + LINK_EVENTS_PER_MESSAGE * sizeof(ScriptEvent);

// The largest picture: the adapter's widest and tallest screens.
constexpr int MAX_SIDE = 2048;
struct PictureHeader {
  int32_t width, height, aspect_x, aspect_y;
  Palette palette;
};
// One byte per pixel: 2048 x 2048 bytes after the header.
constexpr size_t PICTURE_MEMORY = sizeof(PictureHeader) + size_t(MAX_SIDE) * MAX_SIDE;

bool send_bytes(int fd, const void* data, size_t size, int pass_fd) {
  iovec part{const_cast<void*>(data), size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  // Room for one int descriptor; attached only when `pass_fd` is not negative.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (pass_fd >= 0) {
    std::memset(control, 0, sizeof control);
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &pass_fd, sizeof(int));
  }
  for (;;) {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. A seqpacket send is whole
    // or fails, so any other count is a failure.
    ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
    if (sent == static_cast<ssize_t>(size)) return true;
    if (sent < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

LinkEnd::~LinkEnd() { close(); }

LinkEnd& LinkEnd::operator=(LinkEnd&& other) noexcept {
  // Without the self check, `close` would shut the descriptor it is about to keep.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void LinkEnd::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<std::pair<LinkEnd, LinkEnd>> LinkEnd::pair() {
  int fds[2];
  // SOCK_SEQPACKET keeps message boundaries; close-on-exec keeps the ends from passing across
  // exec, though a fork still holds them.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return std::nullopt;
  return std::make_pair(LinkEnd(fds[0]), LinkEnd(fds[1]));
}

bool LinkEnd::send(const LinkHeader& header, int fd) const { return send_bytes(fd_, &header, sizeof header, fd); }

bool LinkEnd::send_input(const std::vector<ScriptEvent>& events) const {
  char buffer[MAX_MESSAGE];
  size_t at = 0;
  // do-while: an empty list still sends one message of count 0 with value 0, so the receiver
  // always gets the frame's answer.
  do {
    size_t count = std::min(LINK_EVENTS_PER_MESSAGE, events.size() - at);
    LinkHeader header;
    header.kind = LinkKind::Input;
    // 1 on every message but the last.
    header.value = at + count < events.size() ? 1 : 0;
    header.frame = count;
    std::memcpy(buffer, &header, sizeof header);
    if (count > 0) std::memcpy(buffer + sizeof header, events.data() + at, count * sizeof(ScriptEvent));
    if (!send_bytes(fd_, buffer, sizeof header + count * sizeof(ScriptEvent), -1)) return false;
    at += count;
  } while (at < events.size());
  return true;
}

std::optional<LinkMessage> LinkEnd::receive(int timeout_ms, bool& gone) const {
  gone = false;
  // A negative timeout skips poll and blocks in recvmsg; 0 returns nothing at once when no message
  // waits.
  if (timeout_ms >= 0) {
    pollfd waiting{fd_, POLLIN, 0};
    int ready;
    do {
      ready = poll(&waiting, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return std::nullopt;
  }
  char buffer[MAX_MESSAGE];
  iovec part{buffer, sizeof buffer};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got;
  do {
    // A passed descriptor arrives close-on-exec too.
    got = recvmsg(fd_, &message, MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  LinkMessage out;
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
      std::memcpy(&out.fd, CMSG_DATA(c), sizeof(int));
    }
  }
  // recvmsg gives 0 when the peer has closed and a negative value on error, both shorter than a
  // header.
  if (got < static_cast<ssize_t>(sizeof(LinkHeader)) || (message.msg_flags & MSG_TRUNC)) {
    if (out.fd >= 0) ::close(out.fd);
    gone = true;  // the other end closed, or broke the protocol: either way the link is over
    return std::nullopt;
  }
  std::memcpy(&out.header, buffer, sizeof(LinkHeader));
  if (out.header.kind == LinkKind::Input) {
    // The event count is worked out from the bytes received and must match the count the header
    // gives.
    size_t count = (size_t(got) - sizeof(LinkHeader)) / sizeof(ScriptEvent);
    if (out.header.frame != count) {
      gone = true;
      return std::nullopt;
    }
    out.events.resize(count);
    if (count > 0) std::memcpy(out.events.data(), buffer + sizeof(LinkHeader), count * sizeof(ScriptEvent));
  }
  return out;
}

std::optional<SharedPicture> SharedPicture::create(std::string& error) {
  // Shared and anonymous, so the pages stay common to every process forked after this.
  void* memory = mmap(nullptr, PICTURE_MEMORY, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    error = std::string("cannot map memory for the picture: ") + std::strerror(errno);
    return std::nullopt;
  }
  return SharedPicture(memory, PICTURE_MEMORY);
}

SharedPicture::~SharedPicture() {
  if (memory_) munmap(memory_, size_);
}

void SharedPicture::store(const IndexedFrame& picture) {
  auto* header = static_cast<PictureHeader*>(memory_);
  // Larger pictures are cut to their top-left 2048 x 2048; rows are stored packed at the cut
  // width.
  int width = std::min(picture.width, MAX_SIDE), height = std::min(picture.height, MAX_SIDE);
  header->width = width;
  header->height = height;
  header->aspect_x = picture.aspect_x;
  header->aspect_y = picture.aspect_y;
  header->palette = picture.palette;
  auto* pixels = static_cast<uint8_t*>(memory_) + sizeof(PictureHeader);
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels + size_t(y) * size_t(width), picture.pixels.data() + size_t(y) * size_t(picture.width),
                size_t(width));
  }
}

void SharedPicture::load(IndexedFrame& picture) const {
  const auto* header = static_cast<const PictureHeader*>(memory_);
  // Read once: the numbers come from another process.
  int width = std::clamp(header->width, 0, MAX_SIDE), height = std::clamp(header->height, 0, MAX_SIDE);
  picture.width = width;
  picture.height = height;
  picture.aspect_x = header->aspect_x;
  picture.aspect_y = header->aspect_y;
  picture.palette = header->palette;
  const auto* pixels = static_cast<const uint8_t*>(memory_) + sizeof(PictureHeader);
  // Read at the clamped width stride, matching the packed rows `store` writes.
  picture.pixels.assign(pixels, pixels + size_t(width) * size_t(height));
}

}  // namespace pc
