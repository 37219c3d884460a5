// Environment switches that tell the library's users how to treat errors.
// Each is read from the process environment at every call and is true only
// when its variable exists and is exactly "1" ("true", "01", "1 " are not).
#pragma once

bool IgnoreFatalErrors();  // QX_IGN_FATAL
bool IgnoreOsErrors();     // QX_IGN_OS
bool InfoErrorsEnabled();  // QX_INF_ERR
