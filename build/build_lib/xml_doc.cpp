#include "build/build_lib/xml_doc.h"
