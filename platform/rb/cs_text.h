// The store tool's text format, read by `vrn-cs load` and written by
// `vrn-cs dump`:
//
//   ; a comment line
//   [component-info/qx1]        a key by its path below the root ("%2F" is
//                               a "/" inside a name, "%25" a "%")
//   %kind = key                 the node kind (one of the eight kinds)
//   product = Quillex Server    a string value
//   refresh:d = 600             :d double, :b bool (true/false),
//   hosts:l = alpha,beta        :l list ("\," a comma, "\\" a backslash
//   nothing:e =                 inside an item), :e empty
//   @host = printer1            @ ? ! put the value into name space 1, 2, 3
//
// A section creates its key and any missing parents, in file order; its
// first name must be a root key. Names keep their first spelling; a value
// set again is replaced in place.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/rb/store.h"

class VRNCSLoader {
 public:
  explicit VRNCSLoader(VRNRBStore& store);
  // Applies one file (a path that is not a regular readable file throws).
  // A bad line, or a section deeper than VRNRBStore::kMaxDepth, throws
  // VRNError whose text begins with "<file>:<line>: ". The caller owns the
  // transaction around the files.
  void LoadFile(const std::string& path);
  void LoadText(std::string_view text, const std::string& file_name);

 private:
  void Section(std::string_view path);
  void ValueLine(std::string_view line);
  int64_t Child(int64_t parent, const std::string& folded_path, const std::string& name);

  VRNRBStore& store_;
  std::unordered_map<std::string, int64_t> ids_;  // folded path -> node id
  int64_t current_ = 0;
};

// Writes the key at `names` (all root keys when empty) and everything below
// it, depth first in store order, every key as a section, all of it read
// in one read transaction (one committed state of the store). A key deeper
// than VRNRBStore::kMaxDepth (made by other means than the store) throws. Returns the
// number of values that the format cannot carry faithfully (a line break
// in a text, blanks at its ends, or a name the format would read
// differently); they are written as they are and listed on `warnings`.
int64_t VRNCSDump(VRNRBStore& store, const std::vector<std::string>& names, std::ostream& out,
                  std::ostream& warnings);

// Finds the node of a path below the root; 0 when there is none.
int64_t VRNCSFind(VRNRBStore& store, const std::vector<std::string>& names);
