// SPDX-License-Identifier: GPL-3.0-or-later
// fadeview's files: an output name as long as the folder takes, the
// temporary file removed when an ending signal comes while a GIF or sheet
// is written (the earlier output kept), and a --picture that morventa would
// look for under another name, shown and said.
#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <map>

#include "fadeview_support.h"
#include "support/signal_inject.h"

namespace {

TEST(FadeviewOutputFile, ANameOf248BytesIsWritten) {
    std::string dir = folder_with_sample("fv-long");
    morventa_session(dir, "b03\rin\r");
    const std::string gif = std::string(244, 'g') + ".gif", sheet = std::string(244, 's') + ".png";
    run_result r = fadeview(dir, {"sample.mml", "-o", gif, "--sheet", sheet});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(decode_gif(dir + "/" + gif).ok);
    EXPECT_EQ(read_file(dir + "/" + sheet).substr(1, 3), "PNG");
    EXPECT_EQ(contents_of(dir).size(), 4u) << "no temporary file left";
}

TEST(FadeviewOutputFile, AnEndingSignalWhileWritingRemovesTheTemporaryFile) {
    std::string dir = folder_with_sample("fv-signal");
    morventa_session(dir, "b03\rin\r");
    write_file(dir + "/old.gif", "an earlier GIF");
    write_file(dir + "/old.png", "an earlier sheet");
    expect_ending_signals_keep_outputs(MV_FADEVIEW_BIN,
                                       {{"sample.mml", "-o", "old.gif"}, {"sample.mml", "--sheet", "old.png"}}, dir);
}

TEST(FadeviewOutputFile, APictureTheEditorWouldLookForUnderAnotherNameIsShownAndSaidSo) {
    std::string dir = folder_with_sample("fv-name");
    morventa_session(dir, "b03\rin\r");
    write_file(dir + "/grace_hopper.zq", read_file(MV_SAMPLE_ZQ));
    run_result r = fadeview(dir, {"sample.mml", "--picture", "grace_hopper.zq", "-o", "a.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "fadeview: grace_hopper.zq: morventa and zq.exe will look for grace_ho.zq\n");
    EXPECT_TRUE(decode_gif(dir + "/a.gif").ok);
    r = fadeview(dir, {"sample.mml", "--picture", "sample.zq", "-o", "b.gif"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace
