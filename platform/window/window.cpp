// The SDL2 window frontend.
#include "platform/window/window.h"

const frontend window_frontend = {"window", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
