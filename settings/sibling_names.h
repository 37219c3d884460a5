// The names a reader gives the children it makes, checked against the one
// way two names become one in a settings tree: a directory's lookup of a
// name with "_" also finds a child that has "-" in its place
// (CAttributeArray::Find), so "a_b" asked for where "a-b" stands is taken
// for it, and the values of the one go into the other. A reader that builds
// a tree from names it is given (an attribute file, the store) asks here
// before each child it makes or fills, and refuses the second of two
// siblings whose names differ only in "-" and "_" (letter case aside),
// whichever of the two comes first. One object serves one read, or the
// children of one directory (Clear makes it ready for the next).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "settings/attribute.h"

class CSiblingNames {
 public:
  // The child of `parent` named exactly `id` (letter case aside), or
  // nullptr when there is none. When `parent` holds, or this read gave it,
  // a child of another name that differs from `id` only in "-" and "_",
  // returns nullptr and sets `clash` to that child's name; otherwise
  // `clash` is left empty. `parent_is_new`: the caller knows that `parent`
  // holds no child of that name (a directory this read made, filled with
  // names that differ), so a name without "_" is not looked up in it.
  CAttribute* Find(CAttribute& parent, const CNameId& id, CNameId& clash, bool parent_is_new = false);
  // Forgets the names given so far.
  void Clear();

 private:
  // The names with "_" given to children in this read, by parent and
  // dashed form: a name with "-" alone is its own dashed form, and the
  // lookup does not find a "_" sibling from the "-" side, so it is looked
  // up here. An open-addressed table at most half full, without a node to
  // allocate per name: a read may give a million of them.
  struct Slot {
    const CAttribute* parent = nullptr;  // nullptr: empty
    int32_t dashed = -1;                 // the id of the name with every "_" made "-"
    CNameId name;                        // the name as given
  };
  // The slot of (parent, dashed), or the empty slot where it would go.
  Slot& SlotOf(const CAttribute* parent, int32_t dashed);
  void Grow();

  std::vector<Slot> slots_;
  size_t used_ = 0;
};
