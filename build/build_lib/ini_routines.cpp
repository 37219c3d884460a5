#include "build/build_lib/ini_routines.h"
