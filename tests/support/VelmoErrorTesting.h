// Test helpers for failures in one include: readable gtest output for VelmoError and the
// VelmoError an outcome ended with.
#pragma once

#include "support/ErrorOf.h"
#include "support/Printers.h"
