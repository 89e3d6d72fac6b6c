// Anchors the engine library; engine::Error itself is header-only.
#include "engine/error.h"
