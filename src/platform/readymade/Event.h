#pragma once
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace tri {

// A list of listeners that a ready-made component raises. Listeners run in the order they were added;
// one added or removed while the event is being raised takes effect from the next raise. A listener
// must not outlive what it captures: remove it (by the id add() returned) before that goes away.
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for remove(); > 0.
  int add(Listener listener) {
    listeners_.push_back({++lastId_, std::move(listener)});
    return lastId_;
  }
  void remove(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void clear() { listeners_.clear(); }
  std::size_t size() const { return listeners_.size(); }

  void raise(Args... args) const {
    auto snapshot = listeners_;
    for (const Entry& e : snapshot)
      if (e.fn) e.fn(args...);
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int lastId_ = 0;
};

}  // namespace tri
