/*
 * Checks the output-file rules and the replacing write, using real folders but an image library
 * whose write step is scripted. The table tests catch the console text, so they confirm what is
 * logged as well as what is returned. Two of the write tests put an earlier file at the target,
 * make the scripted write fail or kill its process, and then read the folder back. A third checks
 * that a missing folder stops the write before the library is reached.
 */
#include "core/image/output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/image/oiio_error_text.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::readBytes;
using qm::testing::TempFolder;
using qm::testing::writeBytes;
using vessa_sdk::impl::ImageFileRequest;
using vessa_sdk::impl::ImageWriteFailure;
using vessa_sdk::impl::ImageWriteStep;
using vessa_sdk::impl::PixelType;
using vessa_sdk::impl::PixelView;

// Directory iteration has no fixed order, so callers compare a folder of one entry or count the
// names instead of matching a longer list.
std::vector<std::string> entriesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// An image library whose writes do what the test says, for the failures the real one cannot be
// made to show on demand. Nothing else of it is used by the writer.
class ScriptedImageIo final : public vessa_sdk::impl::ImageIo {
public:
    // Must be set before writeImageFile runs, because calling an empty std::function throws.
    std::function<bool(const ImageFileRequest&, ImageWriteFailure&)> write;

    // This and the colour and reading overrides that follow give fixed answers of false, empty or
    // null.
    bool resetColorConfig(const char*, std::string&) override { return false; }
    std::vector<std::string> colorSpaceNames() const override { return {}; }
    std::vector<std::string> colorSpaceAliases(const char*) const override { return {}; }
    std::string colorSpaceNamedIn(const char*) const override { return {}; }
    std::string defaultColorSpace() const override { return {}; }
    vessa_sdk::impl::ColorProcessorHandle colorProcessor(const char*, const char*, const char*,
                                                         const char*) const override {
        return nullptr;
    }
    bool convert(const vessa_sdk::impl::ColorProcessor&, const PixelView&, const PixelView&,
                 std::string&) const override {
        return false;
    }
    bool readImage(const char*, PixelType, vessa_sdk::impl::ImagePixels&,
                   std::string&) const override {
        return false;
    }
    std::unique_ptr<vessa_sdk::impl::ImageFile> openImage(const char*,
                                                          std::string&) const override {
        return nullptr;
    }
    bool writeImageFile(const ImageFileRequest& request,
                        ImageWriteFailure& failure) const override {
        // The call operator of std::function is const, so a script can be run from this const
        // method and still change variables it captured by reference.
        return write(request, failure);
    }
    bool formatStoresAlpha(const char*) const override { return true; }
    const void* sharedImageCache(int, int) override { return nullptr; }
    bool imageCacheAttribute(const char*, int&) const override { return false; }
};

// The console text is caught and dropped. A path that does not split fails the calling test, but
// the test goes on with whatever parts were stored.
OutputFilePath splitQuietly(const std::string& path) {
    OutputFilePath out;
    consoleOutputOf([&] { EXPECT_TRUE(splitOutputPath(path.c_str(), out)) << path; });
    return out;
}

// Two by two pixels of four one-byte channels, 16 zero bytes in all.
const unsigned char kPixels[2 * 2 * 4] = {};
// The cast is there because the array is const and the view is given a non-const pointer. No
// script may write through it: changing a const array is undefined behaviour.
const PixelView kView{const_cast<unsigned char*>(kPixels), 2, 2, 4, PixelType::UInt8};

TEST(OutputFile, PathsMissingAPartAreRefusedInOrder) {
    struct Case {
        const char* path;
        const char* message;  // null: accepted
        const char *folder, *file, *ext;
    };
    // A path that ends in either kind of separator has a folder but no file, while ".png" counts
    // as a file name without an extension. "shot.Exr" shows that the extension alone is put in
    // upper case and the file name keeps its spelling.
    const Case cases[] = {
        {"/renders/shot.png", nullptr, "/renders", "shot.png", "PNG"},
        {"/renders/shot.Exr", nullptr, "/renders", "shot.Exr", "EXR"},
        {"/renders/a.b.jpeg", nullptr, "/renders", "a.b.jpeg", "JPEG"},
        {"out/", "Cannot write image, output file is empty.", nullptr, nullptr, nullptr},
        {"/renders\\", "Cannot write image, output file is empty.", nullptr, nullptr, nullptr},
        {"/", "Cannot write image, output file is empty.", nullptr, nullptr, nullptr},
        {"/renders/.png", "Cannot write image, output ext is empty.", nullptr, nullptr, nullptr},
        {"shot.png", "Cannot write image, output dir is empty.", nullptr, nullptr, nullptr},
        {"/renders/shot", "Cannot write image, output ext is empty.", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OutputFilePath out;
        bool split = false;
        const std::string log = consoleOutputOf([&] { split = splitOutputPath(c.path, out); });
        EXPECT_EQ(split, c.message == nullptr);
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            // A refused path has null as its expected parts, so they must not be turned into
            // strings and compared.
            continue;
        }
        EXPECT_EQ(out.folder, String(c.folder));
        EXPECT_EQ(out.file, String(c.file));
        EXPECT_EQ(out.ext, String(c.ext));
    }
}

TEST(OutputFile, EachFormatKeepsOrForcesItsDepth) {
    struct Case {
        const char* ext;
        uint64 requested, written;
        const char* warning;  // null: none
    };
    // TGA at 12 shows that a depth between the two kept ones goes to the forced 16 and not down to
    // 8. JPEG and TIFF count as unknown because the tables hold just the three-letter spellings.
    const Case cases[] = {
        {"PNG", 8, 8, nullptr},
        {"PNG", 16, 16, nullptr},
        {"PNG", 32, 16, "Forcing PNG output from 32 to 16 bit."},
        {"JPG", 16, 8, "Forcing JPG output from 16 to 8 bit."},
        {"BMP", 32, 8, "Forcing BMP output from 32 to 8 bit."},
        {"TGA", 16, 16, nullptr},
        {"TGA", 12, 16, "Forcing TGA output from 12 to 16 bit."},
        {"TIF", 12, 12, nullptr},
        {"IFF", 8, 8, nullptr},
        {"DPX", 10, 10, nullptr},
        {"EXR", 32, 32, nullptr},
        {"EXR", 8, 16, "Forcing EXR output from 8 to 16 bit."},
        {"HDR", 16, 32, "Forcing HDR output from 16 to 32 bit."},
        {"JPEG", 8, 8, "Attempting to write unknown output format JPEG at 8 bit."},
        {"TIFF", 16, 16, "Attempting to write unknown output format TIFF at 16 bit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ext << " " << c.requested);
        uint64 depth = 0;
        const std::string log =
            consoleOutputOf([&] { depth = outputBitDepth(String(c.ext), c.requested); });
        EXPECT_EQ(depth, c.written);
        // The same depth for a path of the format, asked for without a word.
        const String path = String("/r/shot.") + String(c.ext).toLower(true);
        // The lambda overwrites depth, so the next check is on the answer of fileBitDepth. The
        // path has a lower-case extension, which also covers the change to upper case.
        EXPECT_EQ(consoleOutputOf([&] { depth = fileBitDepth(path, c.requested); }), "");
        EXPECT_EQ(depth, c.written);
        // Both warnings of outputBitDepth end in "bit.", so a log without that text shows that
        // neither was given.
        if (c.warning)
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("bit."), std::string::npos) << log;
    }
    EXPECT_EQ(outputPixelType(8), PixelType::UInt8);
    EXPECT_EQ(outputPixelType(16), PixelType::UInt16);
    // These depths include ones that the rules would let through for some formats, such as 10 for
    // DPX, and ones that no rule names, such as 0 and 64.
    for (const uint64 depth : {0, 10, 12, 32, 64})
        EXPECT_EQ(outputPixelType(depth), PixelType::Float);
}

TEST(OutputFile, ColourSpaceComesFromTheCallerTheFileNameOrTheFormat) {
    struct Case {
        const char* requested;
        const char* path;
        const char* space;
        bool warned;
    };
    // The fallback comes from the extension, so the same unknown name ends as sRGB for a PNG and
    // as linear for an EXR. The "acescct" case shows that a name found in lower case comes back in
    // its proper spelling.
    const Case cases[] = {
        {"sRGB", "/r/shot.exr", "sRGB", false},
        {"auto", "/r/shot.exr", "linear", false},
        {"AUTO", "/r/shot.png", "sRGB", false},
        {"", "/r/shot.jpg", "sRGB", false},
        {"", "/r/shot.jpeg", "linear", false},
        {"auto", "/r/shot_ACEScg.exr", "ACEScg", false},
        {"", "/r/shot_acescct.png", "ACEScct", false},
        {"Bogus", "/r/shot.png", "sRGB", true},
        {"Bogus", "/r/shot.exr", "linear", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.requested << " " << c.path);
        const OutputFilePath path = splitQuietly(c.path);
        String space;
        const std::string log = consoleOutputOf([&] {
            space = outputColorSpace(String(c.requested), path, extensionColorSpace(path.ext));
        });
        EXPECT_EQ(space, String(c.space));
        // The search result is compared as a bool, so an unexpected warning fails the case just as
        // a missing one does.
        EXPECT_EQ(log.find("The colour space 'Bogus' is not known") != std::string::npos, c.warned)
            << log;
    }
}

TEST(OutputFile, AttributesNameTheSoftwareTheFileTheTimeAndTheCompression) {
    struct Case {
        const char* path;
        std::vector<std::pair<std::string, std::string>> compression;
    };
    // "a.tiff" expects no compression entry, because the extension is compared with TIF exactly.
    const Case cases[] = {
        {"/r/a.tga", {{"Compression", "rle"}, {"compression", "rle"}}},
        {"/r/a.tif", {{"compression", "lzw"}}},
        {"/r/a.exr", {{"compression", "zip"}}},
        {"/r/a.png", {}},
        {"/r/a.hdr", {}},
        {"/r/a.tiff", {}},
    };
    // The offset must be a sign and four digits without a colon, as strftime writes %z. An empty
    // time would not match.
    const std::regex localTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto attributes = outputAttributes(splitQuietly(c.path), String("sRGB"));
        // Four attributes are present for every format, so a TGA file with its two compression
        // entries has 6. This is an assertion that stops the test, because the indexes below would
        // run past the end of a shorter list.
        ASSERT_EQ(attributes.size(), 4 + c.compression.size());
        EXPECT_EQ(attributes[0], std::make_pair(std::string("Software"), std::string("Vessa")));
        EXPECT_EQ(attributes[1].first, "DocumentName");
        EXPECT_EQ(attributes[1].second, std::filesystem::path(c.path).filename().string());
        EXPECT_EQ(attributes[2].first, "DateTime");
        EXPECT_TRUE(std::regex_match(attributes[2].second, localTime)) << attributes[2].second;
        // The compression entries start at index 3, between the time and the colour space. An
        // attribute added before them would shift these indexes.
        for (size_t i = 0; i < c.compression.size(); ++i)
            EXPECT_EQ(attributes[3 + i], c.compression[i]);
        EXPECT_EQ(attributes.back(),
                  std::make_pair(std::string("oiio:ColorSpace"), std::string("sRGB")));
    }
}

TEST(OutputFile, ErrorTextsOfTheImageOutput) {
    // A new failure has no output and no error text. The same object is changed from check to
    // check, so the order of these steps matters.
    ImageWriteFailure failure;
    EXPECT_EQ(vsi::oiioErrorText(failure), String("OIIO returned a null pointer."));
    failure.hadOutput = true;
    EXPECT_EQ(vsi::oiioErrorText(failure), String("<unspecified>"));
    failure.error = "disk full\n";
    EXPECT_EQ(vsi::oiioErrorText(failure), String("disk full"));
}

// A failure at any step of the image library keeps the file an earlier write left, and leaves no
// side file behind.
TEST(OutputFile, AFailedWriteLeavesThePreviousFileAndNoStrayFile) {
    struct Case {
        ImageWriteStep step;
        bool hadOutput;
        const char* error;
        const char* message;
    };
    // The Create case expects just the start of its message, since the path that follows differs
    // with each temporary folder.
    const Case cases[] = {
        {ImageWriteStep::Create, false, "", "OIIO failed to create output file: "},
        {ImageWriteStep::Open, true, "", "OIIO failed to open output file: <unspecified>"},
        {ImageWriteStep::Write, true, "disk full", "OIIO failed to write output file: disk full"},
        {ImageWriteStep::Close, true, "no space", "OIIO failed to close output file: no space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case has its own folder, so a file left by one step cannot be taken for another's.
        TempFolder folder;
        const std::string target = folder / "shot.png";
        writeBytes(target, "the previous render");
        ScriptedImageIo io;
        std::string writtenTo;
        // Plays the library's part: it notes where it was told to write, leaves a partial file
        // unless creation is what fails, fills in the failure and reports false.
        io.write = [&](const ImageFileRequest& request, ImageWriteFailure& failure) {
            writtenTo = request.path;
            EXPECT_EQ(std::string(request.formatName), target);
            // What a writer stopped half way leaves.
            if (c.step != ImageWriteStep::Create) writeBytes(request.path, "\x89PNG half");
            failure.step = c.step;
            failure.hadOutput = c.hadOutput;
            failure.error = c.error;
            return false;
        };
        const OutputFilePath path = splitQuietly(target);
        bool written = true;
        const std::string log =
            consoleOutputOf([&] { written = writeOutputFile(io, path, kView, 8, true, "sRGB"); });
        EXPECT_FALSE(written);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(log.find("Saved"), std::string::npos) << log;
        // The library must be given a different path in the same folder. A rename replaces the
        // target in one step only within a single file system, which a folder elsewhere could not
        // promise.
        EXPECT_NE(writtenTo, target);
        EXPECT_EQ(std::filesystem::path(writtenTo).parent_path(), folder.path());
        EXPECT_EQ(readBytes(target), "the previous render");
        // A single entry shows that the side file was removed too.
        EXPECT_EQ(entriesIn(folder.path()), std::vector<std::string>{"shot.png"});
    }
}

// The write runs in a child process, since SIGKILL cannot be caught and would end the whole test
// program.
TEST(OutputFile, AWriterKilledBeforeClosingLeavesThePreviousFile) {
    TempFolder folder;
    const std::string target = folder / "shot.exr";
    writeBytes(target, "the previous render");
    const OutputFilePath path = splitQuietly(target);
    ScriptedImageIo io;
    // Part of the side file is written before the process dies. No destructor runs after that, so
    // there is neither a commit nor any removal of the side file.
    io.write = [](const ImageFileRequest& request, ImageWriteFailure&) {
        writeBytes(request.path, "v/1\x01 half a header");
        ::raise(SIGKILL);
        // Not reached either; it gives the lambda the bool result that write needs.
        return true;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // If the writer did return, _exit would end the child at once, without the parent's exit
        // handlers or the remaining tests, and the signal check below would fail.
        writeOutputFile(io, path, kView, 16, true, "linear");
        ::_exit(0);  // not reached: the writer is killed
    }
    int status = 0;
    // The child must be gone before the folder is read. Both assertions stop the test if it ended
    // in another way, as the checks after them would then prove nothing.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(readBytes(target), "the previous render");
    // The half-written file is the side file, which nobody removed.
    const std::vector<std::string> names = entriesIn(folder.path());
    // The target and the side file. Counting is enough, because neither the order of the entries
    // nor the side file's name is known here.
    EXPECT_EQ(names.size(), 2u);
}

TEST(OutputFile, AMissingFolderIsRefusedAtOpening) {
    TempFolder folder;
    ScriptedImageIo io;
    bool called = false;
    // The assignment both records the call and returns true, so a call that should not happen
    // would also look like a successful write.
    io.write = [&](const ImageFileRequest&, ImageWriteFailure&) { return called = true; };
    // Splitting works on the text of the path alone, so a folder that does not exist passes this
    // step and is refused in writeOutputFile.
    const OutputFilePath path = splitQuietly(folder / "missing/shot.png");
    bool written = true;
    const std::string log =
        consoleOutputOf([&] { written = writeOutputFile(io, path, kView, 8, true, "sRGB"); });
    EXPECT_FALSE(written);
    EXPECT_FALSE(called);
    EXPECT_NE(log.find("OIIO failed to open output file: no new file can be made beside " +
                       (folder / "missing/shot.png") + ": "),
              std::string::npos)
        << log;
    // The missing folder must not have been created on the way, nor a side file left in its
    // parent.
    EXPECT_TRUE(entriesIn(folder.path()).empty());
}

}  // namespace
}  // namespace qm::vessa
