#pragma once
// Load-time checks of a component's list fields, for its validate() hook. A message names the field
// only: the scene loader adds the object and the component type in front of it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tri {

// True when `list` has an entry at `index` and it is set (a handle that is not null); otherwise
// false with `error` = "field 'F': ..." saying which, followed by "; `why`" when `why` is given.
template <class T>
bool requireEntry(const std::vector<T>& list, std::size_t index, const char* field, std::string& error,
                  std::string_view why = {}) {
  std::string what;
  if (index >= list.size())
    what = "needs an entry at index " + std::to_string(index) + ", has " + std::to_string(list.size()) + " entries";
  else if (!list[index])
    what = "entry " + std::to_string(index) + " is not set";
  else
    return true;
  error = std::string("field '") + field + "': " + what;
  if (!why.empty()) error += "; " + std::string(why);
  return false;
}

// True when `list` has at least `count` entries and the first `count` are all set; otherwise false
// with `error` naming the field and the first problem.
template <class T>
bool requireEntries(const std::vector<T>& list, std::size_t count, const char* field, std::string& error) {
  if (list.size() < count) {
    error = std::string("field '") + field + "': needs at least " + std::to_string(count) + " entries, has " +
            std::to_string(list.size());
    return false;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (!requireEntry(list, i, field, error)) return false;
  return true;
}

}  // namespace tri
