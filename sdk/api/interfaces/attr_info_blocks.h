#pragma once

#include "sdk/api/interfaces/typed_values.h"

// The ten blocks of sixteen typed operations on an attribute description's default and bounds,
// in the slot order that IAttrInfo and IInput share: the reads defaultAs.., minAs.., maxAs..,
// softMinAs.., softMaxAs.., then the writes setDefault.., setMin.., setMax.., setSoftMin..,
// setSoftMax... A user defines
//   VESSA_SDK_ATTR_INFO_READ(block, Block, Word, Type)   e.g. block##As##Word  (softMinAsQuat)
//   VESSA_SDK_ATTR_INFO_WRITE(block, Block, Word, Type)  e.g. set##Block##Word (setSoftMinQuat)
// expands VESSA_SDK_ATTR_INFO_BLOCKS and undefines the two again. `block` names the Value the
// block works on (default, min, max, softMin, softMax). The interfaces that list the blocks
// define the two as VESSA_SDK_ATTR_INFO_PURE_READ and VESSA_SDK_ATTR_INFO_PURE_WRITE.
#define VESSA_SDK_ATTR_INFO_PURE_READ(block, Block, Word, Type) \
    virtual bool block##As##Word(Type& out) const = 0;
#define VESSA_SDK_ATTR_INFO_PURE_WRITE(block, Block, Word, Type) \
    virtual bool set##Block##Word(Type value) = 0;

#define VESSA_SDK_ATTR_INFO_READ_DEFAULT(Word, Type) \
    VESSA_SDK_ATTR_INFO_READ(default, Default, Word, Type)
#define VESSA_SDK_ATTR_INFO_READ_MIN(Word, Type) VESSA_SDK_ATTR_INFO_READ(min, Min, Word, Type)
#define VESSA_SDK_ATTR_INFO_READ_MAX(Word, Type) VESSA_SDK_ATTR_INFO_READ(max, Max, Word, Type)
#define VESSA_SDK_ATTR_INFO_READ_SOFT_MIN(Word, Type) \
    VESSA_SDK_ATTR_INFO_READ(softMin, SoftMin, Word, Type)
#define VESSA_SDK_ATTR_INFO_READ_SOFT_MAX(Word, Type) \
    VESSA_SDK_ATTR_INFO_READ(softMax, SoftMax, Word, Type)
#define VESSA_SDK_ATTR_INFO_WRITE_DEFAULT(Word, Type) \
    VESSA_SDK_ATTR_INFO_WRITE(default, Default, Word, Type)
#define VESSA_SDK_ATTR_INFO_WRITE_MIN(Word, Type) VESSA_SDK_ATTR_INFO_WRITE(min, Min, Word, Type)
#define VESSA_SDK_ATTR_INFO_WRITE_MAX(Word, Type) VESSA_SDK_ATTR_INFO_WRITE(max, Max, Word, Type)
#define VESSA_SDK_ATTR_INFO_WRITE_SOFT_MIN(Word, Type) \
    VESSA_SDK_ATTR_INFO_WRITE(softMin, SoftMin, Word, Type)
#define VESSA_SDK_ATTR_INFO_WRITE_SOFT_MAX(Word, Type) \
    VESSA_SDK_ATTR_INFO_WRITE(softMax, SoftMax, Word, Type)

#define VESSA_SDK_ATTR_INFO_BLOCKS                             \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_READ_DEFAULT)   \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_READ_MIN)       \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_READ_MAX)       \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_READ_SOFT_MIN)  \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_READ_SOFT_MAX)  \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_WRITE_DEFAULT)  \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_WRITE_MIN)      \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_WRITE_MAX)      \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_WRITE_SOFT_MIN) \
    VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_WRITE_SOFT_MAX)
