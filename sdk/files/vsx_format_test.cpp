#include "sdk/files/vsx_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/testing/vsx_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::readBytes;
using qm::testing::TempFolder;
using testing::VsxBytes;

// A file holding `bytes`, open for reading.
File openWith(const TempFolder& folder, const std::string& bytes) {
    const std::string path = folder / "in.vsx";
    qm::testing::writeBytes(path, bytes);
    File file;
    EXPECT_TRUE(file.openReadBinary(String(path.c_str())));
    return file;
}

TEST(VsxFormat, RecordsWriteTheirFieldsInFileOrder) {
    TempFolder folder;
    const std::string path = folder / "out.vsx";
    File out;
    ASSERT_TRUE(out.openWriteBinary(String(path.c_str())));
    VsxFileHeader header;
    header.time = "";
    VsxCreateCommand create(nullptr);
    create.nodeType = "holder";
    create.nodeName = "h";
    VsxAssignCommand assign(nullptr);
    assign.valueType = AttrType_Rgba;
    assign.inputPath = "h.tint";
    VsxConnectCommand connect(nullptr);
    connect.inputPath = "h.gain";
    ASSERT_TRUE(writeVsxMagic(out) && header.write(out) && create.write(out) && assign.write(out) &&
                connect.write(out) && out.close());

    VsxBytes expected;
    // An empty text is its eight-byte length alone: the header is 275 bytes.
    expected.header("").create("holder", "h").assign(AttrType_Rgba, "h.tint");
    expected.connect("h.gain", "");
    EXPECT_EQ(readBytes(path), expected.bytes());
}

TEST(VsxFormat, RecordsReadBackWhatTheBytesHold) {
    TempFolder folder;
    VsxBytes bytes;
    bytes.header("2026-01-02T03:04:05-0700");
    // Reserved bytes of any value are skipped unread.
    bytes.u32(kVsxRemove).text("gone").u64(0x0102030405060708).u64(0).u64(~0ull).u64(42);
    File in = openWith(folder, bytes.bytes());
    VsxFileHeader header;
    VsxRemoveCommand remove(nullptr);
    uint32 code = 0;
    ASSERT_TRUE(readVsxMagic(in) && header.read(in) && in.read(code) && remove.read(in));
    EXPECT_EQ(header.version, 20260424u);
    EXPECT_EQ(header.time, "2026-01-02T03:04:05-0700");
    EXPECT_EQ(code, uint32(kVsxRemove));
    EXPECT_EQ(remove.nodeName, "gone");
    EXPECT_TRUE(in.eof());
}

TEST(VsxFormat, MagicIsTheThreeLettersAndOnlyShortFilesAreLogged) {
    struct Case {
        std::string bytes;
        VsxMagic magic;
        const char* log;  // "" when nothing is logged
    };
    const std::vector<Case> cases = {
        {"VSX", VsxMagic::Found, ""},
        {"VSXtrailing", VsxMagic::Found, ""},
        {"VSA", VsxMagic::Absent, ""},
        {"vsx", VsxMagic::Absent, ""},
        {"", VsxMagic::Unreadable, "Failed to read value: 'V' id (pos: 0"},
        {"VS", VsxMagic::Unreadable, "Failed to read value: 'X' id (pos: 2"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        File in = openWith(folder, c.bytes);
        VsxMagic magic = VsxMagic::Found;
        const std::string log = consoleOutputOf([&] { magic = probeVsxMagic(in); });
        EXPECT_EQ(magic, c.magic) << c.bytes;
        if (*c.log == 0)
            EXPECT_EQ(log, "") << c.bytes;
        else
            EXPECT_NE(log.find(c.log), std::string::npos) << c.bytes << "\n" << log;
    }
}

TEST(VsxFormat, ACutRecordNamesTheFieldThatWasCut) {
    struct Case {
        std::string bytes;
        const char* field;
    };
    const std::string name = VsxBytes().text("holder").bytes();
    const std::vector<Case> cases = {
        {name.substr(0, 5), "Failed to read value: create.type"},
        {std::string(name).append(VsxBytes().u64(3).bytes()).append("ab"),
         "Failed to read value: create.name"},
        {name + name + std::string(31, '\xff'), "Failed to read buffer: create.reserved"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        File in = openWith(folder, c.bytes);
        VsxCreateCommand create(nullptr);
        bool ok = true;
        const std::string log = consoleOutputOf([&] { ok = create.read(in); });
        EXPECT_FALSE(ok);
        EXPECT_NE(log.find(c.field), std::string::npos) << log;
    }
    // What was read before the cut stays in the record.
    File in = openWith(folder, name + name.substr(0, 10));
    VsxCreateCommand create(nullptr);
    consoleOutputOf([&] { EXPECT_FALSE(create.read(in)); });
    EXPECT_EQ(create.nodeType, "holder");
}

TEST(VsxFormat, AWriteIntoAFileNotOpenForWritingNamesTheField) {
    TempFolder folder;
    File in = openWith(folder, "VSX");
    bool ok = true;
    const std::string log = consoleOutputOf([&] { ok = writeVsxMagic(in); });
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("Failed to write value: 'V' id (file offset 0)."), std::string::npos) << log;
}

// The reader's texts are the file object's, without a String: the same bytes, cut at a NUL,
// and a cut or overlong text fails at the same place with the same words.
TEST(VsxFormat, TextsReadAsTheFileObjectReadsThem) {
    const std::vector<std::string> cases = {
        VsxBytes().text("xform12.steps[0].xform").bytes(),
        VsxBytes().text("").text("after").bytes(),
        VsxBytes().text(std::string("a\0b", 3)).bytes(),
        VsxBytes().text(std::string(5000, 'p')).bytes(),
        VsxBytes().u64(10).bytes() + "short",
        VsxBytes().u64(uint64{1} << 62).bytes(),
        std::string("\3\0\0", 3),
    };
    TempFolder folder;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        File byFile = openWith(folder, bytes);
        String expected;
        const bool expectedOk = byFile.read(expected);
        File byReader = openWith(folder, bytes);
        std::string text = "left from before";
        String reason;
        EXPECT_EQ(readVsxText(byReader, text, reason), expectedOk);
        EXPECT_EQ(byReader.pos(), byFile.pos());
        if (expectedOk) {
            EXPECT_EQ(text, expected.buf());
        } else {
            EXPECT_EQ(std::string((reason.isEmpty() ? byReader.error() : reason).buf()),
                      byFile.error().buf());
        }
    }
}

// The fields of an assign command one at a time through the file object, as the record names
// them: what the record's fewer, larger reads must match wherever the file ends.
bool assignFieldByField(File& in, uint32& code, std::string& path) {
    String text;
    if (!readVsxField(in, code, "assign.type") || !readVsxField(in, text, "assign.path"))
        return false;
    path = text.buf();
    return readVsxReserved(in, kVsxCommandReserved, "assign.reserved");
}

// A command that carries no value (an Array's) has its path passed over, not read: it still
// fails, and moves the position, as the field-by-field read does. Each case is read from a fresh
// file and after a byte before it, so that the file's buffer already holds what follows.
TEST(VsxFormat, AnAssignCutAnywhereFailsAsItsFieldsReadOneByOne) {
    std::vector<std::string> cases;
    for (const AttrType type : {AttrType_Mat4, AttrType_Array}) {
        const std::string command =
            VsxBytes().u32(type).text("h.steps[0].xform").reserved(32).bytes();
        for (size_t cut = 0; cut <= command.size(); ++cut) cases.push_back(command.substr(0, cut));
        cases.push_back(command + "more");
        cases.push_back(VsxBytes().u32(type).u64(40).bytes() + std::string(39, 'p'));
        // A length whose sum with the reserved block overflows.
        cases.push_back(VsxBytes().u32(type).u64(~uint64{0} - 8).bytes() + std::string(40, 'p'));
    }
    cases.push_back(
        VsxBytes().u32(AttrType_Real).text(std::string("a\0b", 3)).reserved(32).bytes());
    TempFolder folder;
    const auto openAfter = [&](const std::string& bytes, bool filled) {
        File file = openWith(folder, (filled ? "x" : "") + bytes);
        char skipped = 0;
        EXPECT_TRUE(!filled || file.read(skipped));
        return file;
    };
    for (const bool filled : {false, true})
        for (const std::string& bytes : cases) {
            SCOPED_TRACE(::testing::Message() << bytes.size() << (filled ? " after a byte" : ""));
            File byFields = openAfter(bytes, filled);
            uint32 expectedCode = 0;
            std::string expectedPath;
            bool expectedOk = false;
            const std::string expectedLog = consoleOutputOf(
                [&] { expectedOk = assignFieldByField(byFields, expectedCode, expectedPath); });
            File byRecord = openAfter(bytes, filled);
            VsxAssignFields assign;
            bool ok = false;
            EXPECT_EQ(consoleOutputOf([&] { ok = assign.read(byRecord); }), expectedLog);
            EXPECT_EQ(ok, expectedOk);
            EXPECT_EQ(byRecord.pos(), byFields.pos());
            if (ok) {
                EXPECT_EQ(static_cast<uint32>(assign.valueType), expectedCode);
                EXPECT_EQ(assign.inputPath, assign.carriesValue() ? expectedPath : "");
            }
        }
}

// A create or an assign (its code read) is parsed from the file's buffer only when the buffer
// holds all of it: then its fields are the ones the field-by-field read gives, and consuming it
// moves the file past it; else nothing is parsed or consumed, and the record keeps what it had.
TEST(VsxFormat, HeldCommandsParseOnlyWhenTheBufferHoldsThemWhole) {
    const std::string nul("a\0b", 3);
    const struct {
        const char* what;
        std::string bytes;
    } commands[] = {
        {"create", VsxBytes().text("xform").text("xform12").reserved(32).bytes()},
        {"create with NULs", VsxBytes().text("t" + nul).text(nul).reserved(32).bytes()},
        {"assign", VsxBytes().u32(AttrType_Mat4).text("h.steps[0].xform").reserved(32).bytes()},
        {"assign with a NUL", VsxBytes().u32(AttrType_Real).text(nul).reserved(32).bytes()},
        {"assign without a value", VsxBytes().u32(AttrType_Array).text("h.a").reserved(32).bytes()},
    };
    TempFolder folder;
    for (const auto& command : commands) {
        const bool create = command.what[0] == 'c';
        for (size_t cut = 0; cut <= command.bytes.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << command.what << " cut at " << cut);
            const std::string bytes = command.bytes.substr(0, cut);
            // A byte read first fills the buffer with the rest of the file.
            File in = openWith(folder, "x" + bytes);
            char first = 0;
            ASSERT_TRUE(in.read(first));
            VsxHeldBytes held(in);
            VsxCreateCommand created(nullptr);
            created.nodeType = "kept";
            VsxAssignFields assigned;
            const bool whole = create ? created.readHeld(held) : assigned.readHeld(held);
            ASSERT_EQ(whole, cut == command.bytes.size());
            if (!whole) {
                EXPECT_EQ(held.parsed(), 0u);
                EXPECT_EQ(created.nodeType, "kept");
                continue;
            }
            EXPECT_EQ(held.parsed(), bytes.size());
            held.consume(in);
            EXPECT_EQ(in.pos(), 1 + bytes.size());
            File byFields = openWith(folder, bytes);
            if (create) {
                VsxCreateCommand expected(nullptr);
                ASSERT_TRUE(expected.read(byFields));
                EXPECT_EQ(created.nodeType, expected.nodeType);
                EXPECT_EQ(created.nodeName, expected.nodeName);
            } else {
                VsxAssignFields expected;
                ASSERT_TRUE(expected.read(byFields));
                EXPECT_EQ(assigned.valueType, expected.valueType);
                EXPECT_EQ(assigned.inputPath, expected.inputPath);
            }
        }
    }
}

TEST(VsxFormat, BufferByteCountsOverflowingSixtyFourBitsAreRefused) {
    uint64 bytes = 0;
    EXPECT_TRUE(vsxBufferBytes(DataType::Vec3f, 1000, bytes));
    EXPECT_EQ(bytes, 12000u);
    EXPECT_FALSE(vsxBufferBytes(DataType::Vec3f, uint64{1} << 62, bytes));
    EXPECT_TRUE(vsxBufferBytes(DataType::Byte, uint64{1} << 62, bytes));
}

TEST(VsxFormat, BufferDataLongerThanTheFileIsRefusedBeforeAllocating) {
    TempFolder folder;
    struct Case {
        DataType type;
        std::string bytes;
        uint64 byteSize;
    };
    std::string block = ".1.";
    block.append(VsxBytes().u64(uint64{1} << 62).bytes()).append(".");
    block.append(VsxBytes().u64(4).bytes()).append(".abcd");
    const std::vector<Case> cases = {
        {DataType::Float, "abcd", uint64{1} << 62},
        {DataType::Byte, "plain bytes", uint64{1} << 62},
        // A block that announces more than the file could inflate to.
        {DataType::Rgba8, block, uint64{1} << 62},
    };
    for (const Case& c : cases) {
        File in = openWith(folder, c.bytes);
        VsxBlock data;
        String reason;
        EXPECT_FALSE(readVsxBufferData(in, c.type, c.byteSize, data, reason));
        EXPECT_FALSE(data);
        EXPECT_FALSE(reason.isEmpty() && in.error().isEmpty());
    }
}

TEST(VsxFormat, OneByteElementsComeAsABlockOfExactlyTheirSizeOrAsPlainBytes) {
    TempFolder folder;
    const unsigned char colors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::string path = folder / "block.bin";
    {
        File out;
        ASSERT_TRUE(out.openWriteBinary(String(path.c_str())));
        BufRef ref;
        ref.ptr = const_cast<unsigned char*>(colors);
        ref.type = DataType::Rgba8;
        ref.count = 2;
        ASSERT_TRUE(writeVsxBufferData(out, ref) && out.close());
    }
    const std::string block = readBytes(path);
    ASSERT_EQ(block[0], '.');
    struct Case {
        std::string bytes;
        uint64 byteSize;
        bool ok;
    };
    const std::vector<Case> cases = {
        {block, 8, true},
        {std::string(reinterpret_cast<const char*>(colors), 8), 8, true},
        // The block inflates to 8 bytes: two elements, not one or three.
        {block, 4, false},
        {block, 12, false},
    };
    for (const Case& c : cases) {
        File in = openWith(folder, c.bytes);
        VsxBlock data;
        String reason;
        EXPECT_EQ(readVsxBufferData(in, DataType::Rgba8, c.byteSize, data, reason), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.get()), 8),
                      std::string("\1\2\3\4\5\6\7\x08"));
            // The slack after the elements is zero, as every buffer block's.
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(data.get()) + 8, Value::kBufferSlack),
                std::string(Value::kBufferSlack, '\0'));
        } else {
            EXPECT_FALSE(data);
        }
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
