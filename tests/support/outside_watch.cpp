/*
 * Turns inotify events on a few directories into readable lines. The constructor registers the
 * watches and remembers which directory each descriptor stands for; Seen drains the queued events
 * without blocking, drops the allowed names and words the rest, so each call reports only what
 * came since the one before.
 */
#include "support/outside_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <utility>

namespace testing_support {
namespace {

constexpr std::uint32_t kWatched =
    IN_OPEN | IN_ACCESS | IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE;

struct EventName {
  std::uint32_t mask;
  const char* name;
};

constexpr EventName kEventNames[] = {
    {IN_CREATE, "create"},        {IN_MODIFY, "modify"}, {IN_MOVED_TO, "move to"},
    {IN_MOVED_FROM, "move from"}, {IN_DELETE, "delete"}, {IN_ATTRIB, "attributes of"},
    {IN_CLOSE_WRITE, "write"},    {IN_ACCESS, "read"},   {IN_OPEN, "open"},
};

std::string NameOf(std::uint32_t mask) {
  // The first match in table order names the event; a mask without a listed bit, such as a queue
  // overflow, becomes "event".
  for (const EventName& e : kEventNames) {
    if ((mask & e.mask) != 0) return e.name;
  }
  return "event";
}

}  // namespace

OutsideWatch::OutsideWatch(const std::vector<std::filesystem::path>& dirs, std::set<std::string> allowed)
    : allowed_(std::move(allowed)) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd_, 0);
  for (const auto& dir : dirs) {
    const int wd = inotify_add_watch(fd_, dir.c_str(), kWatched);
    EXPECT_GE(wd, 0) << dir;
    watches_.emplace_back(wd, dir.filename().string());
  }
}

OutsideWatch::~OutsideWatch() {
  if (fd_ >= 0) close(fd_);
}

std::vector<std::string> OutsideWatch::Seen() {
  std::vector<std::string> seen;
  alignas(inotify_event) char buffer[8192];
  ssize_t n;
  while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(p);
      // Records vary in length: len counts the name and its padding after the fixed part.
      p += sizeof(inotify_event) + event->len;
      // An event on the watched directory itself has no name, so it reads "open mid" without a
      // slash.
      const std::string entry = event->len > 0 ? std::string(event->name) : std::string();
      if (allowed_.contains(entry)) continue;
      std::string dir;
      for (const auto& [wd, name] : watches_) {
        if (wd == event->wd) dir = name;
      }
      seen.push_back(NameOf(event->mask) + " " + dir + (entry.empty() ? "" : "/" + entry));
    }
  }
  return seen;
}

}  // namespace testing_support
