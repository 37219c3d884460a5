// The whole configuration-store client in one include.
#pragma once

#include "platform/rb/component_id.h"
#include "platform/rb/configuration.h"
#include "platform/rb/connection.h"
#include "platform/rb/iterators.h"
#include "platform/rb/key.h"
#include "platform/rb/key_path.h"
#include "platform/rb/ldap_filter.h"
#include "platform/rb/nocase_string.h"
#include "platform/rb/process_config.h"
#include "platform/rb/process_connector.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/schema.h"
#include "platform/rb/value.h"
