#pragma once

// The instrument link in one include: frames, the driver and test decoding.
#include "instrument/Frames.h"
#include "instrument/Ostrel.h"
#include "instrument/OstrelRecord.h"
#include "instrument/Progress.h"
#include "instrument/RecordDecoding.h"
