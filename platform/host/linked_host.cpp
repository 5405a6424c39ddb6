#include "platform/host/linked_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/host/host_options.h"
#include "platform/host/pacer.h"
#include "platform/host/snapshots.h"
#include "platform/pc/machine.h"

namespace pc {

namespace {

// While a session is replayed, how often the host hears how far it has come.
constexpr Nanos PROGRESS_INTERVAL = 100'000'000;

}  // namespace

LinkedHost::LinkedHost(std::string program, LinkEnd link, LinkEnd handoff, SharedPicture& picture,
                       std::optional<ResumePlan> replay)
    : program_(std::move(program)), link_(std::move(link)), handoff_(std::move(handoff)), picture_(picture) {
  // A copy parked by this process must not be ended by the signal that wakes it before it
  // waits for it: the copy inherits the signal blocked.
  sigset_t wake;
  sigemptyset(&wake);
  sigaddset(&wake, WAKE_SIGNAL);
  sigprocmask(SIG_BLOCK, &wake, nullptr);
  if (replay) {
    player_.emplace(std::move(replay->script), replay->path);
    hand_over_ = replay->hand_over;
    replaying_ = true;
    verify_ = true;
  }
}

LinkedHost::~LinkedHost() {
  restore_stdout();
  if (replaying_) {
    host_message(program_.c_str(), "the program ended at frame " + std::to_string(last_frame_) +
                                       " while its session was replayed, before frame " + std::to_string(hand_over_) +
                                       ": there is nothing to take over");
  }
}

void LinkedHost::attach(Machine& machine) {
  park(0);
  if (!replaying_) return;
  feed_script(machine, 0);
  if (hand_over_ == 0) hand_over(machine, 0);
}

void LinkedHost::on_video_mode(Machine& machine, bool graphics) {
  // What the host says of the window (that none can be opened) comes after the program's own
  // lines, as they were written.
  std::cout.flush();
  std::fflush(stdout);
  LinkHeader header;
  header.kind = LinkKind::VideoMode;
  header.value = graphics ? 1 : 0;
  header.frame = machine.frame();
  auto [width, height] = machine.vga().screen_size();
  header.width = width;
  header.height = height;
  send(header);
  LinkMessage reply = answer();
  if (reply.header.kind == LinkKind::End) end_program(reply.header.value);
}

void LinkedHost::on_retrace(Machine& machine, uint64_t frame) {
  last_frame_ = frame;
  if (frame >= next_park_) park(frame);
  if (replaying_) {
    feed_script(machine, frame);
    Nanos now = steady_wall_clock();
    if (now >= next_progress_) {
      next_progress_ = now + PROGRESS_INTERVAL;
      LinkHeader header;
      header.kind = LinkKind::Progress;
      header.frame = frame;
      send(header);
    }
    return;
  }
  auto [width, height] = machine.vga().screen_size();
  LinkHeader header;
  header.kind = LinkKind::Retrace;
  header.frame = frame;
  header.time = machine.frame_start();
  header.width = width;
  header.height = height;
  header.value = static_cast<int32_t>(std::lround(machine.vga().timing().refresh_hz() * 1000));
  send(header);
  for (;;) {
    LinkMessage reply = answer();
    if (reply.header.kind == LinkKind::End) end_program(reply.header.value);
    for (const ScriptEvent& event : reply.events) feeder_.apply(machine, event, width, height);
    if (reply.header.value == 0) break;
  }
}

void LinkedHost::on_display(Machine& machine, uint64_t frame) {
  if (replaying_) {
    if (verify_) {
      if (const ScriptCheck* check = player_->check_at(frame)) {
        machine.vga().scan_out(scanned_);
        uint64_t digest = frame_digest(scanned_);
        if (digest != check->digest) {
          replaying_ = false;  // the end that follows is this one's, with its own message
          host_message(program_.c_str(), player_->mismatch(*check, digest) + "; not resumed");
          end_program(EXIT_CHECK_FAILED);
        }
      }
    }
    if (frame < hand_over_) return;
    hand_over(machine, frame);
    return;
  }
  machine.vga().scan_out(scanned_);
  picture_.store(scanned_);
  LinkHeader header;
  header.kind = LinkKind::Display;
  header.frame = frame;
  header.value = machine.time_of_frame(frame + 1) <= machine.now() ? 1 : 0;
  send(header);
}

std::optional<uint64_t> LinkedHost::next_input_frame() {
  if (replaying_) return player_->next_frame();
  return std::nullopt;
}

void LinkedHost::feed_script(Machine& machine, uint64_t frame) {
  bool sized = false;
  int width = 0, height = 0;
  while (const ScriptEvent* event = player_->next_due(frame)) {
    if (event->action == ScriptAction::Close) continue;  // the session goes on past it
    if (!sized) {
      auto size = machine.vga().screen_size();
      width = size.width;
      height = size.height;
      sized = true;
    }
    feeder_.apply(machine, *event, width, height);
  }
}

void LinkedHost::hand_over(Machine& machine, uint64_t frame) {
  replaying_ = false;
  player_.reset();
  restore_stdout();
  machine.vga().scan_out(scanned_);
  picture_.store(scanned_);
  LinkHeader header;
  header.kind = LinkKind::HandedOver;
  header.frame = frame;
  header.time = machine.frame_start();
  send(header);
  // A snapshot at the first retrace after the hand-over: the next step back lands near it.
  next_park_ = frame + 1;
}

void LinkedHost::park(uint64_t frame) {
  next_park_ = replaying_ ? next_replay_snapshot(frame, hand_over_) : frame + SNAPSHOT_FRAMES;
  // Copies the host has let go of end at once; collect them.
  if (parked_any_) {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }
  std::optional<LinkMessage> order;  // set once this process is a copy that has been woken
  for (;;) {
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0 && !order) return;
    if (pid != 0) {
      if (pid > 0) {
        parked_any_ = true;
        LinkHeader header;
        header.kind = LinkKind::Snapshot;
        header.frame = frame;
        header.value = static_cast<int32_t>(pid);
        send(header);
      }
      if (!order) return;
      break;
    }
    // The parked copy: it holds no link until it is woken, so that the host sees the program's
    // end when the program ends.
    link_.close();
    order = wait_for_wake();
    if (!order) std::_Exit(0);
    link_ = LinkEnd(order->fd);
    parked_any_ = false;
    // Woken, it parks a copy of itself in its place before it goes on, so that the host keeps a
    // snapshot of this frame to go back to again.
  }

  // The session's input from this frame to the one to go back to.
  Script script;
  for (;;) {
    LinkMessage input = answer();
    if (input.header.kind != LinkKind::Input) host_gone();
    script.events.insert(script.events.end(), input.events.begin(), input.events.end());
    if (input.header.value == 0) break;
  }
  player_.emplace(std::move(script), "the session");
  hand_over_ = order->header.frame;
  replaying_ = true;
  verify_ = false;
  next_park_ = next_replay_snapshot(frame, hand_over_);
  // A replay this short shows no progress unless it takes longer than expected.
  next_progress_ = steady_wall_clock() + PROGRESS_INTERVAL;
  // What the program prints on its way was printed when the session was played.
  silence_stdout();
}

std::optional<LinkMessage> LinkedHost::wait_for_wake() {
  sigset_t wake;
  sigemptyset(&wake);
  sigaddset(&wake, WAKE_SIGNAL);
  int signals = signalfd(-1, &wake, SFD_CLOEXEC);
  if (signals < 0) return std::nullopt;
  for (;;) {
    // The hand-off link is only watched for the host's end: a message on it is for the copy
    // the host has woken.
    pollfd waits[2] = {{signals, POLLIN, 0}, {handoff_.fd(), 0, 0}};
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[1].revents & (POLLHUP | POLLERR)) break;
    if (!(waits[0].revents & POLLIN)) continue;
    signalfd_siginfo info;
    if (read(signals, &info, sizeof info) != sizeof info) continue;
    // Orders for copies that ended before they could take them are passed over.
    for (;;) {
      bool gone = false;
      std::optional<LinkMessage> order = handoff_.receive(-1, gone);
      if (gone) break;
      if (order && order->header.kind == LinkKind::Wake && order->header.value == getpid() && order->fd >= 0) {
        close(signals);
        return order;
      }
      if (order && order->fd >= 0) close(order->fd);
    }
    break;
  }
  close(signals);
  return std::nullopt;
}

void LinkedHost::send(const LinkHeader& header) {
  if (!link_.send(header)) host_gone();
}

LinkMessage LinkedHost::answer() {
  bool gone = false;
  std::optional<LinkMessage> reply = link_.receive(-1, gone);
  if (!reply) host_gone();
  return std::move(*reply);
}

void LinkedHost::host_gone() {
  // The host has ended (or was killed): nobody shows the program any more.
  std::fflush(stdout);
  std::_Exit(0);
}

void LinkedHost::silence_stdout() {
  if (saved_stdout_ >= 0) return;
  std::cout.flush();
  std::fflush(stdout);
  saved_stdout_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_stdout_ >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
  if (null >= 0) close(null);
}

void LinkedHost::restore_stdout() {
  if (saved_stdout_ < 0) return;
  std::cout.flush();
  std::fflush(stdout);
  dup2(saved_stdout_, STDOUT_FILENO);
  close(saved_stdout_);
  saved_stdout_ = -1;
}

}  // namespace pc
