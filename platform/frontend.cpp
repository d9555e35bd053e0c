// Choosing the frontend.
#include "platform/frontend.h"

const frontend headless_frontend = {"headless", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
void frontend_register_window(const frontend *) {}
const frontend *active_frontend(void) { return &headless_frontend; }
void screen_changed(void) {}
