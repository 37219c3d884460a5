#include "platform/app/configuration_utility.h"
