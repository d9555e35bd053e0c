// The ZQ picture format: signature, palette block, picture body.
#pragma once
