// Process-wide maps filled from the list groups of the process
// configuration (CProcessConfiguration's group loaders) and read by the
// server program through the configuration context.
//
// Transformers map, refilled by every LoadTransformersSettingsToAttribute.
// For an item with "from-extension" E (upper case) and "in-mode" "2" (page
// mode, otherwise document mode):
//   E_PAGE_MODE_DEFAULT_TRANSFORMER_NAME  the default's display name, or "none"
//   E_PAGE_MODE_IDS                       item names, "none" (native) last
//   E_PAGE_MODE_NAMES                     display names, "Native Format" last
//   E_PAGE_MODE_TO_EXTENTION              target extensions, the lower-case
//                                         source extension (native) last
// and the same with DOCUMENT_MODE. The native format is listed only when an
// item of that extension and mode is marked "default" = "1", so the three
// lists of one extension and mode stay parallel.
//
// Custom error texts map, refilled by every LoadCustomErrorSettingsToAttribute:
// for an item of "language" L (upper case), L_ORIGINAL_ERROR_TEXT,
// L_NEW_ERROR_TEXT, L_NEW_ERROR_TYPE and L_CLOSE_AFTER_SECONDS each get the
// item's text (empty when it lacks the attribute), in group order.
//
// The maps carry no lock: they are filled by the thread that loads a tree.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/toolkit/os_time_and_date.h"

// Keys compare with case.
using CTextListMap = std::map<std::string, std::vector<std::string>>;

CTextListMap& GetTransformersMap();
CTextListMap& GetCustomErrorTextsMap();

// A time stamp kept under a key text; nothing in the tool set adds one, the
// configuration context purges old ones.
struct CTimeStampRecord {
  os_time_and_date time;
};
using CTimeStampMap = std::map<std::string, CTimeStampRecord>;
CTimeStampMap& GetTimeStampMap();
