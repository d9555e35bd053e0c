// SPDX-License-Identifier: GPL-3.0-or-later
// The table of the frontend seam's calls that a window module gets at load;
// dos_start hands it to the frontend choice.
#pragma once
#include "platform/frontends/frontend.h"

extern const frontend_host DOS_FRONTEND_HOST;
