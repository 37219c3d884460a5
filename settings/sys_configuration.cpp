/*
 * Keeps the process's one settings tree in a holder that is never freed: readers take the root
 * with an acquire load and no lock, while installing, clearing and the step list all go through
 * one lock. SetSysConfiguration swaps the root under that lock and parks the old root in the
 * retired list. It then runs ApplySysConfiguration with the lock released, which refreshes the
 * built-in tables and then runs a copy of the registered steps. Retired trees are freed only by
 * DeleteRetiredConfigurations or ClearSysConfiguration.
 */
#include "settings/sys_configuration.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/toolkit/locks.h"
#include "settings/extension_tables.h"
#include "settings/languages.h"

namespace {

struct Holder {
  std::atomic<CDirectory*> root{nullptr};
  std::vector<CDirectory*> retired;
  os_critical_section lock{false};
  os_time_and_date installed;
  std::vector<std::pair<std::string, SysConfigurationStep>> steps;
};

Holder& TheHolder() {
  // Never deleted, so calls made while static objects are being destroyed still find the holder.
  static Holder* holder = new Holder();  // lives to the end of the process
  return *holder;
}

using Guard = std::lock_guard<os_critical_section>;

}  // namespace

CDirectory* GetSysConfiguration() {
  Holder& h = TheHolder();
  CDirectory* root = h.root.load(std::memory_order_acquire);
  if (root) return root;
  Guard guard(h.lock);
  // Checked again under the lock: when two threads both saw nullptr, only one creates the tree and
  // the other returns it.
  root = h.root.load(std::memory_order_acquire);
  if (!root) {
    root = new CDirectory();
    h.root.store(root, std::memory_order_release);
  }
  return root;
}

bool SetSysConfiguration(CDirectory* root) {
  if (!root) return false;
  Holder& h = TheHolder();
  {
    Guard guard(h.lock);
    CDirectory* old = h.root.load(std::memory_order_acquire);
    if (old != root) {  // installing the current tree again only re-applies it
      // The old root is nullptr when no tree was ever fetched; it is still counted as retired, and
      // deleting it later does nothing.
      h.retired.push_back(old);
      h.root.store(root, std::memory_order_release);
    }
  }
  // Runs without the lock held; the time below is written only after every refresh and step has
  // returned.
  ApplySysConfiguration();
  Guard guard(h.lock);
  h.installed = os_time_and_date::now();
  return true;
}

void ApplySysConfiguration() {
  ApplyExtensionSettings();
  ApplyLanguageSettings();
  ApplyLocaleSettings();
  Holder& h = TheHolder();
  std::vector<std::pair<std::string, SysConfigurationStep>> steps;
  {
    Guard guard(h.lock);
    // A copy, so a step that adds or removes steps changes the next run, not the loop in progress.
    steps = h.steps;
  }
  for (auto& [name, step] : steps) {
    if (step) step();
  }
}

void AddSysConfigurationStep(const std::string& name, SysConfigurationStep step) {
  Holder& h = TheHolder();
  Guard guard(h.lock);
  for (auto& entry : h.steps) {
    if (entry.first == name) {
      // Replaced in its slot, so the step keeps its place in the run order.
      entry.second = std::move(step);
      return;
    }
  }
  h.steps.emplace_back(name, std::move(step));
}

void RemoveSysConfigurationStep(const std::string& name) {
  Holder& h = TheHolder();
  Guard guard(h.lock);
  std::erase_if(h.steps, [&](const auto& entry) { return entry.first == name; });
}

void ClearSysConfiguration() {
  Holder& h = TheHolder();
  {
    Guard guard(h.lock);
    // The root becomes nullptr, so the next GetSysConfiguration creates a new empty tree.
    delete h.root.exchange(nullptr, std::memory_order_acq_rel);
  }
  // Called after the guard's scope ends, because it takes the lock itself.
  DeleteRetiredConfigurations();
}

void DeleteRetiredConfigurations() {
  Holder& h = TheHolder();
  Guard guard(h.lock);
  for (CDirectory* tree : h.retired) delete tree;
  h.retired.clear();
}

size_t RetiredConfigurationCount() {
  Holder& h = TheHolder();
  Guard guard(h.lock);
  return h.retired.size();
}

os_time_and_date GetSysConfigurationTime() {
  Holder& h = TheHolder();
  Guard guard(h.lock);
  return h.installed;
}
