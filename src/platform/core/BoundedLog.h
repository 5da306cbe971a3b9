#pragma once
// A record of the most recent events of one kind (sounds played, particle systems started) for
// tests and run reports: headless runs draw and play nothing, so this is how they see what happened.
// It keeps at most Capacity entries, dropping the oldest, and counts every entry ever recorded.
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace tri {

template <class Entry, std::size_t Capacity>
class BoundedLog {
 public:
  static constexpr std::size_t capacity() { return Capacity; }

  void record(Entry entry) {
    // A long autoplay run fires thousands of shots; the record must not grow without bound.
    if (entries_.size() >= Capacity) entries_.pop_front();
    entries_.push_back(std::move(entry));
    ++total_;
  }
  // Oldest first; at most capacity() entries.
  std::vector<Entry> entries() const { return {entries_.begin(), entries_.end()}; }
  // Kept entries for which `match(entry)` holds.
  template <class Match>
  int count(Match match) const {
    int n = 0;
    for (const Entry& e : entries_)
      if (match(e)) ++n;
    return n;
  }
  // Every entry ever recorded, including those since dropped.
  std::size_t total() const { return total_; }
  // The entries recorded after the first `seen` of total(), oldest first; those already dropped are missing.
  std::vector<Entry> since(std::size_t seen) const {
    std::size_t firstKept = total_ - entries_.size();
    std::size_t from = seen > firstKept ? seen - firstKept : 0;
    if (from >= entries_.size()) return {};
    return {entries_.begin() + static_cast<std::ptrdiff_t>(from), entries_.end()};
  }
  void clear() {
    entries_.clear();
    total_ = 0;
  }

 private:
  std::deque<Entry> entries_;
  std::size_t total_ = 0;
};

}  // namespace tri
