/*
 * Defines the destructors that typed_vectors.h declares, one per QM_TYPED_VECTORS row.
 */
#include "corelib/typed_vectors.h"

namespace qm::ds {

#define QM_DEFINE_TYPED_VECTOR(Name, Element, Type) Name##Vector::~Name##Vector() = default;
QM_TYPED_VECTORS(QM_DEFINE_TYPED_VECTOR)
#undef QM_DEFINE_TYPED_VECTOR

}  // namespace qm::ds
