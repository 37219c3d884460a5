// Helpers for the store's tests: fresh stores, and the helpers every test
// may use (test_support/test_support.h).
#pragma once

#include <string>

#include "platform/rb/connection.h"
#include "test_support/test_support.h"

// Creates a store at the path (as vrn-cs init does) and opens it.
VRNConnection VrnMakeStore(const std::string& path);
