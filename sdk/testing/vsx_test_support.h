// What the tests of binary scene files share: a real scene with the test definitions, writing and
// reading it through files in a private folder with the log that produced, the Python decoder of
// the format, and a builder of file bytes for damaged files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "corelib/file.h"
#include "corelib/testing/file_test_support.h"
#include "corelib/test_support.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"
#include "sdk/api/scene_progress.h"
#include "sdk/testing/scene_test_support.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/testing/vnf_test_support.h"
#include "sdk/files/vsx_format.h"
#include "sdk/files/vsx_reader.h"
#include "sdk/files/vsx_writer.h"

namespace qm::vessa_sdk::testing {

inline std::string vsxScriptPath(const std::string& name) {
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    return std::string(root ? root : ".") + "/sdk/testdata/vsx/" + name;
}

// Runs a script of sdk/testdata/vsx with python3; `status` receives its exit status.
inline std::string runVsxScript(const std::string& name, const std::string& arguments,
                                int& status) {
    const std::string command = "python3 " + vsxScriptPath(name) + " " + arguments;
    std::string output;
    status = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    status = pclose(pipe);
    return output;
}

// The lines the Python decoder prints for a file; a failed decode fails the test.
inline std::vector<std::string> decodedCommands(const std::string& path) {
    int status = -1;
    const std::string text = runVsxScript("decode_vsx.py", path, status);
    EXPECT_EQ(status, 0) << "decode_vsx.py refused " << path;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Every progress report, in order.
struct ProgressLog : SceneProgress {
    std::vector<std::pair<std::string, double>> calls;
    void onProgress(String message, double fraction) override {
        calls.emplace_back(message.buf(), fraction);
    }
};

// The result of one read and what it logged.
struct VsxRead {
    bool ok = false;
    std::string log;
};

// The bytes of a file, field by field, as the format lays them out.
class VsxBytes {
public:
    VsxBytes& u8(unsigned char v) { return raw(&v, 1); }
    VsxBytes& u32(uint32 v) { return raw(&v, 4); }
    VsxBytes& u64(uint64 v) { return raw(&v, 8); }
    VsxBytes& f64(double v) { return raw(&v, 8); }
    VsxBytes& text(const std::string& s) {
        u64(s.size());
        m_bytes += s;
        return *this;
    }
    VsxBytes& reserved(uint64 n) {
        m_bytes.append(n, '\xff');
        return *this;
    }
    // Magic, version and time, then the reserved block.
    VsxBytes& header(const std::string& time = "2026-04-24T12:00:00+0000") {
        m_bytes += "VSX";
        return u64(20260424).text(time).reserved(256);
    }
    VsxBytes& create(const std::string& type, const std::string& name) {
        return u32(impl::kVsxCreate).text(type).text(name).reserved(32);
    }
    // The value's bytes follow with the other builders.
    VsxBytes& assign(AttrType type, const std::string& path) {
        return u32(impl::kVsxAssign).u32(uint32(type)).text(path).reserved(32);
    }
    VsxBytes& connect(const std::string& input, const std::string& output) {
        return u32(impl::kVsxConnect).text(input).text(output).reserved(32);
    }
    VsxBytes& remove(const std::string& name) {
        return u32(impl::kVsxRemove).text(name).reserved(32);
    }
    const std::string& bytes() const { return m_bytes; }

private:
    VsxBytes& raw(const void* p, size_t n) {
        m_bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string m_bytes;
};

// A real scene that knows the test node types, and files in a private folder.
struct VsxFixture : ::testing::Test {
    RefersTo<interfaces::IScene> handle{impl_createScene()};
    impl::Scene& scene = *static_cast<impl::Scene*>(handle.impl());
    qm::testing::TempFolder folder;

    VsxFixture() { loadDefinitions(scene); }

    static void loadDefinitions(impl::Scene& target) {
        ASSERT_TRUE(impl::parseVnf(&target, String(vnfFixtureText("vsx.vnf").c_str()), nullptr));
    }

    impl::Node* create(const char* type, const char* name) {
        return static_cast<impl::Node*>(scene.createNode(type, name, ""));
    }
    static impl::Input* input(interfaces::INode* node, const char* path) {
        return node ? static_cast<impl::Input*>(node->findInput(path)) : nullptr;
    }
    impl::Input* input(const char* node, const char* path) {
        return input(scene.findNode(node), path);
    }

    std::string path(const std::string& name) const { return folder / name; }

    bool write(impl::Scene& source, const std::string& file, bool writeDefaults = false,
               SceneProgress* progress = nullptr) {
        File out;
        return out.openWriteBinary(String(file.c_str())) &&
               impl::writeVsx(source, out, writeDefaults, progress);
    }
    bool write(const std::string& file, bool writeDefaults = false) {
        return write(scene, file, writeDefaults);
    }

    // Opens the file, checks the magic as the scene's read does and replays the rest.
    static VsxRead read(impl::Scene& target, const std::string& file,
                        SceneProgress* progress = nullptr) {
        VsxRead result;
        result.log = qm::testing::consoleOutputOf([&] {
            File in;
            result.ok = in.openReadBinary(String(file.c_str())) && impl::readVsxMagic(in) &&
                        impl::readVsx(&target, in, progress);
        });
        return result;
    }
    VsxRead read(const std::string& file) { return read(scene, file); }
    VsxRead readBytes(const std::string& bytes) {
        const std::string file = path("bytes.vsx");
        qm::testing::writeBytes(file, bytes);
        return read(file);
    }
};

}  // namespace qm::vessa_sdk::testing
