#pragma once

#include <string>
#include <string_view>

#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/scene/scene_file_version.h"

namespace qm {
class File;
}  // namespace qm

// The texts and values that the commands of the binary scene format carry, taken from live nodes
// and inputs. The order of commands belongs to the binary scene writer and reader; both build
// their records here. Given a null node or input, a record keeps empty texts and the value type
// Null. Each record's read and write move its fields in file order (vsx_format.cpp): a write
// starts with the command code, a read starts after it, and both stop at the first failing
// field, which they log by name.
namespace qm::vessa_sdk::impl {

class VsxHeldBytes;

struct VsxFileHeader {
    uint64 version = kVsxFileVersion;
    // The local time of building, as "2026-04-24T14:03:09+0200".
    String time;

    VsxFileHeader();
    bool write(File& file) const;
    bool read(File& file);
};

struct VsxCreateCommand {
    String nodeType;
    String nodeName;
    // Where a read takes the type's bytes: a scene's creates repeat a few types, and a record
    // that reads one command after another keeps the String of its type while they stay the same.
    std::string typeBytes;

    explicit VsxCreateCommand(const interfaces::INode* node);
    bool write(File& file) const;
    bool read(File& file);
    // The same from the bytes the file's buffer holds, none consumed: false, with nothing
    // parsed or changed, where it does not hold the whole command.
    bool readHeld(VsxHeldBytes& held);
};

struct VsxRemoveCommand {
    String nodeName;

    explicit VsxRemoveCommand(const interfaces::INode* node);
    // The writer never removes; only files made elsewhere hold remove commands.
    bool read(File& file);
};

struct VsxAssignCommand {
    AttrType valueType = AttrType_Null;
    // For an element of a node array, the path of all its elements: "list[*]".
    String inputPath;

    explicit VsxAssignCommand(const interfaces::IInput* input);
    // With the input's kind and path as the caller has them already: the writer passes every
    // input of a scene, and asking an input for its second interface costs more than the command.
    VsxAssignCommand(AttrType type, const String& path, bool nodeArrayElement);
    // The value that follows is the caller's.
    bool write(File& file) const;
};

// The path an assign command carries for the input at `path`: `path` itself, or for an element
// of a node array the path of all its elements, made in `room`. Writers that keep an input's path
// as bytes pass it without making a String of it.
std::string_view vsxAssignPath(std::string_view path, bool nodeArrayElement, std::string& room);

// An assign command as the reader takes it: the path's bytes, as a String of them would hold
// them, in place in the file's buffer or in room that serves every command of a read.
struct VsxAssignFields {
    // Any code is kept: the reader refuses the ones it has no value form for.
    AttrType valueType = AttrType_Null;
    // Empty for a command that carries no value: its path is passed over, not read.
    std::string_view inputPath;

    bool read(File& file);
    // The same from the bytes the file's buffer holds, none consumed: false, with nothing
    // parsed, where it does not hold the whole command (its value aside). The path stays in the
    // buffer until keepPath.
    bool readHeld(VsxHeldBytes& held);
    // Moves the path into the record's own room, before the file is read on.
    void keepPath();
    // Null, Array and Object commands carry none: arrays and objects come into being through
    // their elements' and members' commands, and a reader drops these.
    bool carriesValue() const { return carriesValue(valueType); }
    static bool carriesValue(AttrType type) {
        return type != AttrType_Null && type != AttrType_Array && type != AttrType_Object;
    }
    // An assign command, from its code on, that carries no value, passed over where `held`
    // holds all of it; false, with nothing parsed, for any other command or a cut one.
    static bool passHeldWithoutValue(VsxHeldBytes& held);

private:
    // The type and the path's length, read field by field where the buffer lacks them.
    bool readHead(File& file, uint32& code, uint64& length);

    std::string m_room;
};

struct VsxConnectCommand {
    String inputPath;
    // Empty when the input is not connected.
    String outputPath;

    explicit VsxConnectCommand(const interfaces::IInput* input);
    VsxConnectCommand(const interfaces::IInput* input, const String& path);
    bool write(File& file) const;
    bool read(File& file);
};

}  // namespace qm::vessa_sdk::impl
