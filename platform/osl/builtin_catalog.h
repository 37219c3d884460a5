// The shipped message catalog (resources/messages/general.msg), built into
// every program: Message falls back on its texts for ids that no loaded
// catalog holds.
#pragma once

#include <string_view>

// The catalog file's text, in the catalog format.
std::string_view VrnBuiltInCatalog();
