#pragma once
// The catalogues' one lookup rule: walk the list from the front and take the first record
// whose key equals the one asked for. Designers may leave a duplicate behind while editing;
// the earlier record always wins, so reordering a list is how they choose between them.

#include <vector>

template <class Record, class Key>
const Record* FirstWithKey(const std::vector<Record>& list, Key Record::*key, Key value) {
  for (const Record& r : list)
    if (r.*key == value) return &r;
  return nullptr;
}

template <class Record, class Key>
Record* FirstWithKey(std::vector<Record>& list, Key Record::*key, Key value) {
  for (Record& r : list)
    if (r.*key == value) return &r;
  return nullptr;
}
