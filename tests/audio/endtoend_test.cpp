#include "audiofixtures.h"
