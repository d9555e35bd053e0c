// The ZQ picture format.
#include "displayer/zq_format.h"
