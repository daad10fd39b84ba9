#include "core/Unpack.h"
