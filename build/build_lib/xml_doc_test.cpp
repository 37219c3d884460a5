#include "build/build_lib/xml_doc.h"

#include <gtest/gtest.h>
