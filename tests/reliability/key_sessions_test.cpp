// SPDX-License-Identifier: GPL-3.0-or-later
// Random key sessions against the headless program: each session, from a
// fixed seed, types random keys (commands, answers, file names, any byte)
// over a picture, an RGB palette file and a script. Every session must end
// by itself (status 0, or 3 at the end of the keys), without a sanitizer
// report; the picture may change in bytes 3 to 50 only, the RGB file not at
// all, the script only grow, and no other file may appear.
//
// MV_KEY_SESSIONS sets how many sessions run (default 240, split over the
// shards); MV_KEY_SESSION_SEED runs that one session alone.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "reliability/reliability_support.h"
#include "support/test_support.h"

namespace {

constexpr int SHARDS = 8;
constexpr long DEFAULT_SESSIONS = 240;
constexpr int SESSION_TIMEOUT = 120;  // seconds: only a hang comes near it

struct rng {
    uint64_t s;
    uint64_t next() {  // splitmix64
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

const char COMMANDS[] = "123456789?BbMmOoPpRrSsUuWwXx";
const char *const NAMES[] = {"pal.rgb", "pic", "PIC.ZQ", "missing", "c:\\dir\\pic.old", "\x82\xa0name"};

std::string random_keys(rng &r) {
    std::string k;
    int n = 20 + r.below(380);
    while (static_cast<int>(k.size()) < n) {
        int roll = r.below(100);
        if (roll < 40) {
            k += COMMANDS[r.below(sizeof COMMANDS - 1)];
        } else if (roll < 70) {
            k += "0123456789-\r\r\r\x08\x1b"[r.below(16)];
        } else if (roll < 76) {
            k += NAMES[r.below(sizeof NAMES / sizeof NAMES[0])];
            k += '\r';
        } else if (roll < 77) {
            k += "Qq\x1b"[r.below(3)];  // quit: then the last wait
        } else if (roll < 78) {
            k += '\x03';  // Ctrl-C: ends the run inside a field
        } else {
            k += static_cast<char>(r.below(256));
        }
    }
    return k;
}

std::string hex(const std::string &s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// One session; failures name the seed and the keys.
void run_session(uint64_t seed) {
    rng r{seed};
    std::string dir = make_temp_dir("keys");
    std::string picture = read_file(MV_SAMPLE_ZQ);
    std::string rgb;
    for (int i = 0; i < 48; i++) rgb += static_cast<char>(r.below(16));
    const std::string script = "c:earlier;\r\n";
    write_file(dir + "/pic.zq", picture);
    write_file(dir + "/pal.rgb", rgb);
    write_file(dir + "/out.mml", script);
    std::vector<std::string> args = {"-mpic", "-oout.mml"};
    if (r.below(3) == 0) args.push_back("-G");
    if (r.below(3) == 0) args.push_back("-c" + std::to_string(r.below(12) - 2));
    std::string keys = random_keys(r);

    run_result res = run_program(MV_MORVENTA_BIN, args, keys, dir, {}, SESSION_TIMEOUT);

    SCOPED_TRACE("seed " + std::to_string(seed) + ", keys " + hex(keys));
    EXPECT_TRUE(res.status == 0 || res.status == 3) << "status " << res.status << "\n" << res.err;
    EXPECT_FALSE(has_sanitizer_report(res.err)) << res.err;
    std::string pic = read_file(dir + "/pic.zq");
    EXPECT_EQ(pic.size(), picture.size());
    EXPECT_TRUE(pic.size() == picture.size() && pic.compare(0, 3, picture, 0, 3) == 0 &&
                pic.compare(51, std::string::npos, picture, 51, std::string::npos) == 0)
        << "the picture changed outside its palette block";
    EXPECT_EQ(read_file(dir + "/pal.rgb"), rgb);
    std::string out = read_file(dir + "/out.mml");
    EXPECT_EQ(out.compare(0, script.size(), script), 0) << "the script lost its earlier lines";
    EXPECT_TRUE(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) << "the script ends inside a line";
    for (const std::string &n : names_in(dir))
        EXPECT_TRUE(n == "pic.zq" || n == "pal.rgb" || n == "out.mml" || n == "@_qzk_@.temp") << n << " appeared";
    std::filesystem::remove_all(dir);
}

long session_count() {
    const char *v = std::getenv("MV_KEY_SESSIONS");
    long n = v ? std::atol(v) : DEFAULT_SESSIONS;
    return n > 0 ? n : DEFAULT_SESSIONS;
}

class KeySessions : public ::testing::TestWithParam<int> {};

// Session i has seed i + 1; shard k runs the sessions i with i % SHARDS == k.
TEST_P(KeySessions, EndCleanlyAndChangeFilesOnlyAsCommandsSay) {
    if (const char *one = std::getenv("MV_KEY_SESSION_SEED")) {
        if (GetParam() == 0) run_session(std::strtoull(one, nullptr, 10));
        return;
    }
    long n = session_count();
    for (long i = GetParam(); i < n; i += SHARDS) {
        run_session(static_cast<uint64_t>(i) + 1);
        if (HasFailure()) break;  // the first failing seed is enough to chase
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, KeySessions, ::testing::Range(0, SHARDS));

}  // namespace
