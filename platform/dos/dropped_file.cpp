// SPDX-License-Identifier: GPL-3.0-or-later
// A file dropped on the window: a picture of the current folder becomes the
// keys of M and its name, a 48-byte RGB palette file those of R, as a user
// would type them; anything else is refused with its reason in the title.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/dos/messages.h"
#include "platform/dos/title.h"
#include "platform/frontends/frontend.h"
#include "platform/machine/key_queue.h"
#include "platform/process/file_stamp.h"
#include "platform/process/host.h"
#include "platform/text/sjis.h"

namespace {

constexpr size_t RGB_FILE_SIZE = 48;  // 16 entries of red, green, blue

// The keys of a command key, a name for its field and Enter.
void queue_command(char key, const std::string &sjis_name) {
    std::string keys = std::string(1, key) + sjis_name + "\r";
    key_queue_push(reinterpret_cast<const uint8_t *>(keys.data()), keys.size());
}

}  // namespace

const char *frontend_drop_file(const char *path_utf8, bool key_loop_waits) {
    static std::string why;
    char line[1024];
    const std::string path = path_utf8 ? path_utf8 : "";
    // The folder and the name as the host splits them.
    const size_t slash = path.find_last_of(host_has_drives() ? "/\\" : "/");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st;
    if (!key_loop_waits) {
        why = tr_utf8("いまはファイルを受け取れません(コマンドキーを待つときに落としてください)");
    } else if (name.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::snprintf(line, sizeof line, tr_utf8("%s はファイルではありません"), name.empty() ? path.c_str() : name.c_str());
        why = line;
    } else if (!same_file(folder.c_str(), ".")) {
        std::snprintf(line, sizeof line, tr_utf8("%s はこのフォルダーのファイルではありません"), name.c_str());
        why = line;
    } else {
        const std::string sjis = utf8_to_sjis(name.data(), name.size());
        const bool picture = name.size() > 3 && ascii_case_equal(name.data() + name.size() - 3, ".zq", 3);
        // M takes a picture by its name part, cut to 8 bytes: only one it
        // will look for under this very name.
        char part[MAXFILE];
        fnsplit(sjis.c_str(), nullptr, nullptr, part, nullptr);
        const std::string looked_for = dos_host_spelling((std::string(part) + ".zq").c_str());
        if (sjis_to_utf8(sjis.data(), sjis.size()) != name) {
            std::snprintf(line, sizeof line, tr_utf8("%s の名前には Shift-JIS にない文字があります"), name.c_str());
            why = line;
        } else if (picture && !(looked_for.size() == name.size() && ascii_case_equal(looked_for.data(), name.data(), name.size()))) {
            std::snprintf(line, sizeof line, tr_utf8("%s は %s という名前で探されます"), name.c_str(), looked_for.c_str());
            why = line;
        } else if (picture) {
            queue_command('M', sjis);
            return nullptr;
        } else if (static_cast<size_t>(st.st_size) == RGB_FILE_SIZE) {
            queue_command('R', sjis);
            return nullptr;
        } else {
            std::snprintf(line, sizeof line, tr_utf8("%s は .zq の画像でも 48 バイトの RGB パレットでもありません"), name.c_str());
            why = line;
        }
    }
    title_note(why.c_str());
    return why.c_str();
}

