#include "script.h"
#include <gtest/gtest.h>
