// SPDX-License-Identifier: GPL-3.0-or-later
// The picture type for the desktop: data/morventa.xml is well-formed and
// builds a MIME database of its own without a complaint, and GLib, reading
// that database alone, gives a ZQ picture the type by its ending in any case
// and by its signature without one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const char MIME_TYPE[] = "image/x-morventa-zq";

std::string content_type(const std::string &gio, const std::string &db, const std::string &path) {
    run_result r = run_program(gio, {"info", "-a", "standard::content-type", path}, "", db,
                               {"XDG_DATA_DIRS=" + db, "XDG_DATA_HOME=" + db + "/home", "GIO_USE_VFS=local"});
    const std::string key = "standard::content-type: ";
    size_t at = r.out.find(key);
    if (r.status != 0 || at == std::string::npos) return "(gio failed: " + r.err + ")";
    return r.out.substr(at + key.size(), r.out.find('\n', at) - at - key.size());
}

TEST(Mime, TheTypeFileBuildsADatabaseThatKnowsPictures) {
    const std::string source = std::string(MV_SOURCE_DIR) + "/data/morventa.xml";
    const std::string xml = read_file(source);
    ASSERT_FALSE(xml.empty());
    if (access("/usr/bin/xmllint", X_OK) == 0) {
        run_result lint = run_program("/usr/bin/xmllint", {"--noout", source}, "", "/");
        EXPECT_EQ(lint.status, 0) << lint.err;
    }
    if (access("/usr/bin/update-mime-database", X_OK) != 0) GTEST_SKIP() << "no update-mime-database (shared-mime-info)";

    // The database: our file alone. update-mime-database reports a bad file on
    // standard error but ends with 0 all the same.
    std::string db = make_temp_dir("mime");
    ASSERT_EQ(run_program("/bin/mkdir", {"-p", db + "/mime/packages", db + "/home"}, "", db).status, 0);
    write_file(db + "/mime/packages/morventa.xml", xml);
    run_result update = run_program("/usr/bin/update-mime-database", {db + "/mime"}, "", db,
                                    {"XDG_DATA_DIRS=" + db, "XDG_DATA_HOME=" + db + "/home"});
    EXPECT_EQ(update.status, 0);
    EXPECT_EQ(update.err, "");
    EXPECT_NE(read_file(db + "/mime/globs2").find(std::string(MIME_TYPE) + ":*.zq"), std::string::npos);

    if (access("/usr/bin/gio", X_OK) != 0) GTEST_SKIP() << "no gio (libglib2.0-bin) to ask the database";
    const std::string picture = read_file(MV_SAMPLE_ZQ);
    ASSERT_GT(picture.size(), 55u);
    struct fixture {
        const char *name;
        std::string bytes;
        bool ours;
    };
    const std::vector<fixture> files = {
        {"pic.zq", picture, true},
        {"SHOUT.ZQ", picture, true},
        {"Mixed.Zq", picture, true},
        {"no-ending", picture, true},          // by the signature
        {"renamed.dat", picture, true},        // an ending nobody claims: the signature decides
        {"notes.txt", "ZQ is a picture format\n", false},
        {"almost", std::string("ZQ\x1b", 3) + picture.substr(3), false},
    };
    for (const fixture &f : files) {
        write_file(db + "/" + f.name, f.bytes);
        std::string type = content_type("/usr/bin/gio", db, db + "/" + f.name);
        if (f.ours) EXPECT_EQ(type, MIME_TYPE) << f.name;
        else EXPECT_NE(type, MIME_TYPE) << f.name;
    }
}

}  // namespace
