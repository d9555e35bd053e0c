// The SDL2 window frontend.
#pragma once
#include "platform/frontend.h"

extern const frontend window_frontend;
