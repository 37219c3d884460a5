#include "build/build_lib/ini_define_filter.h"

#include <gtest/gtest.h>
