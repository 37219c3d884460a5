#include "build/build_lib/ini_routines.h"

#include <gtest/gtest.h>
