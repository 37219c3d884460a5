// The process's current settings tree. Readers fetch it without a lock and
// may keep using what they fetched: installing a new tree retires the old
// one instead of deleting it. Every tree handed to SetSysConfiguration
// belongs to the holder from then on.
#pragma once

#include <functional>
#include <string>

#include "platform/toolkit/os_time_and_date.h"
#include "settings/attribute.h"

// The current root, never nullptr: the first call creates an empty,
// unnamed directory (without running the install steps).
CDirectory* GetSysConfiguration();

// Makes `root` the current tree (nullptr is refused with false), retires the
// previous one, refreshes the derived tables (ApplySysConfiguration) and
// records the installation time. True.
bool SetSysConfiguration(CDirectory* root);

// Refreshes the tables derived from the current tree, in this order: the
// extension tables, the language state, the locale set-up, then the
// registered install steps (SetSysConfiguration does this after every swap).
void ApplySysConfiguration();

// An extra install step: a function run after each installation, outside the
// lock, to refresh the tables derived from the settings. Steps run in the
// order of registration; registering under an existing name replaces that
// step in its place.
using SysConfigurationStep = std::function<void()>;
void AddSysConfigurationStep(const std::string& name, SysConfigurationStep step);
void RemoveSysConfigurationStep(const std::string& name);

// Deletes the current tree and every retired tree. Only when no thread
// still uses a tree it fetched.
void ClearSysConfiguration();
void DeleteRetiredConfigurations();
// The number of retired trees (including the empty place of "no tree").
size_t RetiredConfigurationCount();

// When the last installation happened (the epoch before the first one).
os_time_and_date GetSysConfigurationTime();
