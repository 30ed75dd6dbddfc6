/*
 * Resolves texture sets from zip archives through the public PbrTextureSet handle and checks the
 * files found, the log and what is left on disk. Each test first writes its archive, with the zip
 * program or, where entry order or unusual names matter, with Python's zipfile, and then resolves
 * it. The fixture works out the expected unpacking folder from the archive's bytes, so a test can
 * look inside that folder and list what lies outside it. Both programs must be installed.
 */
#include "sdk/handles/pbr_archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/testdata/plugins/plugin_test_support.h"
#include "sdk/testing/pbr_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

namespace stdfs = std::filesystem;
using qm::testing::consoleOutputOf;
using ::testing::HasSubstr;
using Files = std::vector<std::string>;

// zipFolder and pythonZip take an archive name relative to the test's folder and return its full
// path. unpackedFolder and filesOutside take that full path and digest the archive's bytes, so the
// archive must still exist when they are called.
struct PbrTextureArchive : PbrFolder {
    // The folder an archive unpacks into, named by coreutils' digest of its bytes.
    std::string unpackedFolder(const std::string& archive) const {
        return archiveRoot() + "/pbr/" + sha256sum(archive);
    }
    // Packs the files of the folder `sub` with the zip program, folders as entries of their own.
    std::string zipFolder(const std::string& sub, const std::string& archive,
                          const std::string& options = "") {
        // The zip program does not create the folder an archive goes into, which a name such as
        // "a/Set.zip" needs.
        stdfs::create_directories(stdfs::path(at(archive)).parent_path());
        // Changing into the folder first keeps its name out of the entries:
        // "pack/Rock/Textures/notes.txt" is stored as "Rock/Textures/notes.txt". The options stay
        // unquoted so that "-P secret" reaches zip as two arguments.
        const std::string command =
            "cd '" + at(sub) + "' && zip -q -r " + options + " '" + at(archive) + "' . -x '.*'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return at(archive);
    }
    // Writes an archive with Python's zipfile from a script body that has `z` open.
    std::string pythonZip(const std::string& archive, const std::string& body) {
        // The body continues the "with" block, so its lines must be indented. Leaving the block
        // closes the archive and writes its directory.
        const std::string script =
            "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n" + body;
        write("make_zip.py", script);
        const std::string command =
            "/usr/bin/python3 '" + at("make_zip.py") + "' '" + at(archive) + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return at(archive);
    }
    // Every file below the test's folder outside the folders the archives unpacked into (and
    // their completion markers), relative to it.
    Files filesOutside(std::initializer_list<std::string> archives) const {
        Files found;
        for (const auto& entry : stdfs::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string();
            // The slash after the folder makes this a match on whole path components. Only the
            // finished marker is exempt: a leftover ".done.partial" would be listed.
            const bool unpacked = std::any_of(archives.begin(), archives.end(), [&](auto& archive) {
                const std::string folder = unpackedFolder(archive);
                return path.rfind(folder + "/", 0) == 0 || path == folder + ".done";
            });
            if (!entry.is_directory() && !unpacked)
                found.push_back(stdfs::relative(entry.path(), root).string());
        }
        // Directory iteration has no fixed order, so the list is sorted to compare with a literal
        // one.
        std::sort(found.begin(), found.end());
        return found;
    }
};

// Whichever image comes first in the archive, its name gives the prefix "Rock_", so the order in
// which zip stores the files does not matter. The upper-case ".PNG" must count as an image too.
TEST_F(PbrTextureArchive, AnArchiveUnpacksIntoItsDigestsFolderAndResolves) {
    touch({"Rock_Color.png", "Rock_Roughness.PNG", "Rock_NormalGL.png", "notes.txt"},
          "pack/Rock/Textures");
    const std::string archive = zipFolder("pack", "Rock.zip");
    PbrTextureSet set;
    EXPECT_EQ(set.resolve(archive.c_str()), 3u);
    EXPECT_EQ(std::string(set.inputPath().buf()), archive);
    const std::string folder = unpackedFolder(archive) + "/Rock/Textures/";
    EXPECT_EQ(std::string(set.color().buf()), folder + "Rock_Color.png");
    EXPECT_EQ(std::string(set.roughness().buf()), folder + "Rock_Roughness.PNG");
    EXPECT_EQ(std::string(set.normal().buf()), folder + "Rock_NormalGL.png");
    // Masking with perms::all drops the set-ID and sticky bits, so a set-group-ID bit inherited
    // from a parent folder does not fail the comparison.
    for (const std::string& level :
         {archiveRoot(), archiveRoot() + "/pbr", unpackedFolder(archive)})
        EXPECT_EQ(stdfs::status(level).permissions() & stdfs::perms::all, stdfs::perms::owner_all)
            << level;
}

TEST_F(PbrTextureArchive, ASecondResolveUnpacksNothing) {
    touch({"Rock_Color.png", "Rock_Roughness.png"}, "pack");
    const std::string archive = zipFolder("pack", "Rock.zip");
    PbrTextureSet set;
    ASSERT_EQ(set.resolve(archive.c_str()), 2u);
    const std::string unpacked = unpackedFolder(archive) + "/Rock_Color.png";
    // An arbitrary fixed stamp: writing the file again would replace it, so finding it unchanged
    // below shows that the folder was reused.
    const auto old = stdfs::file_time_type(std::chrono::seconds(1000));
    stdfs::last_write_time(unpacked, old);
    // A new set holds nothing from the first resolve, so the reuse can only come from the marker
    // on disk.
    EXPECT_EQ(PbrTextureSet().resolve(archive.c_str()), 2u);
    EXPECT_EQ(stdfs::last_write_time(unpacked), old);

    // A file removed from the folder makes it incomplete: the archive unpacks again.
    stdfs::remove(unpacked);
    EXPECT_EQ(PbrTextureSet().resolve(archive.c_str()), 2u);
    EXPECT_TRUE(stdfs::exists(unpacked));
}

// Both archives are called "Set.zip" but differ in content, hence in digest and folder. One set
// resolves both in turn, which also shows that resolve clears the earlier paths: no roughness
// remains from the first.
TEST_F(PbrTextureArchive, ArchivesOfOneNameNeverMeet) {
    touch({"Rock_Color.png", "Rock_Roughness.png"}, "first");
    touch({"Moss_Color.png", "Moss_AO.png"}, "second");
    const std::string first = zipFolder("first", "a/Set.zip");
    const std::string second = zipFolder("second", "b/Set.zip");
    PbrTextureSet set;
    set.resolve(first.c_str());
    EXPECT_EQ(foundFiles(set), (Files{"color=Rock_Color.png", "roughness=Rock_Roughness.png"}));
    set.resolve(second.c_str());
    EXPECT_EQ(foundFiles(set), (Files{"color=Moss_Color.png", "ao=Moss_AO.png"}));
}

// "readme.png" comes first and has an image extension. Were the full path searched, "colour_ao"
// would select it, and as "readme" holds no channel word the set would resolve to 0 files instead
// of 2.
TEST_F(PbrTextureArchive, TheEntryIsChosenByItsPathInsideTheArchive) {
    // The temporary folder's own path holds channel words; they must not pick the readme.
    makeDir("colour_ao");
    const qm::testing::EnvScope tmp("TMPDIR", at("colour_ao"));
    const std::string archive = pythonZip("Stone.zip", R"(
    z.writestr('readme.png', '')
    z.writestr('Stone_Color.png', '')
    z.writestr('Stone_AO.png', '')
)");
    PbrTextureSet set;
    EXPECT_EQ(set.resolve(archive.c_str()), 2u);
    EXPECT_EQ(foundFiles(set), (Files{"color=Stone_Color.png", "ao=Stone_AO.png"}));
}

TEST_F(PbrTextureArchive, HostileEntriesWriteNothingOutsideAndTheRestResolves) {
    // The last entry is marked as a symbolic link by its Unix mode, kept in the upper half of
    // external_attr; its content is the link's target.
    const std::string archive = pythonZip("Hostile.zip", R"(
    z.writestr('../evil.png', 'x')
    z.writestr('/abs.png', 'x')
    z.writestr('Rock_Color.png', '')
    z.writestr('Rock_Roughness.png', '')
    link = zipfile.ZipInfo('shortcut.png')
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    z.writestr(link, '../../../../../../tmp/linked.png')
)");
    PbrTextureSet set;
    const std::string log = consoleOutputOf([&] { EXPECT_EQ(set.resolve(archive.c_str()), 2u); });
    EXPECT_THAT(log, HasSubstr("../evil.png"));
    EXPECT_THAT(log, HasSubstr("/abs.png"));
    EXPECT_EQ(foundFiles(set), (Files{"color=Rock_Color.png", "roughness=Rock_Roughness.png"}));
    // Unpacked as named, "../evil.png" would land beside the digest's folder, which this listing
    // does not exempt.
    EXPECT_EQ(filesOutside({archive}), (Files{"Hostile.zip", "make_zip.py"}));
    // The link entry is a plain file holding the link's text.
    EXPECT_TRUE(
        stdfs::is_regular_file(stdfs::symlink_status(unpackedFolder(archive) + "/shortcut.png")));
}

TEST_F(PbrTextureArchive, EncryptedAndCutShortArchivesAreLoggedAndWriteNothingOutside) {
    touch({"Lock_Color.png", "Lock_Roughness.png"}, "pack");
    const std::string locked = zipFolder("pack", "Locked.zip", "-P secret");
    const std::string whole = zipFolder("pack", "Whole.zip");
    const std::string bytes = qm::testing::TempTree::read(whole);
    // A zip file keeps its central directory at the end, so the first half lacks it.
    write("Short.zip", bytes.substr(0, bytes.size() / 2));
    // Removed so that it does not appear in the listing at the end.
    stdfs::remove(whole);

    PbrTextureSet set;
    std::string log = consoleOutputOf([&] { EXPECT_EQ(set.resolve(locked.c_str()), 0u); });
    EXPECT_THAT(log, HasSubstr("Lock_Color.png"));
    // The input path is set before unpacking, so it stays even when nothing resolves.
    EXPECT_EQ(std::string(set.inputPath().buf()), locked);
    log = consoleOutputOf([&] { EXPECT_EQ(set.resolve(at("Short.zip").c_str()), 0u); });
    EXPECT_THAT(log, HasSubstr("Short.zip"));
    EXPECT_EQ(filesOutside({locked, at("Short.zip")}),
              (Files{"Locked.zip", "Short.zip", "pack/Lock_Color.png", "pack/Lock_Roughness.png"}));
}

TEST_F(PbrTextureArchive, AFolderOfAnotherUserOrALinkIsNotUsed) {
    touch({"Rock_Color.png", "Rock_Roughness.png"}, "pack");
    const std::string archive = zipFolder("pack", "Rock.zip");
    makeDir("planted");
    // A link in the place of the archive's folder, to a folder someone else could fill.
    stdfs::create_directories(archiveRoot() + "/pbr");
    // The upper levels get the owner-only mode, leaving the link as the one thing to refuse.
    stdfs::permissions(archiveRoot(), stdfs::perms::owner_all);
    stdfs::permissions(archiveRoot() + "/pbr", stdfs::perms::owner_all);
    stdfs::create_directory_symlink(at("planted"), unpackedFolder(archive));
    PbrTextureSet set;
    std::string log = consoleOutputOf([&] { EXPECT_EQ(set.resolve(archive.c_str()), 0u); });
    EXPECT_THAT(
        log, HasSubstr("Failed to create texture set temp output dir: " + unpackedFolder(archive)));
    // Nothing was written through the link.
    EXPECT_TRUE(stdfs::is_empty(at("planted")));

    // The link checks above have already run for every user; only the ownership part is skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    // This removes the planted link itself, not the folder it points to.
    stdfs::remove_all(archiveRoot());
    stdfs::create_directory(archiveRoot(), at("tmp"));
    stdfs::permissions(archiveRoot(), stdfs::perms::owner_all);
    ASSERT_EQ(::chown(archiveRoot().c_str(), 65534, 65534), 0);
    log = consoleOutputOf([&] { EXPECT_EQ(set.resolve(archive.c_str()), 0u); });
    EXPECT_THAT(log, HasSubstr("belongs to another user"));
    // The owner is checked before anything is created inside the folder.
    EXPECT_FALSE(stdfs::exists(archiveRoot() + "/pbr"));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
