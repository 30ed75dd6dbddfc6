#pragma once

#include "corelib/string.h"
#include "corelib/string_vector.h"

// The file types a scene reads and writes: its own (".vsa", ".vsx", ".vsz"), the USD family and
// Alembic, and the mesh formats of the foreign import. Extensions compare ignoring case.
namespace qm::vessa_sdk::impl {

const StringVector& sceneFileTypes();
const StringVector& usdFileTypes();
const StringVector& meshFileTypes();

bool isSceneFileType(const String& path);
bool isUsdFileType(const String& path);
bool isMeshFileType(const String& path);

}  // namespace qm::vessa_sdk::impl
