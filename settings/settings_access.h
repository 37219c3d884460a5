// Typed access to one setting of the current settings tree by its key path,
// the fixed top paths, and the application directories.
//
// Key words are function-local static CNameIds (`<Word>Id`) and key paths
// function-local static CNamePaths (`<Setting>Path`), built on first use.
// A missing setting answers with its kind's default; the readers that log
// write exactly one ZTLQXS1201E record (through CAttribute::GetValue).
#pragma once

#include <string>
#include <string_view>

#include "settings/name_path.h"
#include "settings/name_table.h"

// Text of the leaf at the path when it holds a string, else the shared empty
// text. The reference points into the current tree's leaf and stays valid as
// long as that tree lives (setters assign into an existing leaf).
const std::string& GetSettingString(const CNamePath& path);
void SetSettingString(const CNamePath& path, std::string_view text);
// The leaf's number, else 0.
double GetSettingNumber(const CNamePath& path);
void SetSettingNumber(const CNamePath& path, double number);
// The number truncated toward zero when the setting exists and is not 0,
// else `default_value`; never logs.
int GetSettingInt(const CNamePath& path, int default_value);
// GetSettingNumber != 0 (NaN counts as true).
bool GetSettingFlag(const CNamePath& path);
// The path exists and its value is not the error value; never logs.
bool HasSetting(const CNamePath& path);

// Kinds built on the readers above.
std::string GetSettingStringCopy(const CNamePath& path);
// HasSetting, then GetSettingString: no record when missing.
const std::string& GetSettingStringOrEmpty(const CNamePath& path);
// GetSettingString equal to "1" exactly.
bool GetSettingTextFlag(const CNamePath& path);
// The integer of the text's leading decimal number (blanks, sign, digits),
// 0 when there is none; clamped to the int range.
int GetSettingNumberText(const CNamePath& path);
// As GetSettingNumberText, `default_value` when that gives 0.
int GetSettingNumberText(const CNamePath& path, int default_value);
int ParseLeadingInt(std::string_view text);

const CNamePath& SystemPath();
const CNamePath& SystemDirectoriesPath();
const CNamePath& ReadableFormatPath();
const CNamePath& UserPath();

// ---- Application directories.

// The application root as the program found it; programs assign it.
std::string& ApplicationRoot();
// Stores path with "\" made "/", one trailing "/" removed, then every "/"
// made the native separator.
void SetRootDir(const std::string& path);
// The normalised root, filled from ApplicationRoot on first need.
std::string GetRootDir();
// Root followed by the suffix, separators native. An empty root is an
// error: one record, and an empty result, so that nothing is ever read
// from or written to the file-system root by mistake.
std::string MakeRootPath(std::string_view suffix);
// As MakeRootPath, but an empty root gives "" without a record: for files
// that are optional while there is no installation.
std::string MakeRootPathIfAny(std::string_view suffix);
std::string GetConfigDir();
std::string GetQxInitFilePath();
void SetSecondaryDir(const std::string& dir);
std::string GetSecondaryDir();

bool GetReadableFormat();
void SetReadableFormat(bool readable);

// The fifth token of the last line of "../installed-versions.txt" (relative
// to the working directory), or the built-in default; read once.
const std::string& GetProductVersion();
const std::string& DefaultProductVersion();
// Forgets the cached version (tests).
void ResetProductVersionForTesting();
// Empties the stored root and the application root (tests).
void ResetRootDirForTesting();

const std::string& DriversDirSuffix();
const std::string& StrTemplatesDirSuffix();
const std::string& ElemTemplatesDirSuffix();
const std::string& BinDirSuffix();
const std::string& ConfigDirSuffix();
const std::string& MessagesDirSuffix();
const std::string& QxInitFileName();
