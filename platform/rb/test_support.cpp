/*
 * Creates a new store file at the path, then opens a connection to it.
 */
#include "platform/rb/test_support.h"

#include "platform/rb/store.h"

VRNConnection VrnMakeStore(const std::string& path) {
  VRNRBStore::Create(path);
  return VRNConnection::OpenStore(path);
}
