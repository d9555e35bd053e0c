// The picture name for the window title, kept in the platform so that the
// program can set it without knowing which frontend shows the screen.
#include "platform/title.h"

#include <cstring>
#include <string>

#include "platform/sjis.h"

static std::string title_utf8;

void frontend_set_title(const char *sjis_name) {
    title_utf8 = sjis_name ? sjis_to_utf8(sjis_name, std::strlen(sjis_name)) : std::string();
}

const char *frontend_title(void) { return title_utf8.c_str(); }
