#pragma once

// The record lives beside the SDK-side scene preparation, which raises flags in it too.
#include "sdk/prepare/update_flags.h"
