// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the option reader. The input is the argument list, the
// arguments separated by NUL bytes, each taken from UTF-8 to Shift-JIS as
// the host's arguments are. The usage and hidden options end the process,
// so their letter is turned into one the reader ignores. Checked: a list
// holding a -m or -o name over 79 bytes is refused, naming the first such
// argument; any other list leaves both names NUL-terminated within their 80
// bytes holding the value of the last -m and -o whole, and the channel count
// and the form switch what the arguments say.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/morventa.h"
#include "palette/editor_state.h"
#include "fuzz/fuzz_check.h"
#include "platform/text/sjis.h"

namespace fuzz_options {

constexpr size_t ARGS_MAX = 64;
constexpr size_t ARG_LIMIT = 150;  // "%1.150s"

bool ends_program(uint8_t letter) {
    return letter == '?' || letter == 'h' || letter == 'H' || letter == 0xB6 || letter == 0xC0;
}

// The channel count: blanks, a sign, digits up to the first other byte; the
// low 16 bits.
int16_t channels_of(const std::string &v) {
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || (v[i] >= '\t' && v[i] <= '\r'))) i++;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
    uint32_t n = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') n = (n * 10 + static_cast<uint32_t>(v[i++] - '0')) & 0xFFFF;
    if (negative) n = (0x10000 - n) & 0xFFFF;
    return static_cast<int16_t>(static_cast<uint16_t>(n));
}

// name holds value whole.
void check_name(const char *name, const std::string &value) {
    size_t len = strnlen(name, NAME_SIZE);
    FUZZ_CHECK(len < static_cast<size_t>(NAME_SIZE));
    FUZZ_CHECK(len == value.size() && value.compare(0, len, name, len) == 0);
}

}  // namespace fuzz_options

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace fuzz_options;
    std::vector<std::string> args{"morventa"};
    size_t start = 0;
    for (size_t i = 0; i <= size && args.size() <= ARGS_MAX; i++) {
        if (i == size || data[i] == 0) {
            const char *a = reinterpret_cast<const char *>(data + start);
            std::string sjis = utf8_to_sjis(a, i - start);
            // What the reader sees stops at a NUL the conversion may leave.
            sjis.resize(strnlen(sjis.c_str(), sjis.size()));
            if (sjis.size() >= 2 && (sjis[0] == '-' || sjis[0] == '/') && ends_program(static_cast<uint8_t>(sjis[1])))
                sjis[1] = 'x';
            args.push_back(sjis);
            start = i + 1;
        }
    }
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string zq = "test.zq", out = "test.mml";
    int16_t channels = 6, sync = 0;
    int overlong = 0;  // the first argument with a name over 79 bytes
    for (size_t i = 1; i < args.size(); i++) {
        std::string a = args[i].substr(0, ARG_LIMIT);
        if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
        std::string value = a.substr(2);
        const bool name = a[1] == 'm' || a[1] == 'M' || a[1] == 'o' || a[1] == 'O';
        if (name && value.size() > static_cast<size_t>(NAME_SIZE - 1) && !overlong) overlong = static_cast<int>(i);
        switch (a[1]) {
        case 'm': case 'M': zq = value; break;
        case 'o': case 'O': out = value; break;
        case 'c': case 'C': channels = channels_of(value); break;
        case 'g': case 'G': sync = 1; break;
        default: break;
        }
    }

    // Such a list never reaches the reader: morventa ends with its usage status.
    FUZZ_CHECK(app_overlong_name_option(static_cast<int>(args.size()), argv.data()) == overlong);
    if (overlong) return 0;
    editor = editor_state{};
    app_read_options(static_cast<int>(args.size()), argv.data());

    check_name(editor.zq_name, zq);
    check_name(editor.out_name, out);
    FUZZ_CHECK(editor.channel_count == channels);
    FUZZ_CHECK(editor.sync_mode == sync);
    return 0;
}
