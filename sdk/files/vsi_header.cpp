/*
 * Reads and writes the header at the start of a sample file and decides from it whether a pass can
 * resume from that file. The fields have no tags and are told apart by their order alone, so
 * readFrom and writeTo must go through them in the same sequence. For a decision the header is
 * read first, and checkResume then compares it with the pass, its camera and the hash of the
 * scene. Scene::canResumeVsi runs this for the two paths a pass can have.
 */
#include "sdk/files/vsi_header.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "corelib/compression.h"
#include "corelib/log.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/scene/scene.h"
#include "sdk/scene/scene_text_reads.h"
#include "sdk/values/real_to_integer.h"

namespace qm::vessa_sdk::impl {

namespace {

// This is also the version that writeTo puts into each file. Files of versions 4 to 6 can still be
// read, but checkResume turns them down.
constexpr uint64 kResumableVersion = 7;
constexpr uint64 kOldestReadableVersion = 4;
constexpr uint64 kBlockHeaderSize = 21;
// Deflate never shrinks data by more than about 1032:1; an announced length beyond that cannot
// come from the stored bytes and must not size an allocation.
constexpr uint64 kMaxInflateRatio = 1032;

// The preview's raw block: its announced length must be exactly xres x yres x 3 and within what
// its stored bytes can inflate to, both checked before anything is allocated for it.
bool readPreview(File& file, uint32 xres, uint32 yres, ds::Vector<unsigned char>& preview) {
    // The product of two 32-bit sizes always fits 64 bits, but three times that product may not,
    // so a huge size fails here instead of wrapping to a small one.
    uint64 expected = 0;
    if (__builtin_mul_overflow(uint64(xres), uint64(yres), &expected) ||
        __builtin_mul_overflow(expected, uint64(3), &expected))
        return false;
    // The block header is read once just to check it. The position is kept because the real read
    // below starts from that header again.
    const uint64 start = file.pos();
    if (file.len() < start + kBlockHeaderSize) return false;
    ds::Vector<unsigned char> header(kBlockHeaderSize, false, 0);
    if (!file.read(header, Compression::None)) return false;
    Compression compression = Compression::None;
    uint64 storedSize = 0, size = 0;
    unsigned char* body = nullptr;
    // The position is now behind the block header, so len() - pos() is what the file has left for
    // the body. The ratio is tested by division, which cannot overflow: a preview of 640 x 480 has
    // 921600 bytes, 921600 / 1032 is 893, and fewer than 893 stored bytes are refused.
    if (!File::decodeRawFileBlock(header.data(), compression, storedSize, size, body) ||
        compression != Compression::Zlib || size != expected ||
        storedSize > file.len() - file.pos() || size / kMaxInflateRatio > storedSize)
        return false;
    file.seek(static_cast<int64>(start));
    return file.read(preview, Compression::Zlib) && preview.size() == expected;
}

// A field read that fails stores `reason`.
template <class T>
bool readField(File& file, T& value, const char* reason, String* error) {
    if (file.read(value)) return true;
    if (error) *error = reason;
    return false;
}

// A camera size as the warning prints it, saturated to int.
int printable(int64 value) {
    // Without the clamp the cast could wrap: 3000000000 is printed as 2147483647 and not as a
    // negative number.
    return static_cast<int>(std::clamp<int64>(value, INT_MIN, INT_MAX));
}

bool fail(const char* reason, String* error) {
    if (error) *error = reason;
    return false;
}

}  // namespace

// Starts from a fresh header, so nothing of an earlier read remains. After a failure the fields
// read up to that point keep their values, so the header counts only when this returns true. The
// file is not closed here; on success it stands right behind the header. The error text is empty
// on success.
bool VsiHeader::readFrom(const String& path, File& file, String* error) {
    *this = VsiHeader();
    if (error) *error = String();
    if (!file.open(path, File::Read, File::Binary)) return fail("failed to open file.", error);
    for (char& c : id)
        if (!file.read(c)) return fail("failed to read file ID.", error);
    if (id[0] != 'V' || id[1] != 'S' || id[2] != 'I') return fail("wrong file ID.", error);
    if (!readField(file, version, "failed to read version.", error)) return false;
    if (version < kOldestReadableVersion) return fail("deprecated version invalid.", error);
    if (!readField(file, sceneHash, "failed to read scene hash.", error) ||
        !readField(file, iterations, "failed to read number of iterations.", error) ||
        !readField(file, previewXres, "failed to read preview xres.", error) ||
        !readField(file, previewYres, "failed to read preview yres.", error))
        return false;
    // When either size is 0 the file holds no preview block and xRes comes next, which is how
    // writeTo leaves out a preview.
    if (previewXres != 0 && previewYres != 0 &&
        !readPreview(file, previewXres, previewYres, preview)) {
        preview = ds::Vector<unsigned char>();
        return fail("failed to read preview buffer.", error);
    }
    if (!readField(file, xRes, "failed to read xRes.", error) ||
        !readField(file, yRes, "failed to read yRes.", error))
        return false;
    // Zero and values from 1 up are accepted, while 0.5 is not. NaN needs its own test because
    // each comparison with it is false and would let it through.
    if (!file.read(samplingFactor) || std::isnan(samplingFactor) || samplingFactor < 0.0f ||
        (samplingFactor > 0.0f && samplingFactor < 1.0f))
        return fail("failed to read samplingFactor.", error);
    if (!readField(file, sharpness, "failed to read sharpness.", error) ||
        !readField(file, flags, "failed to read flags.", error))
        return false;
    // Version 4 ends after the flags, version 5 adds numHosts and version 6 idSolver. For older
    // files these keep the values of a new header.
    if (version >= 5 && !readField(file, numHosts, "failed to read num hosts.", error))
        return false;
    if (version >= 6 && !readField(file, idSolver, "failed to read idSolver.", error)) return false;
    return true;
}

bool VsiHeader::read(const String& path, String* error) {
    File file;
    return readFrom(path, file, error);
}

// Expects a file already open for writing. It sets idSolver of this header from the pass, with 0
// for anything but a beautyPass, and writes the current version whatever the version member holds.
bool VsiHeader::writeTo(interfaces::INode* pass, File& file, String* error) {
    if (error) *error = String();
    const bool beauty = pass && pass->isTypeOf(String("beautyPass"));
    idSolver = beauty ? textOf(pass, "solver", false).hash() : 0;
    // A preview whose length does not fit its sizes is left out. Both sizes are then written as 0,
    // or the reader would look for a block that is not there. The members themselves stay
    // unchanged.
    const bool withPreview = previewXres != 0 && previewYres != 0 &&
                             preview.size() == uint64(previewXres) * previewYres * 3;
    const uint32 previewWidth = withPreview ? previewXres : 0;
    const uint32 previewHeight = withPreview ? previewYres : 0;
    if (!file.write("VSI", 3, Compression::None)) return fail("failed to write VSI ID.", error);
    if (!file.write(uint64(kResumableVersion))) return fail("failed to write VSI version.", error);
    if (!file.write(sceneHash)) return fail("failed to write sceneHash.", error);
    if (!file.write(iterations)) return fail("failed to write iterations.", error);
    if (!file.write(previewWidth) || !file.write(previewHeight))
        return fail("failed to write preview resolution.", error);
    if (withPreview && !file.write(preview, Compression::Zlib))
        return fail("failed to write preview buffer.", error);
    if (!file.write(xRes) || !file.write(yRes))
        return fail("failed to write VSI resolution.", error);
    if (!file.write(samplingFactor)) return fail("failed to write samplingFactor.", error);
    if (!file.write(sharpness)) return fail("failed to write sharpness.", error);
    if (!file.write(flags)) return fail("failed to write flags.", error);
    if (!file.write(numHosts)) return fail("failed to write num hosts.", error);
    if (!file.write(idSolver)) return fail("failed to write idSolver.", error);
    return true;
}

// The setting "disabled" ends the check before anything is compared. The setting "byName" waives
// only the scene hash at the end; version, solver and resolution must fit even then.
bool VsiHeader::checkResume(interfaces::INode* pass, uint64 hashOfScene) const {
    if (version < kResumableVersion) return false;
    const bool beauty = pass && pass->isTypeOf(String("beautyPass"));
    const String resume = beauty ? textOf(pass, "resume", false) : String();
    if (resume.compareNoCase(String("disabled")) == 0) return false;
    // An idSolver of 0 means that the file names no solver, so there is nothing to compare.
    if (idSolver != 0) {
        const uint64 solver = textOf(pass, "solver", false).hash();
        if (solver != idSolver) {
            logInfo("Cannot resume %s due to solver mismatch (expected %llu found %llu).",
                    pass ? pass->name().buf() : "", (unsigned long long)solver,
                    (unsigned long long)idSolver);
            return false;
        }
    }
    // The scene is looked up only for a beautyPass, so inside the block below pass cannot be null
    // and its name is used without a test.
    interfaces::IScene* scene = beauty ? pass->scene(false) : nullptr;
    if (interfaces::INode* camera = scene ? scene->camera() : nullptr) {
        math::Vec2 resolution;
        if (Input* input = well_known::inputOf(camera, String("resolution")))
            input->asVec2(resolution, false, nullptr);
        const int64 width = realToInt(resolution.x);
        const int64 height = realToInt(resolution.y);
        // Both sides are compared as 64-bit numbers; the clamped values serve only the message.
        if (width != int64(xRes) || height != int64(yRes)) {
            logWarning(
                "Cannot resume %s due to resolution mismatch (expected %d x %d found %d x "
                "%d).",
                pass->name().buf(), printable(width), printable(height), int(xRes), int(yRes));
            return false;
        }
    }
    if (resume.compareNoCase(String("byName")) == 0) return true;
    return hashOfScene == sceneHash;
}

// A file that cannot be opened or read counts as one that cannot resume, and the reason is
// dropped.
bool canResumeVsi(const String& path, interfaces::INode* pass, uint64 hashOfScene) {
    VsiHeader header;
    return header.read(path, nullptr) && header.checkResume(pass, hashOfScene);
}

// The scene names its sample files; whether one of them can resume is this reader's answer.
bool Scene::canResumeVsi(interfaces::INode* pass) {
    if (!pass || !pass->isTypeOf(String("beautyPass"))) return false;
    // The second path is tried whenever the first cannot resume, be it missing, damaged or from
    // another scene.
    if (impl::canResumeVsi(vsiPath(pass), pass, hash(StringVector()))) return true;
    return impl::canResumeVsi(vsiTempPath(pass), pass, hash(StringVector()));
}

}  // namespace qm::vessa_sdk::impl
