#pragma once

#include "corelib/export.h"
#include "corelib/string_vector.h"

// The values offered by colour-space inputs of the built-in nodes. Each appends to the list it
// is given (a null list is ignored): "None" or "Auto" first where the input has that choice, then
// every colour-space name of the configuration in force.
QM_C_API void fileTexture_colorSpace_enumValues(qm::StringVector* values);
QM_C_API void ocioDisplay_colorSpace_enumValues(qm::StringVector* values);
QM_C_API void optional_colorSpace_enumValues(qm::StringVector* values);
QM_C_API void renderPass_colorSpace_enumValues(qm::StringVector* values);
QM_C_API void settings_colorSpace_enumValues(qm::StringVector* values);
