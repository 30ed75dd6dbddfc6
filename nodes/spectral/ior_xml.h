#pragma once

#include "corelib/path.h"
#include "corelib/string.h"
#include "nodes/framework/spectral_records.h"

// Optical data from XML scene-data documents, read after the text reader found nothing. A medium
// document gives a constant index and a regularly tabulated absorption spectrum, read into the
// n and k curves; a material document gives the three coefficient grids of a specular surface.
// Every document is parsed on its own, so documents may be read on several threads at once.
namespace qm::vessa_sdk::nodes {

// Resets the record and reads `text`. A medium document's failures go to the error log and give
// false; a material document gives true only when all three grids are valid; a text of neither
// kind gives false without a message.
bool parseIorXml(String text, ComplexIorInfo& record);

// Resets the record and parses the whole text of the regular file at `path`; false when the path
// names no regular file, or one that cannot be opened or is too large to be such a document.
bool loadIorXmlFile(qm::Path path, ComplexIorInfo& record);

}  // namespace qm::vessa_sdk::nodes
